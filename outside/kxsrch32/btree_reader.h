// The reader of KXSRCH32 index files (layout in btree_format.h): an open index is a read-only
// mapping of the file, immutable once open, so any number of threads may search one index at
// once. Every page a search meets is checked before it is used: a damaged file gives
// kCorruptPage, never a read outside the file.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "outside/kxsrch32/btree_format.h"
#include "outside/kxsrch32/status.h"
#include "platform/win32/mapped_file.h"

namespace kxsrch32 {

enum class Match { kExact, kPrefix };

class BTreeIndex {
 public:
  // Opens the index at the Shift-JIS Windows-style path `ansiPath`. kOk with *index set;
  // kNoIndexFile for an empty path or a file that cannot be opened; kNotAnIndex when its
  // header is not one of a well-formed index of the file's size.
  static Status Open(std::string_view ansiPath, std::unique_ptr<BTreeIndex>* index);

  const Header& header() const { return header_; }

  // Appends to *records the record numbers of the entries whose key equals `key` (kExact) or
  // begins with it (kPrefix), in key order (duplicates by record number), at most `maxHits`.
  // kOk, or kCorruptPage when a page met is damaged (*records then holds what came before).
  Status Search(std::string_view key, Match match, uint32_t maxHits,
                std::vector<int32_t>* records) const;

 private:
  BTreeIndex(win32::MappedFile file, const Header& header)
      : file_(std::move(file)), header_(header) {}
  // The leaf at which a walk along the chain of leaves meets the first key >= `key` first;
  // false when an interior page on the way is damaged.
  bool Descend(std::string_view key, uint32_t* leaf) const;

  win32::MappedFile file_;
  Header header_;
};

}  // namespace kxsrch32
