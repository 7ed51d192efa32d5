// Writes one index file of the KXSRCH32 B-tree: keys (normalised Shift-JIS headwords) with the
// record number of each in its headword list, in fixed-size pages. Keys may be added in any
// order; the file holds them sorted by their bytes (ties by record number). Not thread-safe.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kxsrch32 {

class BTreeWriter {
 public:
  // `pageSize` is a power of two from 256 to 65536; small pages let tests cross page bounds.
  explicit BTreeWriter(uint32_t pageSize = 4096);

  void Add(std::string_view key, int32_t recordNumber);
  // Writes the tree to `hostPath` through a temporary file that is renamed into place (see
  // btree_format.h for the layout). False, with the reason in *error, the temporary file
  // removed and an existing file at `hostPath` untouched, for a bad page size, a key that holds a
  // NUL byte or is longer than MaxKeyLength(pageSize), more than 2^31-1 keys, or a failure of the
  // file system. Throws std::bad_alloc when memory runs out.
  bool Write(const std::string& hostPath, std::string* error) const;

 private:
  uint32_t pageSize_;
  std::vector<std::pair<std::string, int32_t>> entries_;
};

}  // namespace kxsrch32
