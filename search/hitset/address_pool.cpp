// A request's pools over the one implementation of the pool format.
#include "search/hitset/address_pool.h"

#include "common/automation_error.h"
#include "platform/win32/file_system.h"
#include "platform/win32/last_error.h"

namespace mirvale {
namespace {

[[noreturn]] void RaiseFileError() {
  vb::Raise(vb::FileErrorNumber(win32::GetLastError()));
}

}  // namespace

uint64_t PoolLength(const std::u16string& path) {
  uint64_t length = vb::FileLen(path);
  if (!address_pool::IsWholePoolLength(length)) vb::Raise(vb::kBadFileFormat);
  return length;
}

vb::BinaryFile OpenPool(const std::u16string& path) {
  vb::BinaryFile file = vb::BinaryFile::OpenRead(path);
  if (!address_pool::IsWholePoolLength(file.Length())) vb::Raise(vb::kBadFileFormat);
  return file;
}

std::vector<int32_t> ReadPool(const std::u16string& path) {
  std::vector<int32_t> records;
  AppendPool(path, records);
  return records;
}

void AppendPool(const std::u16string& path, std::vector<int32_t>& records) {
  vb::BinaryFile file = OpenPool(path);
  file.AdviseRandomAccess();
  if (!address_pool::AppendAll(file.handle(), &records)) RaiseFileError();
  file.Close();
}

size_t ReadPoolWindow(vb::BinaryFile& pool, int32_t first, int32_t* records, size_t count) {
  if (first < 1) vb::Raise(vb::kBadRecordNumber);
  size_t got = 0;
  if (!address_pool::ReadWindow(pool.handle(), static_cast<uint64_t>(first) - 1, count, records,
                                &got)) {
    RaiseFileError();
  }
  return got;
}

void WritePool(vb::BinaryFile& pool, std::span<const int32_t> records) {
  if (!address_pool::WriteAll(pool.handle(), records)) RaiseFileError();
}

void ReplacePool(const std::u16string& path, std::span<const int32_t> records) {
  if (path.empty()) vb::Raise(vb::kBadFileNameOrNumber);
  if (!address_pool::ReplacePool(path, records)) RaiseFileError();
}

void OverwritePool(const std::u16string& path, std::span<const int32_t> records) {
  vb::BinaryFile file = vb::BinaryFile::OpenWrite(path);
  try {
    WritePool(file, records);
    if (!file.handle().SetLength(records.size() * address_pool::kRecordSize)) RaiseFileError();
    file.Close();
  } catch (...) {
    // A half-written pool would read as other hits: it goes, and the failure stands.
    file.handle().Close();
    win32::DeleteFile(path);
    throw;
  }
}

void PoolWriter::RaiseWriteError() {
  RaiseFileError();
}

}  // namespace mirvale
