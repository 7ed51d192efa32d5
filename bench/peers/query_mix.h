// The query mix of the peer benchmark: keys of 1, 2, 3, 4, 5 and 7 characters (after
// normalisation) in three frequency bands, chosen from the synthetic vocabulary's real medical
// words (and the characters of them) as well as its synthetic terms by their exact hit counts;
// and the classes of queries made from them: one word, AND and OR of two and three words, all
// books or two, page 1 or page 50. Deterministic: the same data set gives the same mix.
// Thread-safe; no state.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bench/peers/search_client.h"

namespace peers_bench {

enum class Band { kRare, kMiddling, kCommon };

// The bands of a data set of `records`: middling and common scale with the data set (at 10^6
// records middling is 1000..20000 hits, common more than 100000), rare does not: 1..99 hits
// at every size, below the middling band where that starts lower, so that a rare key's cost
// shows what a search costs when it has next to nothing to find. Returns false for a count
// in none of them.
bool BandOf(long hits, size_t records, Band* band);
const char* BandLetter(Band band);  // "r", "m", "c"

struct ChosenKey {
  std::string word;  // Shift-JIS, as a user types it
  std::string key;   // normalised
  long hits = 0;
  bool real = false;  // a real medical word (or a character of one), not a synthetic term
};

using KeyClass = std::pair<int, Band>;  // characters, band
using KeyTable = std::map<KeyClass, std::vector<ChosenKey>>;

// Counts the records that hold a Shift-JIS key (our engine).
using CountHits = std::function<long(const std::string& key)>;

inline constexpr int kKeyLengths[] = {1, 2, 3, 4, 5, 7};

// Up to `perClass` keys for every length and band: real words first (two at most when a
// synthetic one qualifies), nearest to the band's middle on a log scale; no key of a class
// inside another of it.
KeyTable ChooseKeys(size_t records, int perClass, const CountHits& count);

struct QueryClass {
  std::string name;  // e.g. "2 words 3c AND 5m, books 2+5, page 50"
  std::vector<Query> queries;
};

// The classes of the mix with `perClass` queries each (fewer where the keys run short); a
// class whose keys are missing altogether is left out, and named in *missing.
std::vector<QueryClass> BuildMix(const KeyTable& keys, int perClass,
                                 std::vector<std::string>* missing);

}  // namespace peers_bench
