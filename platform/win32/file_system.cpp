// Whole-file and directory operations over the host's calls, and the wildcard deletion of the
// file-system object.
#include "platform/win32/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <stdlib.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <vector>

#include "platform/win32/fault_injection.h"
#include "platform/win32/file.h"
#include "platform/win32/last_error.h"
#include "platform/win32/path.h"
#include "platform/win32/replacing_file.h"

namespace win32 {
namespace {

bool HasNul(const std::string& hostPath) {
  if (hostPath.find('\0') == std::string::npos) return false;
  SetLastError(EINVAL);
  return true;
}

// Copies every byte of `in` to `out` (both host descriptors); one write as the seam counts.
bool CopyContent(int in, int out) {
  struct stat st;
  if (::fstat(in, &st) != 0) return FailFromErrno();
  if (FaultInjected(FileOperation::kWrite)) return false;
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

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) {
  return ::remove(path) == 0 || errno == ENOENT ? 0 : -1;
}

}  // namespace

bool GetFileLength(std::u16string_view path, uint64_t* length) {
  std::string host;
  return HostPath(path, &host) && GetFileLengthHost(host, length);
}

bool FileExists(std::u16string_view path) {
  std::string host;
  return HostPath(path, &host) && FileExistsHost(host);
}

bool CopyFile(std::u16string_view from, std::u16string_view to) {
  std::string hostFrom, hostTo;
  return HostPath(from, &hostFrom) && HostPath(to, &hostTo) && CopyFileHost(hostFrom, hostTo);
}

bool DeleteFile(std::u16string_view path) {
  std::string host;
  return HostPath(path, &host) && DeleteFileHost(host);
}

bool DeleteFileA(std::string_view ansiPath) {
  std::string host;
  return HostPathA(ansiPath, &host) && DeleteFileHost(host);
}

bool MoveFileReplacing(std::u16string_view from, std::u16string_view to) {
  std::string hostFrom, hostTo;
  return HostPath(from, &hostFrom) && HostPath(to, &hostTo) &&
         MoveFileReplacingHost(hostFrom, hostTo);
}

bool MatchesWildcard(std::u16string_view name, std::u16string_view pattern) {
  size_t n = 0, p = 0;
  size_t starP = std::u16string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == u'*') {
      starP = p++;
      starN = n;
    } else if (p < pattern.size() && (pattern[p] == u'?' || pattern[p] == name[n])) {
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

namespace {

// The characters a name must begin with to match `pattern`, as host bytes: the pattern's ASCII
// characters before its first wildcard. An entry's name is decoded from UTF-8 only once its
// bytes begin so; a byte sequence that is no ASCII never decodes to an ASCII character.
std::string_view LiteralAsciiPrefix(std::u16string_view pattern, std::string* storage) {
  storage->clear();
  for (char16_t c : pattern) {
    if (c == u'*' || c == u'?' || c >= 0x80) break;
    storage->push_back(static_cast<char>(c));
  }
  return *storage;
}

}  // namespace

bool DeleteMatchingFiles(std::u16string_view pattern, bool force) {
  size_t cut = pattern.find_last_of(u"\\/");
  std::u16string_view directory =
      cut == std::u16string_view::npos ? std::u16string_view() : pattern.substr(0, cut + 1);
  std::u16string_view namePattern =
      cut == std::u16string_view::npos ? pattern : pattern.substr(cut + 1);
  return DeleteMatchingFilesIn(directory, {namePattern}, force);
}

bool DeleteMatchingFilesIn(std::u16string_view directory,
                           std::initializer_list<std::u16string_view> namePatterns, bool force) {
  std::string hostDirectory;
  if (!HostPath(directory.empty() ? std::u16string_view(u".\\") : directory, &hostDirectory)) {
    return false;
  }
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(hostDirectory.c_str()), ::closedir);
  if (!dir) return FailFromErrno();

  std::vector<std::string> storage(namePatterns.size());
  std::vector<std::string_view> prefixes;
  for (std::u16string_view pattern : namePatterns) {
    prefixes.push_back(LiteralAsciiPrefix(pattern, &storage[prefixes.size()]));
  }
  bool matched = false;
  uint32_t firstError = 0;
  while (dirent* entry = ::readdir(dir.get())) {
    const std::string_view hostName(entry->d_name);
    bool matches = false;
    size_t i = 0;
    for (std::u16string_view pattern : namePatterns) {
      if (hostName.starts_with(prefixes[i++]) && MatchesWildcard(WindowsPath(hostName), pattern)) {
        matches = true;
        break;
      }
    }
    if (!matches) continue;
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
    if (EntryChangeDenied(hostDirectory + "/" + entry->d_name)) {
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

bool GetFileLengthHost(const std::string& hostPath, uint64_t* length) {
  if (HasNul(hostPath)) return false;
  struct stat st;
  if (::stat(hostPath.c_str(), &st) != 0) return FailFromErrno();
  if (S_ISDIR(st.st_mode)) {
    SetLastError(EISDIR);
    return false;
  }
  *length = static_cast<uint64_t>(st.st_size);
  return true;
}

bool FileExistsHost(const std::string& hostPath) {
  struct stat st;
  return !HasNul(hostPath) && ::stat(hostPath.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExistsHost(const std::string& hostPath) {
  struct stat st;
  return !HasNul(hostPath) && ::stat(hostPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool PathExistsHost(const std::string& hostPath) {
  struct stat st;
  return !HasNul(hostPath) && ::lstat(hostPath.c_str(), &st) == 0;
}

bool GetFileKindHost(const std::string& hostPath, FileKind* kind) {
  struct stat st;
  if (HasNul(hostPath)) return false;
  if (::stat(hostPath.c_str(), &st) != 0) return FailFromErrno();
  switch (st.st_mode & S_IFMT) {
    case S_IFDIR:
      *kind = FileKind::kDirectory;
      break;
    case S_IFIFO:
      *kind = FileKind::kNamedPipe;
      break;
    case S_IFCHR:
      *kind = FileKind::kCharacterDevice;
      break;
    case S_IFBLK:
      *kind = FileKind::kBlockDevice;
      break;
    case S_IFSOCK:
      *kind = FileKind::kSocket;
      break;
    default:
      *kind = FileKind::kFile;
  }
  return true;
}

bool CopyFileHost(const std::string& from, const std::string& to) {
  File in = File::OpenHost(from, Access::kRead, Disposition::kOpenExisting);
  if (!in.IsOpen()) return false;
  ReplacingFile out = ReplacingFile::CreateHost(to);
  return out.IsOpen() && CopyContent(in.descriptor(), out.file().descriptor()) && out.Commit();
}

bool DeleteFileHost(const std::string& hostPath) {
  if (HasNul(hostPath)) return false;
  if (EntryChangeDenied(hostPath)) return false;
  if (::unlink(hostPath.c_str()) != 0) return FailFromErrno();
  return true;
}

bool MoveFileReplacingHost(const std::string& from, const std::string& to) {
  if (HasNul(from) || HasNul(to)) return false;
  if (FaultInjected(FileOperation::kRename)) return false;
  if (EntryChangeDenied(from) || EntryChangeDenied(to)) return false;
  if (::rename(from.c_str(), to.c_str()) != 0) return FailFromErrno();
  return true;
}

bool ReadFileHost(const std::string& hostPath, std::string* bytes) {
  File file = File::OpenHost(hostPath, Access::kRead, Disposition::kOpenExisting);
  uint64_t length = 0;
  if (!file.IsOpen() || !file.Length(&length)) return false;
  bytes->resize(static_cast<size_t>(length));
  size_t done = 0;
  if (!file.ReadAt(0, bytes->data(), bytes->size(), &done)) return false;
  bytes->resize(done);
  return file.Close();
}

bool WriteFileHost(const std::string& hostPath, std::string_view bytes) {
  File file = File::OpenHost(hostPath, Access::kWrite, Disposition::kCreateAlways);
  if (!file.IsOpen()) return false;
  bool written = file.Write(bytes.data(), bytes.size());
  return file.Close() && written;
}

bool CreateDirectoryHost(const std::string& hostPath) {
  if (HasNul(hostPath)) return false;
  if (EntryChangeDenied(hostPath)) return false;
  if (::mkdir(hostPath.c_str(), 0777) != 0) return FailFromErrno();
  return true;
}

bool CreateDirectoriesHost(const std::string& hostPath) {
  if (HasNul(hostPath)) return false;
  for (size_t at = 1; at <= hostPath.size(); ++at) {
    if (at < hostPath.size() && hostPath[at] != '/') continue;
    std::string partial = hostPath.substr(0, at);
    if (::mkdir(partial.c_str(), 0777) != 0 && errno != EEXIST) return FailFromErrno();
  }
  if (!DirectoryExistsHost(hostPath)) {
    SetLastError(ENOTDIR);
    return false;
  }
  return true;
}

bool CreateUniqueDirectoryHost(const std::string& prefix, std::string* hostPath) {
  if (HasNul(prefix)) return false;
  std::string pattern = prefix + "XXXXXX";
  if (EntryChangeDenied(pattern)) return false;
  if (::mkdtemp(pattern.data()) == nullptr) return FailFromErrno();
  *hostPath = std::move(pattern);
  return true;
}

bool RemoveTreeHost(const std::string& hostPath) {
  if (HasNul(hostPath)) return false;
  if (!PathExistsHost(hostPath)) return true;
  if (::nftw(hostPath.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS) != 0) {
    return FailFromErrno();
  }
  return true;
}

bool IsSettled(const FileIdentity& identity) {
  constexpr int64_t kSettledNs = int64_t{2} * 1000 * 1000 * 1000;
  const int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  return identity.modifiedNs < now - kSettledNs;
}

bool GetFileIdentityHost(const std::string& hostPath, FileIdentity* identity) {
  if (HasNul(hostPath)) return false;
  struct stat st;
  if (::stat(hostPath.c_str(), &st) != 0) return FailFromErrno();
  if (!S_ISREG(st.st_mode)) {
    SetLastError(EISDIR);
    return false;
  }
  *identity = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
               static_cast<uint64_t>(st.st_size),
               int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec,
               int64_t{st.st_ctim.tv_sec} * 1000000000 + st.st_ctim.tv_nsec};
  return true;
}

}  // namespace win32
