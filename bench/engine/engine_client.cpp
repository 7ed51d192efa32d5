// The engine side of the benchmark over fulltext_index and the servers of bench/support.
#include "bench/engine/engine_client.h"

#include "bench/support/bench_support.h"
#include "bench/support/servers.h"
#include "bindings/address_pool_format.h"
#include "platform/win32/code_page.h"
#include "platform/win32/file.h"
#include "platform/win32/file_system.h"
#include "platform/win32/path.h"

namespace engine_bench {

using bench::AnsiDirectory;
using bench::Hex;

HitCounter::HitCounter(const std::string& hostPath) {
  fulltext::Status status =
      fulltext::AcquireIndex(win32::ToCp932(win32::WindowsPath(hostPath)), &index_);
  if (status != fulltext::kOk) {
    throw EngineError("cannot open " + hostPath + ": status " + std::to_string(status));
  }
}

size_t HitCounter::operator()(const std::string& key) const {
  fulltext::Status status = index_->index.Find(1, key, &hits_, &scratch_);
  if (status != fulltext::kOk) throw EngineError("lookup status " + std::to_string(status));
  return hits_.size();
}

EngineClient::EngineClient(const std::string& libraryPath, const std::string& registryDir,
                           const std::string& dataDir, const std::string& workDir)
    : dataDir_(AnsiDirectory(dataDir)),
      workDir_(AnsiDirectory(workDir)),
      poolHost_(workDir + "/" + poolName_) {
  bench::RegisterServers(registryDir, {libraryPath});
  engine_ = bench::CreateFullTextEngine();
}

long EngineClient::Find(const std::string& key) {
  key_ = key;
  LONG hits = 0;
  HRESULT hr = engine_->FindWord(dataDir_.data(), indexName_.data(), workDir_.data(),
                                 poolName_.data(), key_.data(), 1, &hits);
  if (FAILED(hr)) throw EngineError("FindWord failed: " + Hex(hr));
  if (hits < 0) throw EngineError("FindWord status " + std::to_string(hits));
  return hits;
}

std::vector<int32_t> EngineClient::LastPool() const {
  win32::File pool =
      win32::File::OpenHost(poolHost_, win32::Access::kRead, win32::Disposition::kOpenExisting);
  if (!pool.IsOpen()) throw EngineError("cannot open " + poolHost_);
  std::vector<int32_t> records;
  uint64_t length = 0;
  if (!address_pool::AppendAll(pool, &records, &length) ||
      records.size() != address_pool::RecordCount(length)) {
    throw EngineError("cannot read " + poolHost_);
  }
  return records;
}

}  // namespace engine_bench
