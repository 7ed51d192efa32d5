// The layout of a KXSRCH32 index file, shared by its writer and its reader, and the checks of
// its header. Stateless and thread-safe.
//
// The file is a B+tree of fixed-size pages: page p occupies bytes [p*P, (p+1)*P) for the page
// size P, and the file is exactly `page count` pages long. Integers are little-endian.
//
// Page 0, the header (bytes past 108 are zero):
//     0   8  magic "KXSRCH32"
//     8   4  version, 1
//    12   4  page size P, a power of two from 256 to 65536
//    16   4  page count N, the header page included
//    20   4  root page (0 in an empty tree)
//    24   4  key count: entries, each duplicate counted, at most 2^31-1
//    28   4  height H: 0 for an empty tree, 1 when the root is a leaf, at most 16
//    32   4  maximum key length: the longest key in the file, at most MaxKeyLength(P)
//    36   4  first leaf page (0 in an empty tree)
//    40  64  level pages[16]: the number of pages on each level, level 0 the leaves and level
//            H-1 the root (1 page); 0 above H-1. Their sum is N-1.
//   104   4  CRC-32 (IEEE, reflected, as zlib's crc32) of bytes 0-103
//
// Every other page is a tree page. Level 0 holds the leaves, level H-1 the root; the writer
// numbers the leaves 1, 2, ... in key order, then each level above in turn, the root last.
//     0   1  kind: 1 leaf, 2 interior
//     1   1  level
//     2   2  entry count n, at least 1
//     4   4  leaf: the next leaf page in key order, 0 after the last leaf;
//            interior: the leftmost child page c0
//     8  2n  slots: the offset of each entry within the page, in key order
//   then     the entries: 2-byte key length k, k key bytes, 4 bytes of value. A leaf entry's
//            value is its (signed) record number; interior entry i (1..n) holds separator s_i
//            and child page c_i.
// Keys compare as unsigned bytes, a prefix before its extensions. Leaf entries are sorted by
// key, then by record number, and run on through the chain of leaves. In an interior page
// every key under c_(i-1) <= s_i <= every key under c_i; s_i is the shortest prefix of the
// first key under c_i that is greater than the last key under c_(i-1), or that whole first key
// when the two are equal (a run of duplicates across pages). The writer fills the entries in
// from the end of the page backwards; a reader requires only that every entry lies between
// the slots and the end of its page.
//
// A key holds no NUL byte and is at most MaxKeyLength(P) bytes long, so that every page holds
// at least four entries; the writer refuses longer keys (there are no overflow pages).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kxsrch32 {

inline constexpr char kMagic[8] = {'K', 'X', 'S', 'R', 'C', 'H', '3', '2'};
inline constexpr uint32_t kVersion = 1;
inline constexpr uint32_t kMinPageSize = 256;
inline constexpr uint32_t kMaxPageSize = 65536;
inline constexpr uint32_t kMaxHeight = 16;
inline constexpr uint32_t kMaxKeyBytes = 1024;
inline constexpr uint32_t kMaxKeyCount = 0x7FFFFFFF;

inline constexpr size_t kHeaderChecksumOffset = 104;
inline constexpr size_t kHeaderSize = 108;

inline constexpr uint8_t kLeafKind = 1;
inline constexpr uint8_t kInteriorKind = 2;
inline constexpr size_t kPageHeaderSize = 8;
inline constexpr size_t kSlotSize = 2;
// Key length and value of one entry, besides its key bytes.
inline constexpr size_t kEntryOverhead = 2 + 4;

struct Header {
  uint32_t pageSize = 0;
  uint32_t pageCount = 0;
  uint32_t rootPage = 0;
  uint32_t keyCount = 0;
  uint32_t height = 0;
  uint32_t maxKeyLength = 0;
  uint32_t firstLeaf = 0;
  uint32_t levelPages[kMaxHeight] = {};
};

constexpr bool IsValidPageSize(uint32_t pageSize) {
  return pageSize >= kMinPageSize && pageSize <= kMaxPageSize && (pageSize & (pageSize - 1)) == 0;
}

// The longest key a tree of `pageSize` pages holds: four such entries with their slots fill at
// most one page, and never more than kMaxKeyBytes.
constexpr uint32_t MaxKeyLength(uint32_t pageSize) {
  uint32_t fits =
      static_cast<uint32_t>((pageSize - kPageHeaderSize) / 4 - kSlotSize - kEntryOverhead);
  return fits < kMaxKeyBytes ? fits : kMaxKeyBytes;
}

// The bytes a leaf or interior entry of `keyLength` key bytes takes, its slot included.
constexpr size_t EntrySize(size_t keyLength) {
  return kSlotSize + kEntryOverhead + keyLength;
}

uint32_t Crc32(const unsigned char* data, size_t size);

inline uint16_t Load16(const unsigned char* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t Load32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline void Store16(unsigned char* p, uint16_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}
inline void Store32(unsigned char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// Writes `header` with magic, version and checksum into the first kHeaderSize bytes of `page`.
void EncodeHeader(const Header& header, unsigned char* page);

// Decodes and checks the header of a file of `fileSize` bytes starting at `file`. False when
// the file is no index of this layout: too short, wrong magic, version or checksum, or fields
// that contradict each other or the file's size.
bool DecodeHeader(const unsigned char* file, size_t fileSize, Header* header);

}  // namespace kxsrch32
