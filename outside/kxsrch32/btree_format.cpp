// The header of a KXSRCH32 index file: encoding, decoding and its consistency checks.
// Stateless and thread-safe.
#include "outside/kxsrch32/btree_format.h"

#include <array>
#include <cstring>

namespace kxsrch32 {
namespace {

constexpr std::array<uint32_t, 256> MakeCrcTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[i] = c;
  }
  return table;
}

constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();

constexpr size_t kLevelPagesOffset = 40;

// True when the tree fields of `h` describe a tree that a file of `h.pageCount` pages can hold.
bool TreeFieldsAgree(const Header& h) {
  if (h.keyCount == 0) {
    bool levelsEmpty = true;
    for (uint32_t pages : h.levelPages) levelsEmpty = levelsEmpty && pages == 0;
    return h.height == 0 && h.rootPage == 0 && h.firstLeaf == 0 && h.pageCount == 1 &&
           h.maxKeyLength == 0 && levelsEmpty;
  }
  if (h.keyCount > kMaxKeyCount || h.height < 1 || h.height > kMaxHeight) return false;
  if (h.rootPage < 1 || h.rootPage >= h.pageCount) return false;
  if (h.firstLeaf < 1 || h.firstLeaf >= h.pageCount) return false;
  if (h.maxKeyLength > MaxKeyLength(h.pageSize)) return false;
  if (h.levelPages[h.height - 1] != 1) return false;
  uint64_t treePages = 0;
  for (uint32_t level = 0; level < kMaxHeight; ++level) {
    uint32_t pages = h.levelPages[level];
    if ((level < h.height) != (pages != 0)) return false;
    treePages += pages;
  }
  // Every leaf holds at least one key.
  return treePages + 1 == h.pageCount && h.levelPages[0] <= h.keyCount;
}

}  // namespace

uint32_t Crc32(const unsigned char* data, size_t size) {
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) c = kCrcTable[(c ^ data[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

void EncodeHeader(const Header& header, unsigned char* page) {
  std::memset(page, 0, kHeaderSize);
  std::memcpy(page, kMagic, sizeof kMagic);
  Store32(page + 8, kVersion);
  Store32(page + 12, header.pageSize);
  Store32(page + 16, header.pageCount);
  Store32(page + 20, header.rootPage);
  Store32(page + 24, header.keyCount);
  Store32(page + 28, header.height);
  Store32(page + 32, header.maxKeyLength);
  Store32(page + 36, header.firstLeaf);
  for (uint32_t level = 0; level < kMaxHeight; ++level) {
    Store32(page + kLevelPagesOffset + 4 * level, header.levelPages[level]);
  }
  Store32(page + kHeaderChecksumOffset, Crc32(page, kHeaderChecksumOffset));
}

bool DecodeHeader(const unsigned char* file, size_t fileSize, Header* header) {
  if (file == nullptr || fileSize < kMinPageSize) return false;
  if (std::memcmp(file, kMagic, sizeof kMagic) != 0 || Load32(file + 8) != kVersion) {
    return false;
  }
  if (Load32(file + kHeaderChecksumOffset) != Crc32(file, kHeaderChecksumOffset)) return false;
  Header h;
  h.pageSize = Load32(file + 12);
  h.pageCount = Load32(file + 16);
  h.rootPage = Load32(file + 20);
  h.keyCount = Load32(file + 24);
  h.height = Load32(file + 28);
  h.maxKeyLength = Load32(file + 32);
  h.firstLeaf = Load32(file + 36);
  for (uint32_t level = 0; level < kMaxHeight; ++level) {
    h.levelPages[level] = Load32(file + kLevelPagesOffset + 4 * level);
  }
  if (!IsValidPageSize(h.pageSize) || h.pageCount == 0) return false;
  if (static_cast<uint64_t>(h.pageCount) * h.pageSize != fileSize) return false;
  if (!TreeFieldsAgree(h)) return false;
  *header = h;
  return true;
}

}  // namespace kxsrch32
