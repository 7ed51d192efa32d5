// A small deterministic pseudo-random generator (xoshiro256** seeded through splitmix64) with
// the integer draws the synthetic generator needs. Its output depends on nothing but the seed,
// unlike the distributions of the standard library. Not thread-safe per object.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace mkdataset {

class Prng {
 public:
  explicit Prng(uint64_t seed) {
    for (uint64_t& word : state_) {
      seed += 0x9E3779B97F4A7C15ull;
      uint64_t z = seed;
      z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
      z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
      word = z ^ (z >> 31);
    }
  }

  uint64_t Next() {
    uint64_t result = Rotate(state_[1] * 5, 7) * 9;
    uint64_t t = state_[1] << 17;
    state_[2] ^= state_[0];
    state_[3] ^= state_[1];
    state_[1] ^= state_[2];
    state_[0] ^= state_[3];
    state_[2] ^= t;
    state_[3] = Rotate(state_[3], 45);
    return result;
  }

  // A number in [0, n), n > 0 (the bias of the multiply-shift is below 2^-40 for our n).
  size_t Below(size_t n) {
    return static_cast<size_t>((static_cast<unsigned __int128>(Next()) * n) >> 64);
  }
  // True with probability percent / 100.
  bool Percent(unsigned percent) { return Below(100) < percent; }
  // A number in [low, high].
  size_t Between(size_t low, size_t high) { return low + Below(high - low + 1); }

 private:
  static uint64_t Rotate(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
  uint64_t state_[4];
};

// Draws ranks 0..n-1 with probability proportional to 1 / (rank + 1), in integers only.
class ZipfTable {
 public:
  explicit ZipfTable(size_t n) : cumulative_(n) {
    uint64_t total = 0;
    for (size_t rank = 0; rank < n; ++rank) {
      total += (uint64_t{1} << 32) / (rank + 1);
      cumulative_[rank] = total;
    }
  }

  size_t Draw(Prng& prng) const {
    uint64_t point = prng.Below(cumulative_.back());
    size_t low = 0, high = cumulative_.size() - 1;
    while (low < high) {  // the first rank whose cumulative weight exceeds the point
      size_t middle = (low + high) / 2;
      if (cumulative_[middle] > point) {
        high = middle;
      } else {
        low = middle + 1;
      }
    }
    return low;
  }

 private:
  std::vector<uint64_t> cumulative_;
};

}  // namespace mkdataset
