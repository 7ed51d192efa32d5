// File handles over POSIX descriptors.
#include "platform/win32/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include "platform/win32/fault_injection.h"
#include "platform/win32/last_error.h"
#include "platform/win32/path.h"

namespace win32 {
namespace {

// The descriptor of the opened host file, or -1 with the last error set.
int OpenDescriptor(const std::string& host, Access access, Disposition disposition) {
  int flags = O_CLOEXEC;
  switch (access) {
    case Access::kRead:
      flags |= O_RDONLY;
      break;
    case Access::kWrite:
      flags |= O_WRONLY;
      break;
    case Access::kReadWrite:
      flags |= O_RDWR;
      break;
  }
  switch (disposition) {
    case Disposition::kOpenExisting:
      break;
    case Disposition::kOpenAlways:
      flags |= O_CREAT;
      break;
    case Disposition::kCreateAlways:
      flags |= O_CREAT | O_TRUNC;
      break;
    case Disposition::kCreateNew:
      flags |= O_CREAT | O_EXCL;
      break;
  }
  if (FaultInjected(FileOperation::kOpen) || OpenDenied(host, (flags & O_CREAT) != 0)) return -1;
  int fd;
  do {
    fd = ::open(host.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    FailFromErrno();
    return -1;
  }
  // A directory opens only for reading (for writing the host refuses it with EISDIR).
  struct stat st;
  if (access == Access::kRead && ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    SetLastError(EISDIR);
    return -1;
  }
  return fd;
}

}  // namespace

File::~File() {
  Close();
}

File::File(File&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

File File::Open(std::u16string_view path, Access access, Disposition disposition) {
  std::string host;
  if (!HostPath(path, &host)) return File();
  return File(OpenDescriptor(host, access, disposition));
}

File File::OpenA(std::string_view ansiPath, Access access, Disposition disposition) {
  std::string host;
  if (!HostPathA(ansiPath, &host)) return File();
  return File(OpenDescriptor(host, access, disposition));
}

File File::OpenHost(const std::string& hostPath, Access access, Disposition disposition) {
  if (hostPath.find('\0') != std::string::npos) {
    SetLastError(EINVAL);
    return File();
  }
  return File(OpenDescriptor(hostPath, access, disposition));
}

bool File::ReadAt(uint64_t offset, void* buffer, size_t size, size_t* done) {
  *done = 0;
  if (FaultInjected(FileOperation::kRead)) return false;
  auto* out = static_cast<unsigned char*>(buffer);
  while (*done < size) {
    ssize_t n = ::pread(fd_, out + *done, size - *done, static_cast<off_t>(offset + *done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return FailFromErrno();
    }
    if (n == 0) break;
    *done += static_cast<size_t>(n);
  }
  return true;
}

bool File::WriteAt(uint64_t offset, const void* data, size_t size) {
  const auto* in = static_cast<const unsigned char*>(data);
  size_t written = 0;
  size_t end = size;
  const bool fails = FaultInjected(FileOperation::kWrite);
  if (fails) end = size / 2;  // the disk fills up half-way
  while (written < end) {
    ssize_t n = ::pwrite(fd_, in + written, end - written, static_cast<off_t>(offset + written));
    if (n < 0) {
      if (errno == EINTR) continue;
      return FailFromErrno();
    }
    written += static_cast<size_t>(n);
  }
  return !fails;
}

bool File::Read(void* buffer, size_t size, size_t* done) {
  *done = 0;
  if (FaultInjected(FileOperation::kRead)) return false;
  auto* out = static_cast<unsigned char*>(buffer);
  while (*done < size) {
    ssize_t n = ::read(fd_, out + *done, size - *done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return FailFromErrno();
    }
    if (n == 0) break;
    *done += static_cast<size_t>(n);
  }
  return true;
}

bool File::Write(const void* data, size_t size) {
  const auto* in = static_cast<const unsigned char*>(data);
  size_t written = 0;
  size_t end = size;
  const bool fails = FaultInjected(FileOperation::kWrite);
  if (fails) end = size / 2;
  while (written < end) {
    ssize_t n = ::write(fd_, in + written, end - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return FailFromErrno();
    }
    written += static_cast<size_t>(n);
  }
  return !fails;
}

bool File::Length(uint64_t* length) const {
  struct stat st;
  if (::fstat(fd_, &st) != 0) return FailFromErrno();
  *length = static_cast<uint64_t>(st.st_size);
  return true;
}

bool File::SetLength(uint64_t length) {
  int result;
  do {
    result = ::ftruncate(fd_, static_cast<off_t>(length));
  } while (result != 0 && errno == EINTR);
  if (result != 0) return FailFromErrno();
  return true;
}

void File::AdviseRandomAccess() {
  if (fd_ >= 0) ::posix_fadvise(fd_, 0, 0, POSIX_FADV_RANDOM);
}

bool File::Close() {
  if (fd_ < 0) return true;
  int fd = std::exchange(fd_, -1);
  if (::close(fd) != 0 && errno != EINTR) return FailFromErrno();
  return true;
}

}  // namespace win32
