// CRC-32C by the SSE 4.2 instruction where the processor has it (three streams at once,
// joined by tables built at compile time), by table otherwise.
#include "outside/fulltext/crc32c.h"

#include <array>
#include <cstring>

#if defined(__x86_64__)
#include <nmmintrin.h>
#endif

namespace fulltext {
namespace {

constexpr uint32_t kReflectedPolynomial = 0x82F63B78;

constexpr std::array<uint32_t, 256> MakeTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? (c >> 1) ^ kReflectedPolynomial : c >> 1;
    table[i] = c;
  }
  return table;
}

constexpr std::array<uint32_t, 256> kTable = MakeTable();

uint32_t UpdateByTable(uint32_t state, const unsigned char* p, size_t size) {
  for (size_t i = 0; i < size; ++i) state = kTable[(state ^ p[i]) & 0xFF] ^ (state >> 8);
  return state;
}

#if defined(__x86_64__)
// Appending zero bytes to a CRC register (reflected) is linear over GF(2): a 32 x 32 matrix,
// held as the images of the register's 32 bits. Built at compile time, so that no first call
// pays for it.
struct Gf2Matrix {
  uint32_t column[32];
};

constexpr uint32_t Times(const Gf2Matrix& m, uint32_t v) {
  uint32_t sum = 0;
  for (int i = 0; v != 0; ++i, v >>= 1) {
    if (v & 1) sum ^= m.column[i];
  }
  return sum;
}

// a after b.
constexpr Gf2Matrix After(const Gf2Matrix& a, const Gf2Matrix& b) {
  Gf2Matrix m{};
  for (int i = 0; i < 32; ++i) m.column[i] = Times(a, b.column[i]);
  return m;
}

// The matrix that appends `bytes` zero bytes.
constexpr Gf2Matrix ZeroBytes(uint64_t bytes) {
  Gf2Matrix bit{}, result{};
  bit.column[0] = kReflectedPolynomial;
  for (int i = 1; i < 32; ++i) bit.column[i] = uint32_t{1} << (i - 1);
  for (int i = 0; i < 32; ++i) result.column[i] = uint32_t{1} << i;
  Gf2Matrix power = bit;
  for (int i = 0; i < 3; ++i) power = After(power, power);  // one zero byte: eight bits
  for (; bytes != 0; bytes >>= 1, power = After(power, power)) {
    if (bytes & 1) result = After(power, result);
  }
  return result;
}

// A register moved on over `bytes` zero bytes, a byte of it at a time.
struct ZeroShift {
  uint32_t byte[4][256];
};

constexpr ZeroShift MakeZeroShift(uint64_t bytes) {
  const Gf2Matrix m = ZeroBytes(bytes);
  ZeroShift shift{};
  for (uint32_t k = 0; k < 4; ++k) {
    for (uint32_t b = 0; b < 256; ++b) shift.byte[k][b] = Times(m, b << (8 * k));
  }
  return shift;
}

uint32_t Shift(const ZeroShift& shift, uint32_t crc) {
  return shift.byte[0][crc & 0xFF] ^ shift.byte[1][(crc >> 8) & 0xFF] ^
         shift.byte[2][(crc >> 16) & 0xFF] ^ shift.byte[3][crc >> 24];
}

// Three streams of kStride bytes at once: the instruction takes three cycles and starts one a
// cycle, so a single stream leaves two thirds of it idle. A chunk of the index (4096 bytes) is
// three strides and 16 bytes.
constexpr size_t kStride = 1360;
constexpr ZeroShift kOverStride = MakeZeroShift(kStride);

__attribute__((target("sse4.2"))) uint64_t Stream(uint64_t wide, const unsigned char* p,
                                                  size_t size) {
  for (; size >= 8; p += 8, size -= 8) {
    uint64_t word;
    std::memcpy(&word, p, 8);
    wide = _mm_crc32_u64(wide, word);
  }
  for (; size > 0; ++p, --size) wide = _mm_crc32_u8(static_cast<uint32_t>(wide), *p);
  return wide;
}

__attribute__((target("sse4.2"))) uint32_t UpdateByInstruction(uint32_t state,
                                                               const unsigned char* p,
                                                               size_t size) {
  uint64_t wide = state;
  for (; size >= 3 * kStride; p += 3 * kStride, size -= 3 * kStride) {
    uint64_t second = 0, third = 0;
    for (size_t at = 0; at < kStride; at += 8) {
      uint64_t a, b, c;
      std::memcpy(&a, p + at, 8);
      std::memcpy(&b, p + kStride + at, 8);
      std::memcpy(&c, p + 2 * kStride + at, 8);
      wide = _mm_crc32_u64(wide, a);
      second = _mm_crc32_u64(second, b);
      third = _mm_crc32_u64(third, c);
    }
    wide = Shift(kOverStride, static_cast<uint32_t>(wide)) ^ static_cast<uint32_t>(second);
    wide = Shift(kOverStride, static_cast<uint32_t>(wide)) ^ static_cast<uint32_t>(third);
  }
  return static_cast<uint32_t>(Stream(wide, p, size));
}

bool HasInstruction() {
  static const bool has = __builtin_cpu_supports("sse4.2");
  return has;
}
#endif

}  // namespace

uint32_t Crc32cByTable(const void* data, size_t size, uint32_t crc) {
  return ~UpdateByTable(~crc, static_cast<const unsigned char*>(data), size);
}

uint32_t Crc32c(const void* data, size_t size, uint32_t crc) {
  const auto* p = static_cast<const unsigned char*>(data);
  uint32_t state = ~crc;
#if defined(__x86_64__)
  if (HasInstruction()) return ~UpdateByInstruction(state, p, size);
#endif
  return ~UpdateByTable(state, p, size);
}

}  // namespace fulltext
