// Reading out the positions of the set bits of 64-bit bitmap words a byte at a time, for the
// outside libraries that keep or build bitmaps (the full-text engine's dense posting lists,
// Joinset's union): header only, compiled into each library, so that no library depends on
// another. Pure functions and a constant table; thread-safe.
#pragma once

#include <cstdint>
#include <cstring>

namespace bit_positions {

constexpr uint64_t kEachByte = 0x0101010101010101;

// The number of set bits of each byte of `x`, in that byte (the processor's population count
// is not in the baseline instruction set, and the library call for it costs more than this).
constexpr uint64_t ByteCounts(uint64_t x) {
  x -= (x >> 1) & 0x5555555555555555;
  x = (x & 0x3333333333333333) + ((x >> 2) & 0x3333333333333333);
  return (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0F;
}

// The number of set bits of a word whose ByteCounts are `counts`.
constexpr uint32_t TotalOf(uint64_t counts) {
  return static_cast<uint32_t>(counts * kEachByte >> 56);
}

// The number of set bits of byte `byte` (0 to 7) of a word whose ByteCounts are `counts`.
constexpr uint32_t CountOfByte(uint64_t counts, uint32_t byte) {
  return static_cast<uint32_t>(counts >> 8 * byte & 0xFF);
}

// The positions of the set bits of each byte value, ascending, the rest 0.
struct BytePositions {
  alignas(32) uint32_t positions[256][8];
  constexpr BytePositions() : positions{} {
    for (uint32_t b = 0; b < 256; ++b) {
      uint32_t lane = 0;
      for (uint32_t bit = 0; bit < 8; ++bit) {
        if ((b >> bit) & 1) positions[b][lane++] = bit;
      }
    }
  }
};
inline constexpr BytePositions kBytePositions;

// Stores base + the position of each set bit of `byte` (0 to 255) as eight 32-bit values at
// `out`, all at once: out needs room for eight, of which those past the byte's bits mean
// nothing. Unsigned arithmetic, so a value stored for nothing may wrap without harm.
inline void StoreBytePositions(uint32_t byte, uint32_t base, void* out) {
  using Lanes = uint32_t __attribute__((vector_size(32)));
  Lanes lanes;
  std::memcpy(&lanes, kBytePositions.positions[byte], sizeof lanes);
  lanes += base;
  std::memcpy(out, &lanes, sizeof lanes);
}

}  // namespace bit_positions
