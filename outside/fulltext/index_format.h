// The layout of a full-text index file (".fti"), shared by its writer and its reader, and the
// little-endian loads the reader uses on mapped bytes. Thread-safe (constants and pure
// functions).
//
// All integers are little-endian. A file is
//   header        64 bytes at offset 0
//   section table sectionCount entries of {u64 offset, u64 size} at offset 64
//   sections      each starting at a multiple of 8, after the table, inside the file, in the
//                 order of the table; the bytes between them are zero
//   trailer       u32 CRC-32C (crc32c.h) of every byte of the file before it
// Header:
//   [0, 8)   magic "FTINDEX" followed by a zero byte
//   [8, 12)  u32 version, 1
//   [12, 16) u32 modeCount M, 1 to kMaxModes
//   [16, 20) u32 recordCount N, below 2^31
//   [20, 24) u32 sectionCount, 1 + 8 * M
//   [24, 32) u64 fileSize, the size of the whole file including the trailer
//   [32, 64) zero
// Sections: 0 holds the record numbers, N i32, strictly ascending; the records are referred to
// elsewhere by ordinal, their index 0..N-1 in it. Mode m (1..M) has the sections from
// 1 + 8 * (m - 1):
//   +0 text offsets: N + 1 u64, offsets[0] = 0, non-decreasing, even, offsets[N] = size of +1
//   +1 text: record o's text is bytes [offsets[o], offsets[o + 1]): its segments of mode m
//      joined by the separator 00 00 (which no character contains); characters as full_width.h
//   +2, +4, +6 gram tables of the grams of length 1, 2 and 3 characters
//   +3, +5, +7 the posting lists those tables point into
// A gram is a run of adjacent characters inside one segment; its key is the characters' codes
// in order, most significant first: c (u32) for one, c1 << 16 | c2 (u32) for two,
// c1 << 32 | c2 << 16 | c3 (u64) for three characters. A gram table of K grams holds their K
// keys strictly ascending, then K + 1 u32 offsets into its postings section, strictly
// ascending from 0 to the section's size; gram i's posting list is [offsets[i], offsets[i + 1]).
// A posting list holds the ascending ordinals of the records in which the gram occurs:
//   varint h: count = h >> 1 (at least 1), kind = h & 1 (varint: 7 bits a byte, low first,
//   high bit set on all but the last byte, at most 5 bytes)
//   kind 1, bitmap: ceil(N / 8) bytes; ordinal o is present when bit (o & 7) of byte o >> 3 is
//     set; exactly `count` bits are set
//   kind 0, deltas: the postings form blocks of kBlockSize (the last may be shorter). When there
//     are B > 1 blocks, B - 1 skip entries {u32 last ordinal of block b, u32 offset of block
//     b + 1 from the start of the deltas} follow the header, b = 0..B-2. Then one varint per
//     posting: the first is ordinal + 1, each further one the difference from the previous
//     ordinal (so every delta is at least 1); nothing follows the last.
// The writer chooses the bitmap when it is no larger than the deltas.
#pragma once

#include <cstdint>
#include <cstring>

namespace fulltext::format {

constexpr char kMagic[8] = {'F', 'T', 'I', 'N', 'D', 'E', 'X', '\0'};
constexpr uint32_t kVersion = 1;
constexpr uint32_t kMaxModes = 64;
constexpr uint32_t kHeaderSize = 64;
constexpr uint32_t kSectionEntrySize = 16;
constexpr uint32_t kTrailerSize = 4;
constexpr uint32_t kSectionsPerMode = 8;
constexpr uint32_t kMaxGramLength = 3;
constexpr uint32_t kBlockSize = 128;
constexpr uint32_t kSkipEntrySize = 8;

// Header field offsets.
constexpr size_t kVersionAt = 8;
constexpr size_t kModeCountAt = 12;
constexpr size_t kRecordCountAt = 16;
constexpr size_t kSectionCountAt = 20;
constexpr size_t kFileSizeAt = 24;

constexpr uint32_t SectionCount(uint32_t modeCount) {
  return 1 + kSectionsPerMode * modeCount;
}
constexpr uint32_t TextOffsetsSection(uint32_t mode) {
  return 1 + kSectionsPerMode * (mode - 1);
}
constexpr uint32_t TextSection(uint32_t mode) {
  return TextOffsetsSection(mode) + 1;
}
// The table of grams of `length` characters (1..3); its postings follow it.
constexpr uint32_t GramTableSection(uint32_t mode, uint32_t length) {
  return TextOffsetsSection(mode) + 2 * length;
}
constexpr uint32_t KeyWidth(uint32_t gramLength) {
  return gramLength == 3 ? 8 : 4;
}
constexpr uint64_t BitmapBytes(uint32_t recordCount) {
  return (uint64_t{recordCount} + 7) / 8;
}

inline uint32_t LoadU32(const unsigned char* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
inline uint64_t LoadU64(const unsigned char* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "index files and pools are read and written with the host's byte order");

}  // namespace fulltext::format
