// The varints of index files: unsigned 32-bit values in 7-bit groups, low group first, the high
// bit set on every byte but the last, at most 5 bytes. Thread-safe (pure functions).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fulltext {

constexpr size_t VarintSize(uint32_t value) {
  size_t size = 1;
  while (value >= 0x80) {
    value >>= 7;
    ++size;
  }
  return size;
}

inline void AppendVarint(uint32_t value, std::string* out) {
  while (value >= 0x80) {
    out->push_back(static_cast<char>(value | 0x80));
    value >>= 7;
  }
  out->push_back(static_cast<char>(value));
}

// Reads one varint at *p, which it advances. Returns false when the varint runs past `end` or
// does not fit in 32 bits.
inline bool ReadVarint(const unsigned char** p, const unsigned char* end, uint32_t* value) {
  const unsigned char* at = *p;
  if (at < end && *at < 0x80) {
    *value = *at;
    *p = at + 1;
    return true;
  }
  uint64_t result = 0;
  for (int shift = 0; shift < 35; shift += 7) {
    if (at == end) return false;
    unsigned char b = *at++;
    result |= uint64_t{b & 0x7Fu} << shift;
    if (b < 0x80) {
      if (result > UINT32_MAX) return false;
      *value = static_cast<uint32_t>(result);
      *p = at;
      return true;
    }
  }
  return false;
}

}  // namespace fulltext
