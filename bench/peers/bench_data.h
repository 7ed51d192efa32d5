// The data the peer benchmark runs on: a synthetic data set of bench/support, kept in a cache
// directory between runs with the peers' indexes beside it, and the record ranges of its
// books. Plain values; thread-safe.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "bench/support/data_set.h"

namespace peers_bench {

using bench::RecordTexts;

struct DataPaths {
  bench::DataSetPaths data;  // the data set and its source
  std::string fts5;          // the FTS5 database
  std::string groongaDir;    // the Groonga database's directory
  std::string stamp;         // what the cache was made from, and the build figures
};

DataPaths PathsIn(const std::string& root);

// The first and the last record number of each book, from the book table.
struct BookRange {
  int32_t first = 0, last = -1;
};
using BookRanges = std::array<BookRange, 12>;
BookRanges ReadBookRanges(const std::string& bookTablePath);  // throws BenchError

}  // namespace peers_bench
