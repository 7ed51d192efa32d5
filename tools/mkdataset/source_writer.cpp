// JSON lines through nlohmann's ordered objects, so that members keep their order.
#include "tools/mkdataset/source_writer.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "tools/mkdataset/parallel.h"
#include "tools/mkdataset/sjis_text.h"

namespace mkdataset {
namespace {

using Json = nlohmann::ordered_json;

std::string Dump(const Json& line) {
  return line.dump(-1, ' ', false, Json::error_handler_t::strict);
}

}  // namespace

std::string RecordLine(const Record& record) {
  Json line;
  line["book"] = record.book;
  line["headword"] = ShiftJisToUtf8(record.headword);
  line["body"] = ShiftJisToUtf8(record.body);
  if (record.hasDrug) {
    Json drug = Json::object();
    for (int f = 0; f < kDrugFieldCount; ++f) {
      if (!record.drug[f].empty()) drug[kDrugFieldNames[f]] = ShiftJisToUtf8(record.drug[f]);
    }
    line["drug"] = std::move(drug);
  }
  if (!record.codes.empty()) {
    Json codes = Json::array();
    for (const std::string& code : record.codes) codes.push_back(ShiftJisToUtf8(code));
    line["codes"] = std::move(codes);
  }
  if (!record.aux.empty()) {
    Json aux = Json::array();
    for (const AuxEntry& entry : record.aux) {
      aux.push_back({{"table", kAuxTableNames[static_cast<size_t>(entry.table)]},
                     {"html", ShiftJisToUtf8(entry.html)}});
    }
    line["aux"] = std::move(aux);
  }
  return Dump(line);
}

void WriteSourceLines(const Source& source, OutputFile& out,
                      const std::function<void(size_t)>& progress) {
  if (source.hasBookTitles) {
    Json titles = Json::array();
    for (const std::string& title : source.bookTitles) titles.push_back(ShiftJisToUtf8(title));
    Json line;
    line["books"] = std::move(titles);
    out.Append(Dump(line) + "\n");
  }
  // Batches bound the memory of lines made but not yet written.
  constexpr size_t kBatch = 1 << 16, kChunk = 1 << 10;
  std::vector<std::string> chunks(kBatch / kChunk);
  for (size_t first = 0; first < source.records.size(); first += kBatch) {
    size_t count = std::min(kBatch, source.records.size() - first);
    ParallelFor(count, kChunk, [&](size_t begin, size_t end) {
      std::string& text = chunks[begin / kChunk];
      text.clear();
      for (size_t i = first + begin; i < first + end; ++i) {
        text += RecordLine(source.records[i]);
        text += '\n';
      }
    });
    for (size_t c = 0; c * kChunk < count; ++c) out.Append(chunks[c]);
    if (progress) progress(first + count);
  }
}

}  // namespace mkdataset
