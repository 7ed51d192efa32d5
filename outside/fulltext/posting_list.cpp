// Encoding and bounds-checked decoding of posting lists.
#include "outside/fulltext/posting_list.h"

#include <bit>
#include <cstring>

#include "outside/bit_positions.h"
#include "outside/fulltext/index_format.h"
#include "outside/fulltext/varint.h"

namespace fulltext {
namespace {

using format::kBlockSize;
using format::kSkipEntrySize;

uint64_t DeltaBytes(const uint32_t* ordinals, size_t count) {
  uint64_t size = 0;
  int64_t previous = -1;
  for (size_t i = 0; i < count; ++i) {
    size += VarintSize(static_cast<uint32_t>(ordinals[i] - previous));
    previous = ordinals[i];
  }
  return size;
}

uint32_t BlocksOf(uint32_t count) {
  return (count + kBlockSize - 1) / kBlockSize;
}

void AppendBitmap(const uint32_t* ordinals, size_t count, uint32_t recordCount, std::string* out) {
  size_t start = out->size();
  out->append(format::BitmapBytes(recordCount), '\0');
  for (size_t i = 0; i < count; ++i) {
    (*out)[start + (ordinals[i] >> 3)] |= static_cast<char>(1u << (ordinals[i] & 7));
  }
}

void AppendDeltas(const uint32_t* ordinals, size_t count, std::string* out) {
  uint32_t blocks = BlocksOf(static_cast<uint32_t>(count));
  size_t skipStart = out->size();
  out->append(size_t{blocks - 1} * kSkipEntrySize, '\0');
  size_t deltaStart = out->size();
  int64_t previous = -1;
  for (size_t i = 0; i < count; ++i) {
    if (i > 0 && i % kBlockSize == 0) {
      uint32_t entry[2] = {static_cast<uint32_t>(previous),
                           static_cast<uint32_t>(out->size() - deltaStart)};
      std::memcpy(out->data() + skipStart + (i / kBlockSize - 1) * kSkipEntrySize, entry, 8);
    }
    AppendVarint(static_cast<uint32_t>(ordinals[i] - previous), out);
    previous = ordinals[i];
  }
}

}  // namespace

void AppendPostingList(const uint32_t* ordinals, size_t count, uint32_t recordCount,
                       std::string* out) {
  uint64_t deltaBytes =
      DeltaBytes(ordinals, count) + uint64_t{BlocksOf(static_cast<uint32_t>(count)) - 1} * 8;
  bool bitmap = format::BitmapBytes(recordCount) <= deltaBytes;
  AppendVarint(static_cast<uint32_t>(count << 1 | (bitmap ? 1 : 0)), out);
  if (bitmap) {
    AppendBitmap(ordinals, count, recordCount, out);
  } else {
    AppendDeltas(ordinals, count, out);
  }
}

bool PostingList::Open(const unsigned char* begin, const unsigned char* end, uint32_t recordCount) {
  uint32_t header;
  const unsigned char* p = begin;
  if (!ReadVarint(&p, end, &header)) return false;
  count_ = header >> 1;
  bitmap_ = (header & 1) != 0;
  recordCount_ = recordCount;
  body_ = p;
  end_ = end;
  if (count_ == 0 || count_ > recordCount) return false;
  if (bitmap_) return static_cast<uint64_t>(end - p) == format::BitmapBytes(recordCount);
  uint64_t skipBytes = uint64_t{BlockCount() - 1} * kSkipEntrySize;
  // Every posting takes at least one byte.
  if (static_cast<uint64_t>(end - p) < skipBytes + count_) return false;
  deltas_ = p + skipBytes;
  return true;
}

uint32_t PostingList::BlockCount() const {
  return BlocksOf(count_);
}

uint32_t PostingList::SkipLastOrdinal(uint32_t block) const {
  return format::LoadU32(body_ + size_t{block} * kSkipEntrySize);
}

uint32_t PostingList::SkipOffset(uint32_t block) const {
  return format::LoadU32(body_ + size_t{block} * kSkipEntrySize + 4);
}

bool PostingList::Decode(Ordinals* out) const {
  return bitmap_ ? DecodeBitmap(out) : DecodeDeltas(out);
}

bool PostingList::DecodeBitmap(Ordinals* out) const {
  size_t start = out->size();
  // Room for the eight positions a byte stores at once past the last one.
  out->resize(start + count_ + 8);
  uint32_t* sink = out->data() + start;
  uint32_t found = 0;
  size_t bytes = static_cast<size_t>(end_ - body_);
  for (size_t at = 0; at < bytes; at += 8) {
    uint64_t word = 0;
    std::memcpy(&word, body_ + at, bytes - at < 8 ? bytes - at : 8);
    if (word == 0) continue;
    const uint64_t counts = bit_positions::ByteCounts(word);
    const uint32_t bits = bit_positions::TotalOf(counts);
    if (bits > count_ - found) return false;
    const uint32_t base = static_cast<uint32_t>(at * 8);
    if (bits > 8) {
      for (uint32_t byte = 0; byte < 8; ++byte) {
        bit_positions::StoreBytePositions(static_cast<uint32_t>(word >> 8 * byte & 0xFF),
                                          base + 8 * byte, sink + found);
        found += bit_positions::CountOfByte(counts, byte);
      }
      continue;
    }
    while (word != 0) {
      sink[found++] = base + static_cast<uint32_t>(std::countr_zero(word));
      word &= word - 1;
    }
  }
  out->resize(start + found);
  if (found != count_) return false;
  return sink[found - 1] < recordCount_;
}

bool PostingList::DecodeDeltas(Ordinals* out) const {
  size_t start = out->size();
  out->resize(start + count_);
  uint32_t* sink = out->data() + start;
  const unsigned char* p = deltas_;
  uint64_t ordinal = UINT64_MAX;  // one before 0: the first delta is ordinal + 1
  for (uint32_t i = 0; i < count_; ++i) {
    if (i % kBlockSize == 0 && i > 0) {
      uint32_t block = i / kBlockSize;
      if (SkipLastOrdinal(block - 1) != ordinal ||
          SkipOffset(block - 1) != static_cast<uint64_t>(p - deltas_)) {
        return false;
      }
    }
    uint32_t delta;
    if (!ReadVarint(&p, end_, &delta) || delta == 0) return false;
    ordinal += delta;
    if (ordinal >= recordCount_) return false;
    sink[i] = static_cast<uint32_t>(ordinal);
  }
  return p == end_;
}

bool PostingList::Filter(Ordinals* candidates) const {
  if (!bitmap_) return FilterDeltas(candidates);
  size_t kept = 0;
  for (uint32_t c : *candidates) {
    if (c >= recordCount_) return false;
    if ((body_[c >> 3] >> (c & 7)) & 1) (*candidates)[kept++] = c;
  }
  candidates->resize(kept);
  return true;
}

// Walks the deltas once, jumping over the blocks that end before the next candidate.
bool PostingList::FilterDeltas(Ordinals* candidates) const {
  uint32_t blocks = BlockCount();
  uint32_t block = 0;  // the block the cursor is in
  uint32_t index = 0;  // postings read
  uint64_t ordinal = UINT64_MAX;
  const unsigned char* p = deltas_;
  size_t kept = 0;
  for (uint32_t c : *candidates) {
    if (index > 0 && ordinal >= c) {
      if (ordinal == c) (*candidates)[kept++] = c;
      continue;
    }
    // The first block whose last ordinal reaches c; the last block has no skip entry.
    uint32_t low = block, high = blocks - 1;
    while (low < high) {
      uint32_t middle = low + (high - low) / 2;
      if (SkipLastOrdinal(middle) < c) {
        low = middle + 1;
      } else {
        high = middle;
      }
    }
    if (low > block) {
      block = low;
      index = block * kBlockSize;
      ordinal = SkipLastOrdinal(block - 1);
      uint64_t offset = SkipOffset(block - 1);
      if (offset > static_cast<uint64_t>(end_ - deltas_)) return false;
      p = deltas_ + offset;
    }
    while (index < count_ && (index == 0 || ordinal < c)) {
      uint32_t delta;
      if (!ReadVarint(&p, end_, &delta) || delta == 0) return false;
      ordinal += delta;
      ++index;
      if (index % kBlockSize == 0) block = index / kBlockSize;
    }
    if (index == 0 || ordinal < c) break;  // the list ends before c
    if (ordinal == c) (*candidates)[kept++] = c;
  }
  candidates->resize(kept);
  return true;
}

}  // namespace fulltext
