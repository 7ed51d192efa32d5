// The address pools of a request (format: bindings/address_pool_format.h) read and written
// with the run-time errors of Visual Basic's file operations: a missing pool is error 53, a
// full disk 61, and so on. A file whose length is not whole records cannot be read as a pool:
// every reader here measures it first and raises error 321 (invalid file format) for it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "bindings/address_pool_format.h"
#include "common/vb_file.h"

namespace mirvale {

// The length in bytes of the pool at `path` (Windows-style): error 53 when it is missing, 321
// when it is no whole number of records.
uint64_t PoolLength(const std::u16string& path);
// Opens the pool at `path` for reading a window of it: error 53 when it is missing, 321 when
// its length is no whole number of records.
vb::BinaryFile OpenPool(const std::u16string& path);

// The records of the pool at `path` (Windows-style), read with one read.
std::vector<int32_t> ReadPool(const std::u16string& path);
// Appends the records of the pool at `path` to `records`, read with one read.
void AppendPool(const std::u16string& path, std::vector<int32_t>& records);

// Reads `count` hits from hit `first` (counted from 1) of the open `pool` into `records` with
// one read, and returns how many the pool held there.
size_t ReadPoolWindow(vb::BinaryFile& pool, int32_t first, int32_t* records, size_t count);

// Writes `records` into the open `pool` from its start with one write.
void WritePool(vb::BinaryFile& pool, std::span<const int32_t> records);

// Replaces the pool at `path` with `records`, written with one write through a temporary file
// beside it that is renamed into place.
void ReplacePool(const std::u16string& path, std::span<const int32_t> records);

// Writes `records` over the pool at `path` from its start with one write and cuts the file to
// their length; creates it when missing. The file stays the one it was: its pages are written
// over, where a new file would take fresh blocks and freeing the old one would drop its pages.
// A failure once the file is open removes it, as a failed write of a new pool does.
void OverwritePool(const std::u16string& path, std::span<const int32_t> records);

// Writes the records added one by one into the open `pool`, through a buffer.
class PoolWriter {
 public:
  explicit PoolWriter(vb::BinaryFile& pool) : writer_(pool.handle()) {}
  void Add(int32_t record) {
    if (!writer_.Add(record)) RaiseWriteError();
  }
  // Adds first, first + 1, ..., last (nothing when last < first).
  void AddRun(int32_t first, int32_t last) {
    if (last < first) return;
    if (!writer_.AddRun(first, static_cast<uint64_t>(int64_t{last} - first) + 1)) {
      RaiseWriteError();
    }
  }
  // Writes what is buffered.
  void Flush() {
    if (!writer_.Flush()) RaiseWriteError();
  }

 private:
  [[noreturn]] static void RaiseWriteError();
  address_pool::Writer writer_;
};

}  // namespace mirvale
