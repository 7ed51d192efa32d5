// Whole-file operations and the wildcard deletion of the file-system object.
#include "platform/win32/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <memory>
#include <string>

#include "platform/win32/file.h"
#include "platform/win32/last_error.h"
#include "platform/win32/path.h"

namespace win32 {
namespace {

char16_t FoldAscii(char16_t c) {
  return (c >= u'A' && c <= u'Z') ? c + (u'a' - u'A') : c;
}

// Copies every byte of `in` to `out` (both host descriptors).
bool CopyContent(int in, int out) {
  struct stat st;
  if (::fstat(in, &st) != 0) return FailFromErrno();
  off_t left = st.st_size;
  while (left > 0) {
    ssize_t n = ::sendfile(out, in, nullptr, static_cast<size_t>(left));
    if (n < 0) {
      if (errno == EINTR) continue;
      return FailFromErrno();
    }
    if (n == 0) break;  // the source shrank while it was copied
    left -= n;
  }
  return true;
}

}  // namespace

bool GetFileLength(std::u16string_view path, uint64_t* length) {
  std::string host;
  if (!HostPath(path, &host)) return false;
  struct stat st;
  if (::stat(host.c_str(), &st) != 0) return FailFromErrno();
  if (S_ISDIR(st.st_mode)) {
    SetLastError(EISDIR);
    return false;
  }
  *length = static_cast<uint64_t>(st.st_size);
  return true;
}

bool FileExists(std::u16string_view path) {
  std::string host;
  struct stat st;
  return HostPath(path, &host) && ::stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool CopyFile(std::u16string_view from, std::u16string_view to) {
  std::string hostFrom, hostTo;
  if (!HostPath(from, &hostFrom) || !HostPath(to, &hostTo)) return false;
  File in = File::Open(from, Access::kRead, Disposition::kOpenExisting);
  if (!in.IsOpen()) return false;
  static std::atomic<unsigned> counter{0};
  std::string temporary =
      hostTo + ".copy" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
  int out = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (out < 0) return FailFromErrno();
  bool copied = CopyContent(in.descriptor(), out);
  uint32_t error = GetLastError();
  if (::close(out) != 0 && copied) {
    copied = false;
    error = static_cast<uint32_t>(errno);
  }
  if (copied && ::rename(temporary.c_str(), hostTo.c_str()) != 0) {
    copied = false;
    error = static_cast<uint32_t>(errno);
  }
  if (!copied) {
    ::unlink(temporary.c_str());
    SetLastError(error);
  }
  return copied;
}

bool DeleteFile(std::u16string_view path) {
  std::string host;
  if (!HostPath(path, &host)) return false;
  if (::unlink(host.c_str()) != 0) return FailFromErrno();
  return true;
}

bool MoveFileReplacing(std::u16string_view from, std::u16string_view to) {
  std::string hostFrom, hostTo;
  if (!HostPath(from, &hostFrom) || !HostPath(to, &hostTo)) return false;
  if (::rename(hostFrom.c_str(), hostTo.c_str()) != 0) return FailFromErrno();
  return true;
}

bool MatchesWildcard(std::u16string_view name, std::u16string_view pattern) {
  size_t n = 0, p = 0;
  size_t starP = std::u16string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == u'*') {
      starP = p++;
      starN = n;
    } else if (p < pattern.size() &&
               (pattern[p] == u'?' || FoldAscii(pattern[p]) == FoldAscii(name[n]))) {
      ++p;
      ++n;
    } else if (starP != std::u16string_view::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == u'*') ++p;
  return p == pattern.size();
}

bool DeleteMatchingFiles(std::u16string_view pattern, bool force) {
  size_t cut = pattern.find_last_of(u"\\/");
  std::u16string_view directory =
      cut == std::u16string_view::npos ? std::u16string_view() : pattern.substr(0, cut + 1);
  std::u16string_view namePattern =
      cut == std::u16string_view::npos ? pattern : pattern.substr(cut + 1);
  std::string hostDirectory;
  if (!HostPath(directory.empty() ? std::u16string_view(u".\\") : directory, &hostDirectory)) {
    return false;
  }
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(hostDirectory.c_str()), ::closedir);
  if (!dir) return FailFromErrno();

  bool matched = false;
  uint32_t firstError = 0;
  while (dirent* entry = ::readdir(dir.get())) {
    std::u16string name = WindowsPath(entry->d_name);
    if (!MatchesWildcard(name, namePattern)) continue;
    struct stat st;
    if (::fstatat(::dirfd(dir.get()), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(st.st_mode)) {
      continue;
    }
    matched = true;
    if (!force && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
      if (firstError == 0) firstError = EACCES;
      continue;
    }
    if (::unlinkat(::dirfd(dir.get()), entry->d_name, 0) != 0 && firstError == 0) {
      firstError = static_cast<uint32_t>(errno);
    }
  }
  if (!matched) firstError = ENOENT;
  if (firstError != 0) {
    SetLastError(firstError);
    return false;
  }
  return true;
}

}  // namespace win32
