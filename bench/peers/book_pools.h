// The term our search pays for a book restriction on its own: the twelve book pools that
// SubMakeBookAdp writes into the work directory on every search that does not select all
// books, timed alone through the search probe, beside its floor, the same bytes put into
// twelve fresh files of the work directory with one write each. Not thread-safe.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "search/search_probe.h"

namespace peers_bench {

class BookPools {
 public:
  // The data set at the host path `dataSet`, the pools of session `sid` in `workDir`.
  // Throws BenchError when the book table cannot be read.
  BookPools(const std::string& dataSet, const std::string& workDir, const std::string& sid);

  // Milliseconds of one SubMakeBookAdp; the pools are deleted afterwards, outside the time.
  double WriteMs();
  // Milliseconds of writing the same twelve files' bytes, each file created, written whole and
  // closed; deleted afterwards, outside the time.
  double FloorMs();
  // The bytes of the twelve pools.
  uint64_t Bytes() const;

 private:
  void DeletePools() const;

  mirvale::SearchProbe probe_;
  std::string workDir_, sid_;
  std::vector<std::vector<int32_t>> pools_;  // what SubMakeBookAdp writes, book 1 first
};

}  // namespace peers_bench
