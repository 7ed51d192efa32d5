// Builds, for one lookup mode, the gram table and the posting lists of the grams of one length
// (layout in index_format.h) from the mode's record texts. Used by IndexWriter. Not
// thread-safe per call; separate calls share nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fulltext {

struct GramSections {
  std::string table;
  std::string postings;
};

// `text` and `offsets` are the mode's text and text offsets sections (offsets.size() is the
// record count + 1). Returns false (with *error) when the postings do not fit the format's
// 32-bit offsets.
bool BuildGramSections(const std::string& text, const std::vector<uint64_t>& offsets,
                       uint32_t gramLength, GramSections* out, std::string* error);

}  // namespace fulltext
