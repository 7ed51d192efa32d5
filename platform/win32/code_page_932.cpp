// Code page 932 (Windows Shift-JIS) to UTF-16 and back, by table lookup. Decoding looks every
// character up in one table of byte pairs; where the processor has AVX2 it finds where the
// characters start 64 bytes at a time, so that no branch depends on the kind of a byte. The
// tables are built by the compiler into read-only data, so that a fresh process's first
// conversion touches only the pages it looks up and builds nothing.
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "platform/win32/code_page.h"
#include "platform/win32/code_page_932_kernels.h"

namespace win32 {
namespace {

#include "platform/win32/code_page_932_table.inc"

constexpr char16_t kUndecodable = u'\u30FB';  // KATAKANA MIDDLE DOT
constexpr char kUnencodable = '?';
constexpr unsigned kFirstTrail = 0x40;

constexpr unsigned RowOf(unsigned lead) {
  return lead < 0xA0 ? lead - 0x81 : lead - 0xE0 + 31;
}

constexpr bool IsHalfwidthKatakana(unsigned b) {
  return b >= 0xA1 && b <= 0xDF;
}
constexpr char16_t kHalfwidthOffset = 0xFF61 - 0xA1;

// Where several codes decode to one character, the lower rank wins; Windows encodes to the
// JIS X 0208 code first, then NEC row 13, then the IBM extensions, last the NEC-selected copy
// of the IBM extensions.
constexpr int RankOf(unsigned lead) {
  if (lead == 0x87) return 1;
  if (lead >= 0xFA) return 2;
  if (lead == 0xED || lead == 0xEE) return 3;
  return 0;
}

// What each UTF-16 unit encodes to: its one or two bytes in the order they go out (the first in
// the low byte), their count at bit 16, and a flag for a high surrogate, which makes one '?'
// with the low surrogate after it. Unmapped characters and unpaired surrogates hold '?', so
// the encoder needs no separate miss path.
constexpr int kByteCountShift = 16;
static_assert(std::endian::native == std::endian::little,
              "the encoder stores a code's bytes as one");
constexpr uint32_t kHighSurrogateFlag = 1u << 24;

struct EncodingTable {
  constexpr EncodingTable() {
    constexpr uint16_t kUnset = 0xFFFF;  // not a code: FF is neither a lead nor a trail byte
    uint16_t codes[0x10000];             // lead << 8 | trail, or the single byte
    for (uint16_t& code : codes) code = kUnset;
    for (unsigned b = 0; b < 0x80; ++b) codes[b] = static_cast<uint16_t>(b);
    for (unsigned b = 0xA1; b <= 0xDF; ++b) codes[b + kHalfwidthOffset] = static_cast<uint16_t>(b);
    for (int rank = 0; rank <= 3; ++rank) {
      for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
        if (!IsCp932LeadByte(static_cast<unsigned char>(lead)) || RankOf(lead) != rank) continue;
        const char16_t* row = kCp932DoubleByte[RowOf(lead)];
        for (unsigned trail = kFirstTrail; trail <= 0xFC; ++trail) {
          char16_t c = row[trail - kFirstTrail];
          if (c != 0 && codes[c] == kUnset) codes[c] = static_cast<uint16_t>(lead << 8 | trail);
        }
      }
    }
    for (unsigned c = 0; c < 0x10000; ++c) {
      const unsigned code = codes[c] == kUnset ? kUnencodable : codes[c];
      out[c] = code > 0xFF ? (code >> 8 | (code & 0xFF) << 8 | 2u << kByteCountShift)
                           : (code | 1u << kByteCountShift);
      if (c >= 0xD800 && c <= 0xDBFF) out[c] |= kHighSurrogateFlag;
    }
  }
  uint32_t out[0x10000] = {};
};

constexpr EncodingTable kEncoding;

const EncodingTable& Encoding() {
  return kEncoding;
}

// The character that starts with the byte `first`, for every byte `next` that follows it (0 at
// the end of the text), at first << 8 | next: one lookup decodes a single-byte character, a
// double-byte one, an unassigned code and a lead byte without its trail byte alike. Whether the
// character took `next` too is for the caller to know. Beside it, whether the character is one
// that ToCp932 gives back as other bytes: one that does not decode, or the twin of a code
// that encoding prefers.
struct DecodingTable {
  constexpr DecodingTable() {
    const uint32_t* encoding = kEncoding.out;
    for (unsigned first = 0; first < 0x100; ++first) {
      for (unsigned next = 0; next < 0x100; ++next) {
        const unsigned key = first << 8 | next;
        char16_t c = kUndecodable;
        bool returns = false;
        if (first < 0x80) {
          c = static_cast<char16_t>(first);
          returns = true;
        } else if (IsHalfwidthKatakana(first)) {
          c = static_cast<char16_t>(first + kHalfwidthOffset);
          returns = true;
        } else if (IsCp932LeadByte(static_cast<unsigned char>(first)) &&
                   IsCp932TrailByte(static_cast<unsigned char>(next))) {
          const char16_t decoded = kCp932DoubleByte[RowOf(first)][next - kFirstTrail];
          // Encoded, the character goes out as the lead byte, then the trail byte.
          returns = decoded != 0 && (encoding[decoded] & 0xFFFF) == (next << 8 | first);
          if (decoded != 0) c = decoded;
        }
        unit[key] = c;
        changes[key] = !returns;
      }
    }
  }
  char16_t unit[0x10000] = {};
  uint8_t changes[0x10000] = {};
};

constexpr DecodingTable kDecoding;

const DecodingTable& Decoding() {
  return kDecoding;
}

constexpr bool IsLowSurrogate(char16_t c) {
  return c >= 0xDC00 && c <= 0xDFFF;
}

// What a walk over the characters does with them: decode them, or count them and see whether
// they would come back from encoding as they are. Each character is given by its table index.
struct Writing {
  const char16_t* table;
  char16_t* o;

  void One(unsigned index) { *o++ = table[index]; }
  void Many(const uint16_t* index, size_t count) {
    size_t j = 0;
    for (; j + 4 <= count; j += 4) {
      o[j] = table[index[j]];
      o[j + 1] = table[index[j + 1]];
      o[j + 2] = table[index[j + 2]];
      o[j + 3] = table[index[j + 3]];
    }
    for (; j < count; ++j) o[j] = table[index[j]];
    o += count;
  }
};

struct Measuring {
  const uint8_t* changes;
  size_t units = 0;
  unsigned changed = 0;

  void One(unsigned index) {
    ++units;
    changed |= changes[index];
  }
  void Many(const uint16_t* index, size_t count) {
    unsigned any = 0;
    for (size_t j = 0; j < count; ++j) any |= changes[index[j]];
    changed |= any;
    units += count;
  }
};

// Walks [p, end) one character after the other. `afterLead`: the byte before p was a lead
// byte, whose character took p[0] when that is a trail byte.
template <class Sink>
void WalkScalar(const unsigned char* p, const unsigned char* end, bool afterLead, Sink& sink) {
  if (afterLead && p < end && IsCp932TrailByte(*p)) ++p;
  while (p < end) {
    const unsigned first = *p++;
    const unsigned next = p < end ? *p : 0;
    sink.One(first << 8 | next);
    if (IsCp932LeadByte(static_cast<unsigned char>(first)) &&
        IsCp932TrailByte(static_cast<unsigned char>(next))) {
      ++p;
    }
  }
}

#if defined(__x86_64__)

// The block walk takes 64 bytes at a time and reads one byte past the block (the trail of a
// lead byte at its end), so it stops while at least 65 bytes remain; the rest is walked one
// character after the other.
constexpr size_t kBlock = 64;

// One bit per byte of a block, the first byte in bit 0.
struct BlockMasks {
  uint64_t high;       // 0x80 and above: not ASCII
  uint64_t leadClass;  // could be a lead byte (81-9F, E0-FC)
  uint64_t trail;      // could be a trail byte (40-7E, 80-FC)
};

constexpr uint64_t kEvenBits = 0x5555555555555555ull;

// The bytes of a block where a character starts. A lead byte takes the byte after it when that
// is a trail byte; every lead-class byte is also a trail byte, so in a run of lead-class bytes
// the characters start at the run's first byte and every second byte after it. A run starting
// at an even position has its lead bytes at even positions, one starting at an odd position at
// odd ones; adding the run's first bit carries through the run and clears it, which tells the
// two kinds of runs apart without a loop. `leadAtEnd` says whether the last byte of the previous
// block was a lead byte on entry and of this block on return.
inline uint64_t CharacterStarts(const BlockMasks& m, uint64_t& leadAtEnd) {
  const uint64_t takenFromBefore = leadAtEnd & m.trail;  // bit 0 or nothing
  const uint64_t lead = m.leadClass & ~takenFromBefore;
  const uint64_t runStarts = lead & ~(lead << 1);
  const uint64_t inEvenRuns = lead & ~(lead + (runStarts & kEvenBits));
  const uint64_t leads = (inEvenRuns & kEvenBits) | (lead & ~inEvenRuns & ~kEvenBits);
  const uint64_t trails = ((leads << 1) | takenFromBefore) & m.trail;
  leadAtEnd = leads >> 63;
  return ~trails;
}

// For each mask of 8 bits, the pshufb pattern that packs the 16-bit lanes the mask selects to
// the front.
struct LanePacking {
  constexpr LanePacking() {
    for (unsigned mask = 0; mask < 256; ++mask) {
      unsigned lane = 0;
      for (unsigned j = 0; j < 8; ++j) {
        if ((mask >> j & 1) == 0) continue;
        pattern[mask][2 * lane] = static_cast<unsigned char>(2 * j);
        pattern[mask][2 * lane + 1] = static_cast<unsigned char>(2 * j + 1);
        ++lane;
      }
      for (; lane < 8; ++lane) pattern[mask][2 * lane] = pattern[mask][2 * lane + 1] = 0x80;
    }
  }
  alignas(16) unsigned char pattern[256][16] = {};
};
constexpr LanePacking kLanePacking;

#define CP932_AVX2 __attribute__((target("avx2,popcnt")))

// Bytes in [low, high], as a mask of 0xFF bytes.
CP932_AVX2 inline __m256i InRange(__m256i v, unsigned char low, unsigned char high) {
  const __m256i d = _mm256_sub_epi8(v, _mm256_set1_epi8(static_cast<char>(low)));
  return _mm256_cmpeq_epi8(_mm256_min_epu8(d, _mm256_set1_epi8(static_cast<char>(high - low))), d);
}

CP932_AVX2 inline BlockMasks Classify(const unsigned char* p) {
  BlockMasks m{0, 0, 0};
  for (int half = 0; half < 2; ++half) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * half));
    // 81-9F and E0-FC are A1-BF and C0-DC with bit 5 flipped: one range.
    const __m256i leadClass = InRange(_mm256_xor_si256(v, _mm256_set1_epi8(0x20)), 0xA1, 0xDC);
    const __m256i trail =
        _mm256_andnot_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8(0x7F)), InRange(v, 0x40, 0xFC));
    const int shift = 32 * half;
    m.high |= uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(v))} << shift;
    m.leadClass |= uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(leadClass))} << shift;
    m.trail |= uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(trail))} << shift;
  }
  return m;
}

// Appends to `index` the table index (byte << 8 | next byte) of every character that starts in
// the block; returns how many. Up to 8 entries past them are overwritten.
CP932_AVX2 inline size_t PackStarts(const unsigned char* p, uint64_t starts, uint16_t* index) {
  const auto& patterns = kLanePacking.pattern;
  size_t count = 0;
  for (int half = 0; half < 2; ++half, p += 32, starts >>= 32) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 1));
    // Lanes for positions 0-7 and 16-23 of the half, and for 8-15 and 24-31.
    const __m256i low = _mm256_unpacklo_epi8(next, v), high = _mm256_unpackhi_epi8(next, v);
    const unsigned m0 = starts & 0xFF, m1 = starts >> 8 & 0xFF, m2 = starts >> 16 & 0xFF,
                   m3 = starts >> 24 & 0xFF;
    const __m256i a = _mm256_shuffle_epi8(
        low, _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(patterns[m2]),
                                 reinterpret_cast<const __m128i*>(patterns[m0])));
    const __m256i b = _mm256_shuffle_epi8(
        high, _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(patterns[m3]),
                                  reinterpret_cast<const __m128i*>(patterns[m1])));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(index + count), _mm256_castsi256_si128(a));
    count += static_cast<unsigned>(_mm_popcnt_u32(m0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(index + count), _mm256_castsi256_si128(b));
    count += static_cast<unsigned>(_mm_popcnt_u32(m1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(index + count), _mm256_extracti128_si256(a, 1));
    count += static_cast<unsigned>(_mm_popcnt_u32(m2));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(index + count), _mm256_extracti128_si256(b, 1));
    count += static_cast<unsigned>(_mm_popcnt_u32(m3));
  }
  return count;
}

// A block of ASCII: 64 characters that come back as they are, decoded by widening.
CP932_AVX2 inline void AsciiBlock(const unsigned char* p, Writing& sink) {
  for (int part = 0; part < 4; ++part) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * part));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(sink.o + 16 * part), _mm256_cvtepu8_epi16(v));
  }
  sink.o += kBlock;
}
inline void AsciiBlock(const unsigned char*, Measuring& sink) {
  sink.units += kBlock;
}

// AVX2: the blocks' characters are found with no branch on the bytes and their table indexes
// packed together, to be looked up a few thousand at a time in a loop whose only branch is its
// count; looking them up block by block costs a third more.
template <class Sink>
CP932_AVX2 void WalkAvx2(const unsigned char* p, const unsigned char* end, Sink& sink) {
  constexpr size_t kIndexes = 4096;
  uint16_t index[kIndexes];
  size_t pending = 0;
  uint64_t leadAtEnd = 0;
  for (; static_cast<size_t>(end - p) > kBlock; p += kBlock) {
    const BlockMasks m = Classify(p);
    if ((m.high | leadAtEnd) == 0) {
      sink.Many(index, std::exchange(pending, 0));
      AsciiBlock(p, sink);
      continue;
    }
    pending += PackStarts(p, CharacterStarts(m, leadAtEnd), index + pending);
    if (pending > kIndexes - kBlock - 8) sink.Many(index, std::exchange(pending, 0));
  }
  sink.Many(index, pending);
  WalkScalar(p, end, leadAtEnd != 0, sink);
}

bool HasAvx2() {
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
  }();
  return has;
}

#endif  // __x86_64__

template <class Sink>
void Walk(std::string_view bytes, Sink& sink) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* end = p + bytes.size();
#if defined(__x86_64__)
  if (HasAvx2()) return WalkAvx2(p, end, sink);
#endif
  WalkScalar(p, end, false, sink);
}

}  // namespace

namespace cp932 {

bool Available(Decoder decoder) {
  switch (decoder) {
    case Decoder::kScalar:
      return true;
    case Decoder::kAvx2:
#if defined(__x86_64__)
      return HasAvx2();
#else
      return false;
#endif
  }
  return false;
}

size_t DecodeWith(Decoder decoder, std::string_view bytes, char16_t* out) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* end = p + bytes.size();
  Writing sink{Decoding().unit, out};
#if defined(__x86_64__)
  if (decoder == Decoder::kAvx2 && HasAvx2()) {
    WalkAvx2(p, end, sink);
    return static_cast<size_t>(sink.o - out);
  }
#endif
  WalkScalar(p, end, false, sink);
  return static_cast<size_t>(sink.o - out);
}

Cp932Measure MeasureWith(Decoder decoder, std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* end = p + bytes.size();
  Measuring sink{Decoding().changes};
#if defined(__x86_64__)
  if (decoder == Decoder::kAvx2 && HasAvx2()) {
    WalkAvx2(p, end, sink);
    return {sink.units, sink.changed == 0};
  }
#endif
  WalkScalar(p, end, false, sink);
  return {sink.units, sink.changed == 0};
}

}  // namespace cp932

size_t DecodeCp932(std::string_view bytes, char16_t* out) {
  Writing sink{Decoding().unit, out};
  Walk(bytes, sink);
  return static_cast<size_t>(sink.o - out);
}

Cp932Measure MeasureCp932(std::string_view bytes) {
  Measuring sink{Decoding().changes};
  Walk(bytes, sink);
  return {sink.units, sink.changed == 0};
}

void AppendCp932(std::u16string_view text, std::string& out) {
  const uint32_t* table = Encoding().out;
  const size_t start = out.size();
  // Every UTF-16 unit gives at most two bytes; writing through a pointer into room made once
  // keeps the loop free of capacity checks.
  out.resize(start + 2 * text.size());
  char* o = out.data() + start;
  const char16_t* p = text.data();
  const char16_t* const end = p + text.size();
  // Both bytes of a code are stored at once: a single byte leaves the second to be
  // overwritten, so there is no branch on the length. Four units at a time while none of them
  // is a high surrogate.
  auto put = [&o](uint32_t code) {
    std::memcpy(o, &code, 2);
    o += code >> kByteCountShift & 3;
  };
  while (p < end) {
    if (end - p >= 4) {
      const uint32_t a = table[p[0]], b = table[p[1]], c = table[p[2]], d = table[p[3]];
      if (((a | b | c | d) & kHighSurrogateFlag) == 0) {
        put(a), put(b), put(c), put(d);
        p += 4;
        continue;
      }
    }
    const uint32_t code = table[*p++];
    if ((code & kHighSurrogateFlag) && p < end && IsLowSurrogate(*p)) {
      ++p;  // one '?' for the whole character outside the BMP
    }
    put(code);
  }
  out.resize(static_cast<size_t>(o - out.data()));
}

void AppendFromCp932(std::string_view bytes, std::u16string& out) {
  // Every byte gives at most one UTF-16 unit. The units are decoded into uninitialised room
  // and appended: growing a u16string fills it unit by unit first, which costs more than the
  // decoding itself.
  constexpr size_t kOnStack = 512;
  if (bytes.size() <= kOnStack) {
    char16_t units[kOnStack];
    out.append(units, DecodeCp932(bytes, units));
    return;
  }
  std::unique_ptr<char16_t[]> units(new char16_t[bytes.size()]);
  out.append(units.get(), DecodeCp932(bytes, units.get()));
}

std::string ToCp932(std::u16string_view text) {
  std::string out;
  AppendCp932(text, out);
  return out;
}

std::u16string FromCp932(std::string_view bytes) {
  std::u16string out;
  AppendFromCp932(bytes, out);
  return out;
}

}  // namespace win32
