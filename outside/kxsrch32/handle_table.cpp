// The handle table of open indexes.
#include "outside/kxsrch32/handle_table.h"

#include <utility>

namespace kxsrch32 {

HandleTable& HandleTable::Instance() {
  static HandleTable table;
  return table;
}

int32_t HandleTable::Insert(std::shared_ptr<const BTreeIndex> index) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (open_.size() >= kMaxOpen) return 0;
  while (open_.contains(next_)) next_ = next_ == INT32_MAX ? 1 : next_ + 1;
  int32_t handle = next_;
  open_.emplace(handle, std::move(index));
  next_ = next_ == INT32_MAX ? 1 : next_ + 1;
  return handle;
}

std::shared_ptr<const BTreeIndex> HandleTable::Find(int32_t handle) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = open_.find(handle);
  return found == open_.end() ? nullptr : found->second;
}

bool HandleTable::Remove(int32_t handle) {
  std::lock_guard<std::mutex> lock(mutex_);
  return open_.erase(handle) == 1;
}

}  // namespace kxsrch32
