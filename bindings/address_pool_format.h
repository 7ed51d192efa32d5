// The address pool file, the contract between the servers and the outside components that
// write and read hit sets: signed 32-bit little-endian record numbers, 4 bytes each, no
// header; the length divided by 4 is the hit count and the order is the display order. An
// empty file is an empty pool. The one implementation of the format: readers of a whole pool or
// of a window, a writer of a whole pool in one write, and a buffered writer for pools that
// grow. A small static library; it keeps no state, so every library that links it stays
// replaceable. Thread-safe (each call works on the caller's file and buffers).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win32/file.h"

namespace address_pool {

inline constexpr size_t kRecordSize = 4;

// The records a pool of `length` bytes holds; a trailing partial record is no record.
constexpr uint64_t RecordCount(uint64_t length) {
  return length / kRecordSize;
}
constexpr bool IsWholePoolLength(uint64_t length) {
  return length % kRecordSize == 0;
}

// The status by which the outside pool operations (Kxcom's KxNotAddress, Joinset's
// KxStdAddressX) report an input whose length is not whole records, with the last error EINVAL;
// they write no output then.
inline constexpr int32_t kMalformedPoolStatus = -3;

// Reads `count` records from record `first` (counted from 0) of the open pool `file` into
// `records`, with one read; *got receives how many whole records the file held there (fewer at
// its end, 0 past it). False, with the last error set, when the host fails.
bool ReadWindow(win32::File& file, uint64_t first, size_t count, int32_t* records, size_t* got);

// Appends every whole record of the open pool `file` to *records, with one read after
// measuring it; *length (when given) receives the measured length in bytes. Fewer records come
// when the file shrinks in between. False, with the last error set, when the host fails.
bool AppendAll(win32::File& file, std::vector<int32_t>* records, uint64_t* length = nullptr);

// Writes `records` at the file's position with one write. False with the last error set.
bool WriteAll(win32::File& file, std::span<const int32_t> records);

// Replaces the pool file at `path` (Windows-style, or code page 932 for the A form) by one that
// holds `records`, written with one write through win32::ReplacingFile: straight into a new
// file where none was (Placement::kInPlaceWhenAbsent), else beside an old pool that is renamed
// aside first (Swap::kAside); no reader looks at a request's pool while it is written. False,
// with the last error set, when that fails; whatever was at the path is then as it was.
bool ReplacePool(std::u16string_view path, std::span<const int32_t> records);
bool ReplacePoolA(std::string_view ansiPath, std::span<const int32_t> records);

// Writes the records added one by one through a buffer, in writes of up to kBufferRecords.
// Not thread-safe.
class Writer {
 public:
  static constexpr size_t kBufferRecords = 1 << 16;

  explicit Writer(win32::File& file);
  // False, with the last error set, once a write has failed; nothing is written after that.
  bool Add(int32_t record) {
    if (used_ == kBufferRecords && !Flush()) return false;
    buffer_[used_++] = record;
    return ok_;
  }
  bool Add(std::span<const int32_t> records);
  // Adds the `count` records first, first + 1, ..., which the caller keeps inside the range
  // of int32_t; they go into the buffer a block at a time.
  bool AddRun(int32_t first, uint64_t count);
  // Writes what is buffered. False, with the last error set, when this or an earlier write
  // failed.
  bool Flush();
  // The records added so far, written or buffered.
  uint64_t count() const { return flushed_ + used_; }

 private:
  win32::File& file_;
  std::unique_ptr<int32_t[]> buffer_;  // not initialised: only what is added is written
  size_t used_ = 0;
  uint64_t flushed_ = 0;
  bool ok_ = true;
};

// The bytes of `records` as a pool file holds them, and the records of such bytes (whole
// records only), for code that holds a pool in memory.
std::string Encode(std::span<const int32_t> records);
std::vector<int32_t> Decode(std::string_view bytes);

}  // namespace address_pool
