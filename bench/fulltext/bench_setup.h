// What the benchmark runs on: a synthetic data set made by the build's mkdataset and kept in a
// cache directory between runs, and the build's servers deployed into a work directory of
// their own (Mirvale writes its work files beside itself) and registered in a private
// registry of this process. Not thread-safe (sets the process's registry).
#pragma once

#include <cstddef>
#include <string>

namespace fulltext_bench {

struct Setup {
  std::string dataSet;            // host path of the data set
  std::u16string root;            // its Windows-style root, ending in "\"
  std::string workDir;            // host path of the deployed Mirvale: its work directory
  std::u16string windowsWorkDir;  // the same, Windows-style, ending in "\"
};

// Makes the data set of `records` synthetic records (seed 1) under `cacheDir` unless it is
// there from an earlier run (or `rebuild`), then deploys libMirvale.so and the libraries of
// `libDir` into `workDir` (empty: a directory beside the data set) and registers
// Mirvale.Search and FullText.Engine. Throws std::runtime_error (bench::Error among them).
Setup Prepare(const std::string& binDir, const std::string& libDir, const std::string& cacheDir,
              size_t records, bool rebuild, const std::string& workDir);

}  // namespace fulltext_bench
