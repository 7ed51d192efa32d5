// A checked view of one tree page inside a mapped index file (layout in btree_format.h).
// Once Load has accepted a page, every entry it gives lies inside that page. Not thread-safe
// per object; the mapped bytes are only read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "outside/kxsrch32/btree_format.h"

namespace kxsrch32 {

class TreePage {
 public:
  // Points the view at page `number` of `file`, which `header` describes and whose size it
  // was checked against. False when the page number is out of range or the page is not of
  // `kind` and `level`, has no entries, has a slot or entry reaching past the page, a key
  // longer than the header's maximum or keys out of order; the view is then unusable.
  bool Load(const unsigned char* file, const Header& header, uint32_t number, uint8_t kind,
            uint32_t level);

  uint16_t count() const { return count_; }
  // Leaf: the next leaf page (0 after the last); interior: the leftmost child page.
  uint32_t link() const { return Load32(page_ + 4); }
  // The key and value of entry `i` < count().
  std::string_view Key(size_t i) const;
  uint32_t Value(size_t i) const;
  // The number of entries whose key is less than `key`.
  size_t LowerBound(std::string_view key) const;

 private:
  size_t EntryOffset(size_t i) const { return Load16(page_ + kPageHeaderSize + kSlotSize * i); }
  const unsigned char* page_ = nullptr;
  uint16_t count_ = 0;
};

}  // namespace kxsrch32
