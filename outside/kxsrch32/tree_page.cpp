// Checks and reads of tree pages: every offset and length is checked once, when the page is
// loaded, so that the accessors can trust them.
#include "outside/kxsrch32/tree_page.h"

namespace kxsrch32 {

bool TreePage::Load(const unsigned char* file, const Header& header, uint32_t number, uint8_t kind,
                    uint32_t level) {
  count_ = 0;
  if (number == 0 || number >= header.pageCount) return false;
  const unsigned char* page = file + static_cast<size_t>(number) * header.pageSize;
  uint16_t count = Load16(page + 2);
  size_t slotsEnd = kPageHeaderSize + kSlotSize * count;
  if (page[0] != kind || page[1] != level || count == 0 || slotsEnd > header.pageSize) {
    return false;
  }
  page_ = page;
  for (size_t i = 0; i < count; ++i) {
    size_t offset = EntryOffset(i);
    if (offset < slotsEnd || offset + kEntryOverhead > header.pageSize) return false;
    size_t keyLength = Load16(page + offset);
    if (keyLength > header.maxKeyLength || offset + kEntryOverhead + keyLength > header.pageSize) {
      return false;
    }
    if (i > 0 && Key(i) < Key(i - 1)) return false;
  }
  count_ = count;
  return true;
}

std::string_view TreePage::Key(size_t i) const {
  const unsigned char* entry = page_ + EntryOffset(i);
  return std::string_view(reinterpret_cast<const char*>(entry + 2), Load16(entry));
}

uint32_t TreePage::Value(size_t i) const {
  const unsigned char* entry = page_ + EntryOffset(i);
  return Load32(entry + 2 + Load16(entry));
}

size_t TreePage::LowerBound(std::string_view key) const {
  size_t low = 0;
  size_t high = count_;
  while (low < high) {
    size_t middle = low + (high - low) / 2;
    if (Key(middle) < key) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low;
}

}  // namespace kxsrch32
