// The content scrambling of Kxcom: an XOR with a keystream drawn from the key. It hides text
// from casual reading of the data files; it is not encryption and protects nothing from anyone
// who has the library. The keystream: a 64-bit FNV-1a hash of the key's bytes seeds SplitMix64,
// whose successive outputs, each taken as 8 bytes least significant first, are XORed into the
// data from its first byte. Thread-safe; no state.
#include <bit>
#include <cstdint>
#include <cstring>

#include "outside/kxcom/kxcom_core.h"

namespace kxcom {
namespace {

static_assert(std::endian::native == std::endian::little,
              "the keystream is applied a machine word at a time, least significant byte first");

uint64_t HashKey(std::string_view key) {
  uint64_t hash = 0xCBF29CE484222325ull;
  for (char c : key) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001B3ull;
  }
  return hash;
}

uint64_t SplitMix64(uint64_t& state) {
  uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

}  // namespace

void Scramble(const unsigned char* source, size_t count, std::string_view key,
              unsigned char* output) {
  uint64_t state = HashKey(key);
  size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    uint64_t word;
    std::memcpy(&word, source + i, 8);
    word ^= SplitMix64(state);
    std::memcpy(output + i, &word, 8);
  }
  if (i == count) return;
  uint64_t last = SplitMix64(state);
  for (; i < count; ++i, last >>= 8) output[i] = source[i] ^ static_cast<unsigned char>(last);
}

}  // namespace kxcom
