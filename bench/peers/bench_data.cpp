// The cache's paths and the book table through the platform's files.
#include "bench/peers/bench_data.h"

#include "bench/peers/search_client.h"
#include "platform/win32/file.h"

namespace peers_bench {

DataPaths PathsIn(const std::string& root) {
  DataPaths paths;
  paths.data = bench::DataSetIn(root);
  paths.fts5 = root + "/fts5.db";
  paths.groongaDir = root + "/groonga";
  paths.stamp = root + "/stamp.txt";
  return paths;
}

BookRanges ReadBookRanges(const std::string& bookTablePath) {
  win32::File table =
      win32::File::OpenHost(bookTablePath, win32::Access::kRead, win32::Disposition::kOpenExisting);
  int32_t values[24];
  size_t done = 0;
  if (!table.IsOpen() || !table.ReadAt(0, values, sizeof values, &done) || done != sizeof values) {
    throw BenchError("cannot read the book table " + bookTablePath);
  }
  BookRanges ranges;
  for (size_t i = 0; i < ranges.size(); ++i) ranges[i] = {values[2 * i], values[2 * i + 1]};
  return ranges;
}

}  // namespace peers_bench
