// FullTextEngine: argument checks, index lookup through the instance's open indexes, and the
// writing of the address pool.
#include "outside/fulltext/engine_object.h"

#include <memory>
#include <mutex>
#include <new>
#include <utility>

#include "bindings/address_pool_format.h"
#include "outside/fulltext/index_writer.h"
#include "platform/com/object.h"
#include "platform/win32/code_page.h"
#include "platform/win32/file.h"
#include "platform/win32/file_system.h"
#include "platform/win32/last_error.h"

namespace fulltext {
namespace {

HRESULT HresultFromLastError() {
  uint32_t code = win32::GetLastError();
  return code == 0 ? E_FAIL : MakeHresult(0x80070000u | (code & 0xFFFFu));
}

// Makes `file` `length` bytes long when it is longer (the platform's SetEndOfFile).
bool CutTo(win32::File* file, uint64_t length) {
  uint64_t current = 0;
  if (!file->Length(&current)) return false;
  return current <= length || file->SetLength(length);
}

// Writes `hits` as the pool file workDirectory + poolName. The file is overwritten and then cut
// to length rather than truncated on opening: ext4 flushes a file truncated to zero and written
// again when it is closed, which would cost milliseconds per pool. A pool that cannot be
// written whole is removed, so that no reader takes half a pool for the hits.
HRESULT WritePool(const char* workDirectory, const char* poolName,
                  const std::vector<int32_t>& hits) {
  if (!IsBareFileName(poolName)) return E_INVALIDARG;
  win32::SetLastError(0);
  const std::string path = std::string(workDirectory) + poolName;
  win32::File pool =
      win32::File::OpenA(path, win32::Access::kWrite, win32::Disposition::kOpenAlways);
  if (!pool.IsOpen()) return HresultFromLastError();
  if (!address_pool::WriteAll(pool, hits) ||
      !CutTo(&pool, hits.size() * address_pool::kRecordSize) || !pool.Close()) {
    HRESULT hr = HresultFromLastError();
    uint32_t error = win32::GetLastError();
    pool.Close();
    win32::DeleteFileA(path);
    win32::SetLastError(error);
    return hr;
  }
  return S_OK;
}

// The buffers of lookups that are done, for the next lookups of any instance and thread: at
// most kKeptBuffers sets, each at most kLargestKeptSet bytes (a larger set, left by a key of
// unusually many hits or places, is freed). One process-wide shelf under a lock, taken twice
// per lookup, so that the memory kept does not grow with the number of threads.
constexpr size_t kKeptBuffers = 4;
constexpr size_t kLargestKeptSet = size_t{64} << 20;

template <class Vector>
size_t BytesOf(const Vector& v) {
  return v.capacity() * sizeof(typename Vector::value_type);
}

class BufferShelf {
 public:
  BufferShelf() { kept_.reserve(kKeptBuffers); }  // Give, called by a destructor, never allocates

  std::unique_ptr<LookupBuffers> Take() {
    {
      std::lock_guard<std::mutex> hold(lock_);
      if (!kept_.empty()) {
        std::unique_ptr<LookupBuffers> buffers = std::move(kept_.back());
        kept_.pop_back();
        return buffers;
      }
    }
    return std::make_unique<LookupBuffers>();
  }

  // Keeps `buffers` unless the shelf is full or they are too large (then they are freed).
  void Give(std::unique_ptr<LookupBuffers> buffers) {
    const size_t bytes = BytesOf(buffers->hits) + BytesOf(buffers->scratch.places) +
                         BytesOf(buffers->scratch.ordinals);
    if (bytes > kLargestKeptSet) return;
    std::lock_guard<std::mutex> hold(lock_);
    if (kept_.size() < kKeptBuffers) kept_.push_back(std::move(buffers));
  }

 private:
  std::mutex lock_;
  std::vector<std::unique_ptr<LookupBuffers>> kept_;
};

// The library's shelf, freed when the library is unloaded.
BufferShelf& Shelf() {
  static BufferShelf shelf;
  return shelf;
}

// A set of buffers from the shelf for one lookup, given back when it is done.
class BorrowedBuffers {
 public:
  BorrowedBuffers() : buffers_(Shelf().Take()) {}
  ~BorrowedBuffers() { Shelf().Give(std::move(buffers_)); }
  BorrowedBuffers(const BorrowedBuffers&) = delete;
  BorrowedBuffers& operator=(const BorrowedBuffers&) = delete;
  LookupBuffers& operator*() { return *buffers_; }

 private:
  std::unique_ptr<LookupBuffers> buffers_;
};

}  // namespace

bool IsIndexName(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name) {
    bool ok =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) return false;
  }
  return true;
}

bool IsBareFileName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (size_t i = 0; i < name.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    if (win32::IsCp932LeadByte(c) && i + 1 < name.size()) {
      ++i;  // a trail byte may be 0x5C without being a separator
    } else if (c == '\\' || c == '/' || c == ':') {
      return false;
    }
  }
  return true;
}

HRESULT FullTextEngine::FindWord(char* dataDirectory, char* indexName, char* workDirectory,
                                 char* poolName, char* key, SHORT mode, LONG* hitCount) {
  if (hitCount == nullptr) return E_POINTER;
  *hitCount = kPoolNotWritten;
  if (dataDirectory == nullptr || indexName == nullptr || workDirectory == nullptr ||
      poolName == nullptr || key == nullptr) {
    return E_POINTER;
  }
  try {
    BorrowedBuffers borrowed;
    LookupBuffers& buffers = *borrowed;
    Status status = Lookup(dataDirectory, indexName, key, mode, &buffers);
    HRESULT hr = S_OK;
    if (status != kOk) {
      *hitCount = status;
    } else {
      hr = WritePool(workDirectory, poolName, buffers.hits);
      if (SUCCEEDED(hr)) *hitCount = static_cast<LONG>(buffers.hits.size());
    }
    return hr;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

Status FullTextEngine::Lookup(const char* dataDirectory, const char* indexName, const char* key,
                              SHORT mode, LookupBuffers* buffers) {
  if (!IsIndexName(indexName)) return kBadIndexName;
  LookupKey parsed;
  Status status = ParseKey(key, &parsed);
  if (status != kOk) return status;
  std::string path = std::string(dataDirectory) + IndexWriter::FileName(indexName);
  auto it = indexes_.find(path);
  if (it == indexes_.end()) {
    std::shared_ptr<const OpenIndex> index;
    status = AcquireIndex(path, &index);
    if (status != kOk) return status;
    it = indexes_.emplace(path, std::move(index)).first;
  }
  return it->second->index.Find(mode, key, &buffers->hits, &buffers->scratch);
}

}  // namespace fulltext
