// The content scrambling of Kxcom: an XOR with a keystream drawn from the key. It hides text
// from casual reading of the data files; it is not encryption and protects nothing from anyone
// who has the library. The keystream: a 64-bit FNV-1a hash of the key's bytes seeds SplitMix64,
// whose successive outputs, each taken as 8 bytes least significant first, are XORed into the
// data from its first byte. Where the processor has AVX2, outputs are made four at a time.
// Since every call starts the keystream afresh, the keystream of the last key is kept, as far
// as the longest data scrambled with it (at most 4 MB), and long data is XORed with it instead
// of drawing it again. Thread-safe: the kept keystream is shared under a lock and never
// changed once made.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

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

constexpr uint64_t kGamma = 0x9E3779B97F4A7C15ull;
constexpr uint64_t kMix1 = 0xBF58476D1CE4E5B9ull;
constexpr uint64_t kMix2 = 0x94D049BB133111EBull;

uint64_t SplitMix64(uint64_t& state) {
  uint64_t z = (state += kGamma);
  z = (z ^ (z >> 30)) * kMix1;
  z = (z ^ (z >> 27)) * kMix2;
  return z ^ (z >> 31);
}

#if defined(__x86_64__)

#define KXCOM_AVX2 __attribute__((target("avx2")))

// The low 64 bits of each lane times `factor`, from 32-bit products.
KXCOM_AVX2 inline __m256i Times(__m256i x, uint64_t factor) {
  const __m256i low = _mm256_set1_epi64x(static_cast<int64_t>(factor & 0xFFFFFFFF));
  const __m256i high = _mm256_set1_epi64x(static_cast<int64_t>(factor >> 32));
  const __m256i cross =
      _mm256_add_epi64(_mm256_mul_epu32(_mm256_srli_epi64(x, 32), low), _mm256_mul_epu32(x, high));
  return _mm256_add_epi64(_mm256_mul_epu32(x, low), _mm256_slli_epi64(cross, 32));
}

KXCOM_AVX2 inline __m256i Mix(__m256i z) {
  z = Times(_mm256_xor_si256(z, _mm256_srli_epi64(z, 30)), kMix1);
  z = Times(_mm256_xor_si256(z, _mm256_srli_epi64(z, 27)), kMix2);
  return _mm256_xor_si256(z, _mm256_srli_epi64(z, 31));
}

// The whole 32-byte groups of the data, by outputs of SplitMix64 in four lanes, two sets of
// them a step while 64 bytes remain; returns how many bytes it did and leaves `state` where
// the scalar steps go on.
KXCOM_AVX2 size_t ScrambleAvx2(const unsigned char* source, size_t count, uint64_t& state,
                               unsigned char* output) {
  __m256i states = _mm256_add_epi64(
      _mm256_set1_epi64x(static_cast<int64_t>(state)),
      _mm256_set_epi64x(static_cast<int64_t>(4 * kGamma), static_cast<int64_t>(3 * kGamma),
                        static_cast<int64_t>(2 * kGamma), static_cast<int64_t>(kGamma)));
  const __m256i step = _mm256_set1_epi64x(static_cast<int64_t>(4 * kGamma));
  size_t i = 0;
  for (; i + 64 <= count; i += 64) {
    const __m256i later = _mm256_add_epi64(states, step);
    const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + i));
    const __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + i + 32));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(output + i),
                        _mm256_xor_si256(first, Mix(states)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(output + i + 32),
                        _mm256_xor_si256(second, Mix(later)));
    states = _mm256_add_epi64(later, step);
  }
  for (; i + 32 <= count; i += 32) {
    const __m256i data = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + i));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(output + i),
                        _mm256_xor_si256(data, Mix(states)));
    states = _mm256_add_epi64(states, step);
  }
  state += (i / 8) * kGamma;
  return i;
}

// dst = a XOR b, 64 bytes at a time, for `count` a multiple of 64.
KXCOM_AVX2 void XorAvx2(const unsigned char* a, const unsigned char* b, size_t count,
                        unsigned char* dst) {
  for (size_t i = 0; i < count; i += 64) {
    const __m256i a0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i));
    const __m256i a1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i + 32));
    const __m256i b0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i));
    const __m256i b1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i + 32));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), _mm256_xor_si256(a0, b0));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i + 32), _mm256_xor_si256(a1, b1));
  }
}

#endif  // __x86_64__

// XORs `count` bytes with the keystream from `state` on (the state before the output for the
// first byte), drawing it as it goes.
void ScrambleFrom(const unsigned char* source, size_t count, uint64_t state,
                  unsigned char* output) {
  size_t i = 0;
#if defined(__x86_64__)
  if (HasAvx2()) i = ScrambleAvx2(source, count, state, output);
#endif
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

// The first bytes of the keystream of one key, named by the seed that the key hashes to (the
// key itself is not kept); `size` a multiple of kKeptStep.
struct KeptKeystream {
  uint64_t seed = 0;
  size_t size = 0;
  std::unique_ptr<unsigned char[]> bytes;
};

constexpr size_t kFewestKeptBytes = 512;  // shorter data is scrambled as the stream is drawn
constexpr size_t kKeptStep = 64 * 1024;
constexpr size_t kMostKeptBytes = 4 * 1024 * 1024;

std::mutex gKeptMutex;
std::shared_ptr<const KeptKeystream> gKept;

// The kept keystream of `seed` covering min(count, kMostKeptBytes) bytes, made and kept when
// the one kept is of another key or shorter.
std::shared_ptr<const KeptKeystream> KeystreamOf(uint64_t seed, size_t count) {
  const size_t wanted = std::min(count, kMostKeptBytes);
  {
    std::lock_guard<std::mutex> lock(gKeptMutex);
    if (gKept && gKept->seed == seed && gKept->size >= wanted) return gKept;
  }
  auto made = std::make_shared<KeptKeystream>();
  made->seed = seed;
  made->size = std::min((wanted + kKeptStep - 1) / kKeptStep * kKeptStep, kMostKeptBytes);
  made->bytes = std::make_unique<unsigned char[]>(made->size);  // zeros: XORed, the keystream
  ScrambleFrom(made->bytes.get(), made->size, seed, made->bytes.get());
  std::lock_guard<std::mutex> lock(gKeptMutex);
  if (!gKept || gKept->seed != seed || gKept->size < made->size) gKept = made;
  return made;
}

}  // namespace

bool HasAvx2() {
#if defined(__x86_64__)
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
  }();
  return has;
#else
  return false;
#endif
}

void Scramble(const unsigned char* source, size_t count, std::string_view key,
              unsigned char* output) {
  const uint64_t seed = HashKey(key);
  if (count < kFewestKeptBytes) return ScrambleFrom(source, count, seed, output);
  const std::shared_ptr<const KeptKeystream> kept = KeystreamOf(seed, count);
  // The kept bytes are a multiple of 64; what lies past them is drawn from the state there.
  const size_t covered = std::min(count, kept->size) / 64 * 64;
#if defined(__x86_64__)
  if (HasAvx2()) {
    XorAvx2(source, kept->bytes.get(), covered, output);
  } else
#endif
  {
    for (size_t i = 0; i < covered; i += 8) {
      uint64_t word, stream;
      std::memcpy(&word, source + i, 8);
      std::memcpy(&stream, kept->bytes.get() + i, 8);
      word ^= stream;
      std::memcpy(output + i, &word, 8);
    }
  }
  ScrambleFrom(source + covered, count - covered, seed + (covered / 8) * kGamma, output + covered);
}

}  // namespace kxcom
