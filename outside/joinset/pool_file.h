// Address pool files (bindings/address_pool_format.h) as Joinset and Kxcom read and write them:
// reading takes one read into an owned buffer and refuses a length that is not whole records
// (they write with address_pool::ReplacePoolA). Thread-safe: the buffers that pools give back
// are kept on one shelf under a lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

namespace joinset {

// The records of one pool, owned; the buffer is not initialised before it is filled. A buffer
// comes from the few that earlier pools gave back, when one is large enough, and goes back
// there when the pool is done (up to a bound in number and bytes): memory
// that was touched before costs no page faults, as a fresh allocation of megabytes would.
class Pool {
 public:
  Pool() = default;
  explicit Pool(size_t capacity);
  ~Pool();
  Pool(Pool&& other) noexcept;
  Pool& operator=(Pool&& other) noexcept;
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;

  int32_t* data() { return data_; }
  const int32_t* data() const { return data_; }
  size_t size() const { return size_; }
  std::span<const int32_t> records() const { return {data_, size_}; }
  // Keeps the first `size` records (size <= the capacity it was made with).
  void Resize(size_t size) { size_ = size; }

 private:
  int32_t* data_ = nullptr;
  size_t capacity_ = 0;
  size_t size_ = 0;
};

enum class ReadResult {
  kRead,
  kMissing,     // no file at the path (last error ENOENT)
  kMalformed,   // the length is not a multiple of 4 (last error EINVAL)
  kUnreadable,  // the file exists but cannot be opened or read whole (the host's last error)
};

// Reads the pool file at the Shift-JIS Windows-style path `ansiPath` with one read.
ReadResult ReadPoolFile(std::string_view ansiPath, Pool* pool);

// Removes the file at `ansiPath` if there is one; keeps the thread's last error as it was.
void RemovePoolFile(std::string_view ansiPath);

}  // namespace joinset
