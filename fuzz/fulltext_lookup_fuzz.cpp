// Fuzz target of the full-text index's exactness: the input describes records, the index writer
// writes them into the target's private directory and every lookup of three keys in every mode
// must answer what a naive search of the records' segments answers. The input is a flag byte
// (the mode count, gaps between record numbers, weights that make long keys filter through
// their position lists or compare with the text), three keys (chunks) and the records (the
// rest): each byte a character of a small alphabet whose trail bytes are also lead bytes, so that
// misaligned bytes spell valid keys, or one of the marks of a new segment, mode or record.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "outside/fulltext/index_reader.h"
#include "outside/fulltext/index_writer.h"

namespace {

using fuzz::Require;

const char* const kAlphabet[] = {"\x89\x91", "\x89\x92", "\x91\x89", "\x92\x89",
                                 "\x8A\x93", "\x93\x8A", "\x82\xA0", "\x82\xA2",
                                 "\x83\x41", "\x88\x9F", "\x81\x42", "\x81\xB8"};
constexpr size_t kAlphabetSize = std::size(kAlphabet);
constexpr std::string_view kAnchor = "\x81\xB8";  // ∈, also a character of the alphabet
constexpr uint8_t kNewRecord = 0xFF, kNewMode = 0xFE, kNewSegment = 0xFD;
constexpr size_t kMostRecords = 300;

struct Record {
  int32_t number;
  std::vector<std::vector<std::string>> modes;  // segments of mode 1, 2, ...
};

std::string Text(std::string_view description) {
  std::string text;
  for (char c : description) text += kAlphabet[static_cast<unsigned char>(c) % kAlphabetSize];
  return text;
}

std::vector<Record> Records(std::string_view description, size_t modes, bool gaps) {
  std::vector<Record> records;
  auto start = [&] {
    int32_t number = static_cast<int32_t>(records.size()) * (gaps ? 7 : 1) + 1;
    records.push_back({number, std::vector<std::vector<std::string>>(1, {""})});
  };
  start();
  for (char c : description) {
    Record& r = records.back();
    switch (static_cast<uint8_t>(c)) {
      case kNewRecord:
        if (records.size() < kMostRecords) start();
        break;
      case kNewMode:
        if (r.modes.size() < modes) r.modes.push_back({""});
        break;
      case kNewSegment:
        r.modes.back().push_back("");
        break;
      default:
        r.modes.back().back() += kAlphabet[static_cast<unsigned char>(c) % kAlphabetSize];
    }
  }
  return records;
}

// The records in which `key` occurs under `mode`, found at every character of every segment.
std::vector<int32_t> NaiveHits(const std::vector<Record>& records, size_t mode,
                               std::string_view key, bool anchored) {
  std::vector<int32_t> hits;
  for (const Record& record : records) {
    if (mode > record.modes.size()) continue;
    bool found = false;
    for (const std::string& segment : record.modes[mode - 1]) {
      for (size_t at = 0; !found && at + key.size() <= segment.size(); at += 2) {
        found = std::string_view(segment).substr(at, key.size()) == key;
        if (anchored) break;
      }
    }
    if (found) hits.push_back(record.number);
  }
  return hits;
}

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Fields fields(data, size);
  const uint8_t flags = fields.Byte();
  const size_t modes = 1 + flags % 3;
  std::vector<std::string> keys;
  for (int k = 0; k < 3; ++k) keys.push_back(Text(fields.Chunk()));
  const std::vector<Record> records = Records(fields.Rest(), modes, flags & 4);

  fulltext::IndexWriter writer(static_cast<int>(modes));
  std::string error;
  for (const Record& record : records) {
    std::vector<std::vector<std::string_view>> views;
    for (const auto& segments : record.modes) views.emplace_back(segments.begin(), segments.end());
    Require(writer.Add(record.number, views, &error));
  }
  const std::string path = fuzz::PrivateDirectory() + "lookup.fti";
  Require(writer.Write(path, &error));
  const std::string file = Contents(path);
  std::unique_ptr<unsigned char[]> bytes(new unsigned char[std::max<size_t>(file.size(), 1)]);
  std::memcpy(bytes.get(), file.data(), file.size());

  fulltext::Index index;
  Require(index.Open(bytes.get(), file.size()) == fulltext::kOk);
  Require(index.modeCount() == modes && index.recordCount() == records.size());
  if (flags & 8) index.SetCosts({.decodePerPosition = 1e9, .filterPerCandidate = 1e9});
  if (flags & 16) index.SetCosts({.comparePerCandidate = 1e9});
  fulltext::LookupScratch scratch;
  for (const std::string& key : keys) {
    const bool anchored = key.starts_with(kAnchor);
    const std::string_view text = std::string_view(key).substr(anchored ? kAnchor.size() : 0);
    for (size_t mode = 1; mode <= modes; ++mode) {
      std::vector<int32_t> hits;
      fulltext::Status status = index.Find(static_cast<int>(mode), key, &hits, &scratch);
      if (text.empty()) {
        Require(status == fulltext::kEmptyKey);
      } else {
        Require(status == fulltext::kOk && hits == NaiveHits(records, mode, text, anchored));
      }
    }
  }
  Require(index.VerifyAll() == fulltext::kOk);
  return 0;
}
