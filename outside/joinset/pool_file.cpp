// Reading and writing pool files through the platform's Windows-style file layer.
#include "outside/joinset/pool_file.h"

#include <unistd.h>

#include <atomic>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/win32/file.h"
#include "platform/win32/last_error.h"
#include "platform/win32/path.h"

namespace joinset {
namespace {

static_assert(std::endian::native == std::endian::little,
              "pool files are read and written as the machine's own 32-bit integers");

constexpr size_t kRecordSize = sizeof(int32_t);

// A name beside `ansiPath` that no other call of any process uses at the same time.
std::string TemporaryName(std::string_view ansiPath) {
  static std::atomic<unsigned> counter{0};
  return std::string(ansiPath) + ".tmp" + std::to_string(::getpid()) + "-" +
         std::to_string(counter.fetch_add(1));
}

bool RenameA(const std::string& from, std::string_view to) {
  std::string hostFrom, hostTo;
  if (!win32::HostPathA(from, &hostFrom) || !win32::HostPathA(to, &hostTo)) return false;
  if (std::rename(hostFrom.c_str(), hostTo.c_str()) != 0) return win32::FailFromErrno();
  return true;
}

bool WriteWhole(const std::string& ansiPath, std::span<const int32_t> records) {
  win32::File file =
      win32::File::OpenA(ansiPath, win32::Access::kWrite, win32::Disposition::kCreateAlways);
  if (!file.IsOpen()) return false;
  bool written = file.Write(records.data(), records.size_bytes());
  return file.Close() && written;
}

}  // namespace

Pool::Pool(size_t capacity) : data_(std::make_unique_for_overwrite<int32_t[]>(capacity)) {}

ReadResult ReadPoolFile(std::string_view ansiPath, Pool* pool) {
  win32::File file =
      win32::File::OpenA(ansiPath, win32::Access::kRead, win32::Disposition::kOpenExisting);
  if (!file.IsOpen()) {
    return win32::GetLastError() == ENOENT ? ReadResult::kMissing : ReadResult::kUnreadable;
  }
  uint64_t length = 0;
  if (!file.Length(&length)) return ReadResult::kUnreadable;
  if (length % kRecordSize != 0) {
    win32::SetLastError(EINVAL);
    return ReadResult::kMalformed;
  }
  Pool read(length / kRecordSize);
  size_t done = 0;
  if (!file.ReadAt(0, read.data(), length, &done)) return ReadResult::kUnreadable;
  if (done != length) {  // the file shrank under us; what was read is no pool
    win32::SetLastError(EIO);
    return ReadResult::kUnreadable;
  }
  read.Resize(length / kRecordSize);
  *pool = std::move(read);
  return ReadResult::kRead;
}

bool WritePoolFile(std::string_view ansiPath, std::span<const int32_t> records) {
  std::string temporary = TemporaryName(ansiPath);
  if (WriteWhole(temporary, records) && RenameA(temporary, ansiPath)) return true;
  RemovePoolFile(temporary);
  return false;
}

void RemovePoolFile(std::string_view ansiPath) {
  uint32_t error = win32::GetLastError();
  std::string host;
  if (win32::HostPathA(ansiPath, &host)) ::unlink(host.c_str());
  win32::SetLastError(error);
}

}  // namespace joinset
