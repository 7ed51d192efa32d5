// The process's index cache: host path -> the file's identity (device, inode, size, change
// times) and the checked index or a corrupt verdict. A file that changed is mapped and checked
// again; the checks run outside the lock, so two threads may both check a new file once.
#include "outside/fulltext/index_cache.h"

#include <sys/stat.h>

#include <map>
#include <mutex>
#include <string>

#include "platform/win32/path.h"

namespace fulltext {
namespace {

constexpr size_t kMaxEntries = 64;

struct Identity {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  int64_t modified = 0;
  int64_t changed = 0;
  friend bool operator==(const Identity&, const Identity&) = default;
};

struct Entry {
  Identity identity;
  std::shared_ptr<const OpenIndex> index;  // null for a corrupt file
};

struct Cache {
  std::mutex mutex;
  std::map<std::string, Entry> entries;
};

Cache& TheCache() {
  static Cache* cache = new Cache;  // never destroyed: instances may outlive static teardown
  return *cache;
}

bool IdentityOf(const std::string& hostPath, Identity* identity) {
  struct stat st;
  if (::stat(hostPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  *identity = {st.st_dev, st.st_ino, st.st_size,
               int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec,
               int64_t{st.st_ctim.tv_sec} * 1000000000 + st.st_ctim.tv_nsec};
  return true;
}

void Remember(const std::string& hostPath, Entry entry) {
  Cache& cache = TheCache();
  std::lock_guard lock(cache.mutex);
  if (cache.entries.size() >= kMaxEntries && cache.entries.count(hostPath) == 0) {
    cache.entries.erase(cache.entries.begin());
  }
  cache.entries[hostPath] = std::move(entry);
}

}  // namespace

Status AcquireIndex(std::string_view ansiPath, std::shared_ptr<const OpenIndex>* index) {
  std::string hostPath;
  Identity before;
  if (!win32::HostPathA(ansiPath, &hostPath) || !IdentityOf(hostPath, &before)) {
    return kMissingIndex;
  }
  {
    Cache& cache = TheCache();
    std::lock_guard lock(cache.mutex);
    auto it = cache.entries.find(hostPath);
    if (it != cache.entries.end() && it->second.identity == before) {
      if (it->second.index == nullptr) return kCorruptIndex;
      *index = it->second.index;
      return kOk;
    }
  }
  auto opened = std::make_shared<OpenIndex>();
  opened->file = win32::MappedFile::OpenA(ansiPath);
  if (!opened->file.IsMapped()) return kMissingIndex;
  Status status = opened->index.Open(opened->file.data(), opened->file.size());
  Identity after;
  // Only a verdict about the file that was actually mapped may be remembered.
  if (IdentityOf(hostPath, &after) && after == before &&
      static_cast<off_t>(opened->file.size()) == before.size) {
    Remember(hostPath, {before, status == kOk ? opened : nullptr});
  }
  if (status != kOk) return status;
  *index = std::move(opened);
  return kOk;
}

}  // namespace fulltext
