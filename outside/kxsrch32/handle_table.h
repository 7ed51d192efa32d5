// The process-wide table of open indexes behind the handle numbers that kxbtopen gives out:
// the records of the exports hold 32-bit numbers, not pointers. Handle numbers start at 1 and
// are not given out again while the counter has not wrapped, so a stale handle finds nothing.
// Thread-safe: one mutex guards the table; a search keeps its index alive while it runs even
// if the handle is closed meanwhile.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "outside/kxsrch32/btree_reader.h"

namespace kxsrch32 {

class HandleTable {
 public:
  static constexpr size_t kMaxOpen = 65536;

  static HandleTable& Instance();

  // The new handle (>= 1) of `index`, or 0 when kMaxOpen indexes are open.
  int32_t Insert(std::shared_ptr<const BTreeIndex> index);
  // The index of `handle`, or null when it names none.
  std::shared_ptr<const BTreeIndex> Find(int32_t handle) const;
  // Releases `handle`; false when it names no open index.
  bool Remove(int32_t handle);

 private:
  mutable std::mutex mutex_;
  std::unordered_map<int32_t, std::shared_ptr<const BTreeIndex>> open_;
  int32_t next_ = 1;
};

}  // namespace kxsrch32
