// The texts that both indexes hold for every record of a data set, in data-set order: the key
// of the headword and the key of the body text, exactly the two segments of mode 1 of the
// builder's index "tessara". Plain values; not thread-safe while being changed.
#pragma once

#include <string>
#include <vector>

namespace engine_bench {

struct RecordTexts {
  std::vector<std::string> headwords;  // record n at [n - 1]
  std::vector<std::string> bodies;

  size_t size() const { return headwords.size(); }
};

// The Shift-JIS keys of the records of the JSON-lines source at `hostPath` as the builder
// makes them (NormaliseText of the headword, BodyText of the body), in data-set order.
// Throws mkdataset::SourceError when the source cannot be read.
RecordTexts ReadRecordTexts(const std::string& hostPath);

// The same texts converted from code page 932 to UTF-8. Every character of a key is a
// double-byte code, so each becomes one character.
RecordTexts ToUtf8Texts(const RecordTexts& sjis);

}  // namespace engine_bench
