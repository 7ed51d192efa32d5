// Our engine in parts, beside the whole search method: the steps of a full-text search made
// one by one, as the search server makes them, without the object, the word normalisation and
// the HTML, so that the difference shows what the whole call adds. FullText.Engine (created by
// class id from the registry, where bench::DeployServers put it) looks each key up and writes
// its pool; the pool library's KxStdAddressX combines the word pools by the
// connectors and keeps the hits of the selected books, through the twelve book pools written
// for the request; the page's record numbers are read from the final pool and their list lines
// from Allht.lst; the request's work files are deleted. Not thread-safe: one per thread.
#pragma once

#include <string>
#include <vector>

#include "bench/peers/bench_data.h"
#include "bench/peers/list_page.h"
#include "bench/peers/search_client.h"

namespace peers_bench {

// FindWord of FullText.Engine on the index "tessara" of one data set, under lookup mode 1.
class FullTextLookup {
 public:
  // Pools go to `workDir` (created when missing). Throws BenchError.
  FullTextLookup(const std::string& indexDir, const std::string& workDir);

  // Creates an engine, looks the Shift-JIS `key` up, writing the pool `poolName` of the work
  // directory, and releases the engine, as a request does. Returns the hit count; throws
  // BenchError for a failure or a negative status.
  long Find(const std::string& key, const std::string& poolName);

  const std::string& workDir() const { return workDir_; }          // host path
  const std::string& ansiWorkDir() const { return ansiWorkDir_; }  // Shift-JIS, ending in "\"

 private:
  std::string ansiIndexDir_, workDir_, ansiWorkDir_;
};

class InterimOurs : public SearchClient {
 public:
  InterimOurs(FullTextLookup& lookup, const std::string& bookTablePath, const ListPage& list);

  std::string Name() const override { return "ours (parts)"; }
  bool Answers(const Query&) const override { return true; }
  Answer Run(const Query& query) override;

 private:
  void LookUpWords(const Query& query);
  int32_t CombineWords(const Query& query);
  int32_t RestrictToBooks(const Query& query);
  void WriteBookPools();
  int32_t StdAddress(int32_t operation, const std::vector<std::string>& pools,
                     const std::string& output, const char* step);
  std::vector<int32_t> PageRecords(int64_t hits, int page) const;
  void DeleteWorkFiles();

  FullTextLookup& lookup_;
  std::string bookTablePath_;
  const ListPage& list_;
  std::vector<std::string> written_;  // the request's work files, bare names
};

}  // namespace peers_bench
