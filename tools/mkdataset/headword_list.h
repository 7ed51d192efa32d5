// The headword lists of the drug fields: the distinct headwords of one field over the drug
// records, one line per key, in key order, each shown in the first form met. Thread-safe; no
// state.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tools/mkdataset/source.h"

namespace mkdataset {

struct Headword {
  std::string key;   // NormaliseText of `text`, never empty
  std::string text;  // the first original form, Shift-JIS
};

// The pieces of a field value: the whole value, or for a list (the indication) the value split
// at "、", "，" and ","; each piece trimmed of ASCII blanks and U+3000, empty pieces skipped.
std::vector<std::string_view> HeadwordPieces(std::string_view value, bool isList);

// The list of `field` over `records` (in data-set order), sorted by the bytes of the key;
// pieces whose key is empty are left out.
std::vector<Headword> HeadwordList(const std::vector<const Record*>& records, DrugField field);

}  // namespace mkdataset
