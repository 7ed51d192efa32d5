// Address pools on little-endian hosts are the host's own 32-bit integers; a big-endian host
// swaps them on the way in and out.
#include "bindings/address_pool_format.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/win32/replacing_file.h"

namespace address_pool {
namespace {

constexpr bool kNative = std::endian::native == std::endian::little;

[[maybe_unused]] int32_t Swapped(int32_t value) {  // called on big-endian hosts only
  uint32_t v = static_cast<uint32_t>(value);
  return static_cast<int32_t>((v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) |
                              (v << 24));
}

void ToHost(int32_t* records, size_t count) {
  if constexpr (!kNative) {
    for (size_t i = 0; i < count; ++i) records[i] = Swapped(records[i]);
  }
}

// Writes `count` records from `records`, in the file's byte order.
bool WriteRecords(win32::File& file, const int32_t* records, size_t count) {
  if constexpr (kNative) {
    return file.Write(records, count * kRecordSize);
  } else {
    std::vector<int32_t> swapped(records, records + count);
    for (int32_t& r : swapped) r = Swapped(r);
    return file.Write(swapped.data(), count * kRecordSize);
  }
}

}  // namespace

bool ReadWindow(win32::File& file, uint64_t first, size_t count, int32_t* records, size_t* got) {
  *got = 0;
  size_t done = 0;
  if (!file.ReadAt(first * kRecordSize, records, count * kRecordSize, &done)) return false;
  *got = done / kRecordSize;
  ToHost(records, *got);
  return true;
}

bool AppendAll(win32::File& file, std::vector<int32_t>* records, uint64_t* length) {
  uint64_t bytes = 0;
  if (!file.Length(&bytes)) return false;
  if (length != nullptr) *length = bytes;
  const size_t start = records->size();
  records->resize(start + RecordCount(bytes));
  size_t got = 0;
  bool read = ReadWindow(file, 0, records->size() - start, records->data() + start, &got);
  records->resize(start + got);
  return read;
}

bool WriteAll(win32::File& file, std::span<const int32_t> records) {
  return WriteRecords(file, records.data(), records.size());
}

namespace {

// Pools are work files of one request, which nobody reads while they are written: a new one is
// written in place, an old one goes aside (see ReplacingFile::Placement and ::Swap).
constexpr auto kPoolPlacement = win32::ReplacingFile::Placement::kInPlaceWhenAbsent;

bool WriteAndCommit(win32::ReplacingFile file, std::span<const int32_t> records) {
  return file.IsOpen() && WriteAll(file.file(), records) &&
         file.Commit(win32::ReplacingFile::Swap::kAside);
}

}  // namespace

bool ReplacePool(std::u16string_view path, std::span<const int32_t> records) {
  return WriteAndCommit(win32::ReplacingFile::Create(path, kPoolPlacement), records);
}

bool ReplacePoolA(std::string_view ansiPath, std::span<const int32_t> records) {
  return WriteAndCommit(win32::ReplacingFile::CreateA(ansiPath, kPoolPlacement), records);
}

Writer::Writer(win32::File& file)
    : file_(file), buffer_(std::make_unique_for_overwrite<int32_t[]>(kBufferRecords)) {}

bool Writer::Add(std::span<const int32_t> records) {
  if (records.size() < kBufferRecords - used_) {
    std::memcpy(buffer_.get() + used_, records.data(), records.size_bytes());
    used_ += records.size();
    return ok_;
  }
  if (!Flush()) return false;
  ok_ = WriteRecords(file_, records.data(), records.size());
  if (ok_) flushed_ += records.size();
  return ok_;
}

bool Writer::AddRun(int32_t first, uint64_t count) {
  int64_t next = first;
  while (count > 0) {
    if (used_ == kBufferRecords && !Flush()) return false;
    const size_t block = static_cast<size_t>(std::min<uint64_t>(count, kBufferRecords - used_));
    int32_t* out = buffer_.get() + used_;
    for (size_t i = 0; i < block; ++i)
      out[i] = static_cast<int32_t>(next + static_cast<int64_t>(i));
    used_ += block;
    next += static_cast<int64_t>(block);
    count -= block;
  }
  return ok_;
}

bool Writer::Flush() {
  if (!ok_) return false;
  if (used_ == 0) return true;
  ok_ = WriteRecords(file_, buffer_.get(), used_);
  if (ok_) {
    flushed_ += used_;
    used_ = 0;
  }
  return ok_;
}

std::string Encode(std::span<const int32_t> records) {
  std::string bytes(records.size_bytes(), '\0');
  if (!bytes.empty()) std::memcpy(bytes.data(), records.data(), bytes.size());
  if constexpr (!kNative) ToHost(reinterpret_cast<int32_t*>(bytes.data()), records.size());
  return bytes;
}

std::vector<int32_t> Decode(std::string_view bytes) {
  std::vector<int32_t> records(RecordCount(bytes.size()));
  if (!records.empty()) std::memcpy(records.data(), bytes.data(), records.size() * kRecordSize);
  ToHost(records.data(), records.size());
  return records;
}

}  // namespace address_pool
