// Temporary files and directories beside their targets, renamed into place.
#include "platform/win32/replacing_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <memory>
#include <string_view>
#include <utility>

#include "platform/win32/file_system.h"
#include "platform/win32/last_error.h"
#include "platform/win32/path.h"

namespace win32 {
namespace {

std::atomic<uint64_t> gTemporaryCounter{0};

// The tag of a directory that CreateHost makes, followed by the creating process's id.
constexpr char kNewTag[] = "new-";

// "<target>.tmp<process>-<thread>-<call>": no two calls of any thread of any live process
// choose the same name, and a name left by a dead process is skipped (the file is created
// exclusively).
std::string TemporarySuffix() {
  return ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(::gettid()) + "-" +
         std::to_string(gTemporaryCounter.fetch_add(1));
}

// The directory that holds `path` ("." when none is named) and the last name in it.
void SplitHostPath(const std::string& path, std::string* parent, std::string* name) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    *parent = ".";
    *name = path;
    return;
  }
  *name = path.substr(slash + 1);
  size_t end = path.find_last_not_of('/', slash);
  *parent = end == std::string::npos ? "/" : path.substr(0, end + 1);
}

// A new empty directory "<parent>/.<name>.<tag>-XXXXXX" beside `target`.
bool MakeSiblingDirectory(const std::string& target, const char* tag, std::string* path) {
  std::string parent, name;
  SplitHostPath(target, &parent, &name);
  return CreateUniqueDirectoryHost(parent + "/." + name + "." + tag + "-", path);
}

}  // namespace

std::u16string TemporaryNameBeside(std::u16string_view path) {
  std::u16string name(path);
  for (char c : TemporarySuffix()) name += static_cast<char16_t>(c);
  return name;
}

ReplacingFile::~ReplacingFile() {
  Discard();
}

ReplacingFile::ReplacingFile(ReplacingFile&& other) noexcept
    : target_(std::move(other.target_)),
      temporary_(std::exchange(other.temporary_, std::string())),
      file_(std::move(other.file_)) {}

ReplacingFile& ReplacingFile::operator=(ReplacingFile&& other) noexcept {
  if (this != &other) {
    Discard();
    target_ = std::move(other.target_);
    temporary_ = std::exchange(other.temporary_, std::string());
    file_ = std::move(other.file_);
  }
  return *this;
}

void ReplacingFile::Discard() {
  if (temporary_.empty()) return;
  uint32_t error = GetLastError();
  file_.Close();
  ::unlink(temporary_.c_str());
  temporary_.clear();
  SetLastError(error);
}

ReplacingFile ReplacingFile::Create(std::u16string_view path, Placement placement) {
  std::string host;
  if (!HostPath(path, &host)) return ReplacingFile();
  return CreateHost(std::move(host), placement);
}

ReplacingFile ReplacingFile::CreateA(std::string_view ansiPath, Placement placement) {
  std::string host;
  if (!HostPathA(ansiPath, &host)) return ReplacingFile();
  return CreateHost(std::move(host), placement);
}

ReplacingFile ReplacingFile::CreateHost(std::string hostPath, Placement placement) {
  ReplacingFile replacing;
  if (hostPath.empty()) {
    SetLastError(ENOENT);
    return replacing;
  }
  if (placement == Placement::kInPlaceWhenAbsent) {
    replacing.file_ = File::OpenHost(hostPath, Access::kReadWrite, Disposition::kCreateNew);
    if (replacing.file_.IsOpen()) {
      replacing.temporary_ = hostPath;
      replacing.target_ = std::move(hostPath);
      return replacing;
    }
    if (GetLastError() != EEXIST) return replacing;
  }
  for (int attempt = 0; attempt < 8; ++attempt) {
    std::string temporary = hostPath + TemporarySuffix();
    replacing.file_ = File::OpenHost(temporary, Access::kReadWrite, Disposition::kCreateNew);
    if (replacing.file_.IsOpen()) {
      replacing.target_ = std::move(hostPath);
      replacing.temporary_ = std::move(temporary);
      return replacing;
    }
    if (GetLastError() != EEXIST) break;
  }
  return replacing;
}

bool ReplacingFile::Commit(Swap swap) {
  if (temporary_.empty()) {
    if (GetLastError() == 0) SetLastError(EBADF);
    return false;
  }
  if (!file_.Close()) {
    Discard();
    return false;
  }
  if (temporary_ == target_) {  // written in place
    temporary_.clear();
    return true;
  }
  // Only a plain file goes aside: a directory at the target makes the rename fail, as it must.
  std::string aside;
  if (swap == Swap::kAside && FileExistsHost(target_)) {
    aside = target_ + TemporarySuffix();
    if (!MoveFileReplacingHost(target_, aside)) {
      Discard();
      return false;
    }
  }
  if (!MoveFileReplacingHost(temporary_, target_)) {
    uint32_t error = GetLastError();
    if (!aside.empty()) MoveFileReplacingHost(aside, target_);
    SetLastError(error);
    Discard();
    return false;
  }
  temporary_.clear();
  if (!aside.empty()) {
    uint32_t error = GetLastError();
    ::unlink(aside.c_str());
    SetLastError(error);
  }
  return true;
}

ReplacingDirectory::~ReplacingDirectory() {
  if (!committed_ && !path_.empty()) {
    uint32_t error = GetLastError();
    RemoveTreeHost(path_);
    SetLastError(error);
  }
  Unlock();
}

ReplacingDirectory::ReplacingDirectory(ReplacingDirectory&& other) noexcept
    : target_(std::move(other.target_)),
      path_(std::exchange(other.path_, std::string())),
      lock_(std::exchange(other.lock_, -1)),
      committed_(other.committed_) {}

ReplacingDirectory& ReplacingDirectory::operator=(ReplacingDirectory&& other) noexcept {
  if (this != &other) {
    ReplacingDirectory discarded(std::move(*this));
    target_ = std::move(other.target_);
    path_ = std::exchange(other.path_, std::string());
    lock_ = std::exchange(other.lock_, -1);
    committed_ = other.committed_;
  }
  return *this;
}

void ReplacingDirectory::Unlock() {
  if (lock_ >= 0) ::close(lock_);  // closing the descriptor releases the lock
  lock_ = -1;
}

ReplacingDirectory ReplacingDirectory::CreateHost(const std::string& target) {
  ReplacingDirectory replacing;
  if (PathExistsHost(target) && !DirectoryExistsHost(target)) {
    SetLastError(ENOTDIR);
    return replacing;
  }
  std::string path;
  const std::string tag = kNewTag + std::to_string(::getpid());
  if (!MakeSiblingDirectory(target, tag.c_str(), &path)) return replacing;
  int lock = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (lock < 0 || ::flock(lock, LOCK_EX | LOCK_NB) != 0) {
    FailFromErrno();
    uint32_t error = GetLastError();
    if (lock >= 0) ::close(lock);
    RemoveTreeHost(path);
    SetLastError(error);
    return replacing;
  }
  replacing.target_ = target;
  replacing.path_ = std::move(path);
  replacing.lock_ = lock;
  return replacing;
}

std::vector<std::string> ReplacingDirectory::RemoveStaleHost(const std::string& target) {
  std::vector<std::string> removed;
  std::string parent, name;
  SplitHostPath(target, &parent, &name);
  const std::string prefix = "." + name + "." + kNewTag;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(parent.c_str()), ::closedir);
  if (!dir) return removed;
  std::vector<std::string> candidates;
  while (dirent* entry = ::readdir(dir.get())) {
    std::string_view entryName(entry->d_name);
    if (entryName.substr(0, prefix.size()) != prefix) continue;
    // "<process id>-" and the rest of the name, which CreateHost makes unique
    std::string_view rest = entryName.substr(prefix.size());
    size_t digits = rest.find_first_not_of("0123456789");
    if (digits == 0 || digits == std::string_view::npos || rest[digits] != '-' ||
        digits + 1 == rest.size() || digits > 9) {
      continue;
    }
    const pid_t owner = static_cast<pid_t>(std::stol(std::string(rest.substr(0, digits))));
    if (owner <= 0 || ::kill(owner, 0) == 0 || errno != ESRCH) continue;  // alive, or unknown
    candidates.push_back(parent + "/" + std::string(entryName));
  }
  dir.reset();
  for (const std::string& path : candidates) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
    int lock = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (lock < 0) continue;
    // A lock held means that some process (of another process-id space, say) is building in it.
    const bool free = ::flock(lock, LOCK_EX | LOCK_NB) == 0;
    const bool gone = free && RemoveTreeHost(path);
    ::close(lock);
    if (gone) removed.push_back(path);
  }
  return removed;
}

bool ReplacingDirectory::Commit() {
  if (path_.empty() || committed_) {
    SetLastError(EBADF);
    return false;
  }
  const bool replacing = PathExistsHost(target_);
  std::string old;
  // rename(2) replaces only an empty directory, so the old one goes onto a fresh empty one.
  if (replacing &&
      (!MakeSiblingDirectory(target_, "old", &old) || !MoveFileReplacingHost(target_, old))) {
    if (!old.empty()) RemoveTreeHost(old);
    return false;
  }
  if (!MoveFileReplacingHost(path_, target_)) {
    uint32_t error = GetLastError();
    // Not through the fault seam: a fault injected into the move must not also keep the old
    // directory from going back.
    if (replacing) ::rename(old.c_str(), target_.c_str());
    SetLastError(error);
    return false;
  }
  committed_ = true;
  Unlock();
  if (replacing) RemoveTreeHost(old);
  return true;
}

}  // namespace win32
