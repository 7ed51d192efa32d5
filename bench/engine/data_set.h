// The synthetic data set the benchmark reads: built by the build's own mkdataset into a
// directory, or found there from an earlier run. Not thread-safe (runs a child process).
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

namespace engine_bench {

class DataSetError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct DataSetPaths {
  std::string set;       // DIR/set, the data set's directory
  std::string source;    // DIR/set.jsonl, its JSON-lines source
  std::string indexDir;  // DIR/set/wout/tsr/zen, where "tessara" is
  std::string tessara;   // the index file of "tessara" in it
};

DataSetPaths PathsIn(const std::string& dir);

// True when both the data set and its source are in `dir`; throws DataSetError when only one
// of them is (a run that was cut short, say), since neither can then be trusted.
bool HasDataSet(const std::string& dir);

// Runs `mkdataset --synthetic records --seed 1 --content-key Bench123 DIR/set` with the
// program at `mkdatasetPath`, its output going to this process's. Throws DataSetError when it
// cannot be started or does not succeed.
void BuildDataSet(const std::string& mkdatasetPath, const std::string& dir, size_t records);

}  // namespace engine_bench
