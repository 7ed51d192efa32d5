// The fixed mix of lookup keys: classes by length and by the share of records a key is found
// in, and keys chosen for them from the records' own texts, deterministically (the same data
// gives the same keys). Thread-safe; no state.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "bench/engine/record_texts.h"

namespace engine_bench {

struct KeyClass {
  std::string name;   // e.g. "3 chars, common"
  int length = 3;     // characters
  size_t target = 0;  // the hit count aimed at
};

struct ChosenKey {
  std::string sjis;  // a Shift-JIS key of `length` characters
  size_t hits = 0;   // its exact hit count under mode 1
};

struct KeyGroup {
  KeyClass keyClass;
  std::vector<ChosenKey> keys;
};

// Counts the records holding a Shift-JIS key (our engine, in-process).
using CountHits = std::function<size_t(const std::string& key)>;

// The classes for a set of `records`: three-character keys found in about 30 per 10^6
// records (rare), 1.2 % (middling), 25 % (common) and 97 % (near-universal), and one-, two-
// and four-character keys, rare and common.
std::vector<KeyClass> StandardClasses(size_t records);

// For each class, the `perClass` keys whose exact hit counts are nearest to its target on a
// log scale, each key in one class only, and no two keys of three or more characters in a
// class sharing two characters in a row. Candidates are the substrings of the class's length
// in the segments of an even sample of the records, ranked by their frequency in the sample;
// the nearest few are then counted exactly with `count`. A class gets fewer keys only when too
// few candidates qualify.
std::vector<KeyGroup> ChooseKeys(const RecordTexts& sjis, const std::vector<KeyClass>& classes,
                                 int perClass, const CountHits& count);

}  // namespace engine_bench
