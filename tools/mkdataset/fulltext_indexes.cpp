// The full-text indexes: every record (tessara), each book (TSR_B01..TSR_B12), the drug
// records (tessara2) and the identification codes (eiji), one task each.
#include <cstdio>

#include "outside/fulltext/index_writer.h"
#include "tools/mkdataset/dataset_parts.h"
#include "tools/mkdataset/key_text.h"
#include "tools/mkdataset/output_file.h"

namespace mkdataset {
namespace {

using Segments = std::vector<std::vector<std::string_view>>;

void Add(fulltext::IndexWriter& index, int32_t recordNumber, const Segments& segments,
         const std::string& indexName) {
  std::string error;
  if (!index.Add(recordNumber, segments, &error)) {
    throw BuildError("cannot index record " + std::to_string(recordNumber) + " in " + indexName +
                     ": " + error);
  }
}

void Write(fulltext::IndexWriter& index, const std::string& directory,
           const std::string& indexName) {
  std::string path = directory + "/" + fulltext::IndexWriter::FileName(indexName);
  std::string error;
  if (!index.Write(path, &error)) throw BuildError("cannot write " + path + ": " + error);
}

// Record n of the set (i = n - 1) in the two modes of tessara and TSR_Bxx.
Segments RecordSegments(const RecordKeys& keys, size_t i) {
  return {{keys.headwords[i], keys.bodies[i]}, {keys.headwords[i]}};
}

void WriteSetIndex(const DataSetContext& context, const RecordKeys& keys) {
  fulltext::IndexWriter index(2);
  for (size_t i = 0; i < context.records.size(); ++i) {
    Add(index, static_cast<int32_t>(i + 1), RecordSegments(keys, i), "tessara");
  }
  Write(index, context.Path("wout/tsr/zen"), "tessara");
}

// The records [first, end) of the set are those of `book`, numbered from 1 in its index.
void WriteBookIndex(const DataSetContext& context, const RecordKeys& keys, int book, size_t first,
                    size_t end) {
  char name[8];
  std::snprintf(name, sizeof name, "TSR_B%02d", book);
  fulltext::IndexWriter index(2);
  for (size_t i = first; i < end; ++i) {
    Add(index, static_cast<int32_t>(i - first + 1), RecordSegments(keys, i), name);
  }
  Write(index, context.Path("wout/tsr/zen"), name);
}

void WriteDrugIndex(const DataSetContext& context) {
  fulltext::IndexWriter index(kDrugFieldCount);
  std::array<std::string, kDrugFieldCount> keys;
  for (size_t i = 0; i < context.records.size(); ++i) {
    const Record& record = *context.records[i];
    if (!record.hasDrug) continue;
    Segments segments(kDrugFieldCount);
    for (int f = 0; f < kDrugFieldCount; ++f) {
      keys[f] = NormaliseText(record.drug[f]);
      segments[f] = {keys[f]};
    }
    Add(index, static_cast<int32_t>(i + 1), segments, "tessara2");
  }
  Write(index, context.Path("wout/tsr/zen"), "tessara2");
}

void WriteCodeIndex(const DataSetContext& context, const std::vector<CodeEntry>& codes) {
  fulltext::IndexWriter index(1);
  for (size_t k = 0; k < codes.size(); ++k) {
    std::string key = NormaliseText(*codes[k].code);
    Add(index, static_cast<int32_t>(k + 1), {{key}}, "eiji");
  }
  Write(index, context.Path("wout/tsr/eiji"), "eiji");
}

}  // namespace

void AddFullTextTasks(const DataSetContext& context, const RecordKeys& keys,
                      const std::vector<CodeEntry>& codes, Tasks* tasks) {
  // The biggest first, so that it never starts last.
  tasks->push_back([&context, &keys] { WriteSetIndex(context, keys); });
  size_t first = 0;  // records are in book order
  for (int book = 1; book <= kBookCount; ++book) {
    size_t end = first;
    while (end < context.records.size() && context.records[end]->book == book) ++end;
    tasks->push_back(
        [&context, &keys, book, first, end] { WriteBookIndex(context, keys, book, first, end); });
    first = end;
  }
  tasks->push_back([&context] { WriteDrugIndex(context); });
  tasks->push_back([&context, &codes] { WriteCodeIndex(context, codes); });
}

}  // namespace mkdataset
