// Reading and writing pool files through the platform's Windows-style file layer.
#include "outside/joinset/pool_file.h"

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include "bindings/address_pool_format.h"
#include "platform/win32/file.h"
#include "platform/win32/file_system.h"
#include "platform/win32/last_error.h"

namespace joinset {

namespace {

// The buffers that pools gave back, for the next pools of any thread: at most kKept of them,
// together at most kKeptBytes, none larger than kLargestKept (a larger one is freed at once).
// One process-wide shelf under a lock rather than one per thread: it bounds the memory kept
// however many threads search, and the lock is taken twice per pool, not per record.
class SpareBuffers {
 public:
  static constexpr size_t kKept = 6;
  static constexpr size_t kKeptBytes = size_t{32} << 20;
  static constexpr size_t kLargestKept = size_t{16} << 20;

  SpareBuffers() { spares_.reserve(kKept); }  // Give, called by ~Pool, never allocates
  ~SpareBuffers() {
    for (const Spare& spare : spares_) Free(spare.data);
  }

  // A buffer of at least `capacity` records: the smallest spare one that is large enough, else
  // a new one. *actual receives its capacity.
  int32_t* Take(size_t capacity, size_t* actual) {
    {
      std::lock_guard<std::mutex> hold(lock_);
      size_t best = spares_.size();
      for (size_t i = 0; i < spares_.size(); ++i) {
        if (spares_[i].capacity >= capacity &&
            (best == spares_.size() || spares_[i].capacity < spares_[best].capacity)) {
          best = i;
        }
      }
      if (best != spares_.size()) {
        Spare spare = spares_[best];
        spares_.erase(spares_.begin() + static_cast<ptrdiff_t>(best));
        keptBytes_ -= spare.capacity * sizeof(int32_t);
        *actual = spare.capacity;
        return spare.data;
      }
    }
    *actual = capacity;
    return Allocate(capacity);
  }

  // Keeps `data` (of `capacity` records) for a later Take, making room by freeing smaller
  // spares; frees it when it is too large or smaller than everything kept.
  void Give(int32_t* data, size_t capacity) {
    const size_t bytes = capacity * sizeof(int32_t);
    if (bytes > kLargestKept) {
      Free(data);
      return;
    }
    {
      std::lock_guard<std::mutex> hold(lock_);
      while (!spares_.empty() && (spares_.size() == kKept || keptBytes_ + bytes > kKeptBytes)) {
        auto smallest = std::min_element(spares_.begin(), spares_.end(),
                                         [](auto& a, auto& b) { return a.capacity < b.capacity; });
        if (smallest->capacity >= capacity) break;
        keptBytes_ -= smallest->capacity * sizeof(int32_t);
        Free(smallest->data);
        spares_.erase(smallest);
      }
      if (spares_.size() < kKept && keptBytes_ + bytes <= kKeptBytes) {
        spares_.push_back({data, capacity});
        keptBytes_ += bytes;
        data = nullptr;
      }
    }
    if (data != nullptr) Free(data);
  }

 private:
  // Buffers start on a cache line. The host copies a read from a page of its cache, which
  // starts on a page, and some processors (AMD Zen) copy several times slower into memory that
  // lies a few bytes past a page boundary, where an allocator puts a large block after its
  // header.
  static constexpr std::align_val_t kAlignment{64};
  static int32_t* Allocate(size_t capacity) {  // not initialised
    return static_cast<int32_t*>(::operator new[](capacity * sizeof(int32_t), kAlignment));
  }
  static void Free(int32_t* data) { ::operator delete[](data, kAlignment); }

  struct Spare {
    int32_t* data;
    size_t capacity;
  };
  std::mutex lock_;
  std::vector<Spare> spares_;
  size_t keptBytes_ = 0;
};

// The library's shelf, freed when the library is unloaded; no pool outlives a call.
SpareBuffers& Spares() {
  static SpareBuffers spares;
  return spares;
}

}  // namespace

Pool::Pool(size_t capacity) {
  if (capacity > 0) data_ = Spares().Take(capacity, &capacity_);
}

Pool::~Pool() {
  if (data_ != nullptr) Spares().Give(data_, capacity_);
}

Pool::Pool(Pool&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      capacity_(std::exchange(other.capacity_, 0)),
      size_(std::exchange(other.size_, 0)) {}

Pool& Pool::operator=(Pool&& other) noexcept {
  if (this != &other) {
    Pool old(std::move(*this));
    data_ = std::exchange(other.data_, nullptr);
    capacity_ = std::exchange(other.capacity_, 0);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

ReadResult ReadPoolFile(std::string_view ansiPath, Pool* pool) {
  win32::File file =
      win32::File::OpenA(ansiPath, win32::Access::kRead, win32::Disposition::kOpenExisting);
  if (!file.IsOpen()) {
    return win32::GetLastError() == ENOENT ? ReadResult::kMissing : ReadResult::kUnreadable;
  }
  uint64_t length = 0;
  if (!file.Length(&length)) return ReadResult::kUnreadable;
  if (!address_pool::IsWholePoolLength(length)) {
    win32::SetLastError(EINVAL);
    return ReadResult::kMalformed;
  }
  const size_t count = address_pool::RecordCount(length);
  Pool read(count);
  size_t got = 0;
  if (!address_pool::ReadWindow(file, 0, count, read.data(), &got)) return ReadResult::kUnreadable;
  if (got != count) {  // the file shrank under us; what was read is no pool
    win32::SetLastError(EIO);
    return ReadResult::kUnreadable;
  }
  read.Resize(count);
  *pool = std::move(read);
  return ReadResult::kRead;
}

void RemovePoolFile(std::string_view ansiPath) {
  uint32_t error = win32::GetLastError();
  win32::DeleteFileA(ansiPath);
  win32::SetLastError(error);
}

}  // namespace joinset
