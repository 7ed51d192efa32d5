// Our side: counting hits in-process, and FullText.Engine as the search server calls it (created by
// class id from the build's libFullTextEngine.so, registered in a private registry). Not
// thread-safe: one EngineClient per thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/bench_support.h"
#include "bindings/full_text_engine.h"
#include "outside/fulltext/index_cache.h"
#include "platform/com/com_ptr.h"

namespace engine_bench {

using EngineError = bench::Error;

// The index file at `hostPath` opened in this process, for counting the hits of candidates.
class HitCounter {
 public:
  explicit HitCounter(const std::string& hostPath);  // throws EngineError
  // The number of records holding the Shift-JIS `key` under mode 1. Throws EngineError.
  size_t operator()(const std::string& key) const;

 private:
  std::shared_ptr<const fulltext::OpenIndex> index_;
  mutable std::vector<int32_t> hits_;
  mutable fulltext::LookupScratch scratch_;  // kept as the engine keeps it
};

class EngineClient {
 public:
  // Points this process's registry at `registryDir` (created when missing), registers the
  // server library at `libraryPath` there and creates the engine through CoCreateInstance.
  // Lookups read `dataDir`/tessara.fti and write their pool into `workDir` (host paths).
  // Throws EngineError.
  EngineClient(const std::string& libraryPath, const std::string& registryDir,
               const std::string& dataDir, const std::string& workDir);

  // FindWord of the Shift-JIS `key` in "tessara" under mode 1. Returns the hit count; throws
  // EngineError for a failure HRESULT or a negative status.
  long Find(const std::string& key);
  // The record numbers in the pool of the last Find.
  std::vector<int32_t> LastPool() const;

 private:
  com::ComPtr<IFullTextEngine> engine_;
  std::string dataDir_;  // Shift-JIS Windows-style, ending in "\"
  std::string indexName_ = "tessara";
  std::string workDir_;  // Shift-JIS Windows-style, ending in "\"
  std::string poolName_ = "bench.pool";
  std::string poolHost_;
  std::string key_;
};

}  // namespace engine_bench
