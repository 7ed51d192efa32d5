// What the peer benchmark asks and what every engine answers: a full-text search of one to
// three words joined by AND/OR, over all books or a few, for one page of the result list; and
// the interface each engine is driven through, so that an engine is one client among others.
// Plain values; a client is used from one thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bench/support/bench_support.h"

namespace peers_bench {

inline constexpr int kPageSize = 20;

using BenchError = bench::Error;

struct Query {
  // The search words as a user types them (Shift-JIS), one to three, and their keys made by
  // the builder's normalisation chain, which the engines that take keys look up.
  std::vector<std::string> words;
  std::vector<std::string> keys;
  // The connectors: operators[0] between words 1 and 2, operators[1] between the result of
  // those and word 3; "AND" intersects, anything else unites.
  std::vector<std::string> operators;
  std::vector<int> books;  // the selected books 1..12, ascending; empty selects all twelve
  int page = 1;            // of kPageSize hits, from 1
};

struct Answer {
  int64_t hits = 0;
  std::vector<int32_t> records;    // the page's record numbers, in display (ascending) order
  std::vector<std::string> lines;  // the peers: their lines of the list file, Shift-JIS
};

// The first hit of `page` counted from 1, and the number of hits on it (0 past the last).
inline int64_t FirstHitOfPage(int page) {
  return int64_t{page - 1} * kPageSize + 1;
}
inline int64_t HitsOnPage(int64_t hits, int page) {
  int64_t left = hits - (FirstHitOfPage(page) - 1);
  return left <= 0 ? 0 : left < kPageSize ? left : kPageSize;
}

class SearchClient {
 public:
  virtual ~SearchClient() = default;
  virtual std::string Name() const = 0;
  // False when the engine has no index answer for the query (FTS5's trigrams for a key of
  // fewer than three characters); such queries are not run on it.
  virtual bool Answers(const Query& query) const = 0;
  // Runs the whole search and fetches the page's list lines (ours: makes the HTML page).
  // Throws BenchError.
  virtual Answer Run(const Query& query) = 0;
};

}  // namespace peers_bench
