// Substring search at character boundaries: eight candidate start positions at a time are
// compared with the key's first two characters (SSE2, 16-bit lanes, so that only even offsets
// are ever candidates), and the rest of the key is compared at the survivors.
#include "outside/fulltext/text_match.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace fulltext {
namespace {

bool RestMatches(const char* at, std::string_view key, size_t from) {
  return std::memcmp(at + from, key.data() + from, key.size() - from) == 0;
}

// The first candidate start at or after `pos` found one position at a time.
bool ScalarFrom(const char* text, size_t size, std::string_view key, size_t pos) {
  for (; pos + key.size() <= size; pos += 2) {
    if (text[pos] == key[0] && RestMatches(text + pos, key, 1)) return true;
  }
  return false;
}

}  // namespace

bool ContainsAligned(std::string_view text, std::string_view key) {
  const char* t = text.data();
  size_t size = text.size();
  if (key.size() > size) return false;
  size_t pos = 0;
#if defined(__SSE2__)
  if (key.size() >= 4) {
    uint16_t first, second;
    std::memcpy(&first, key.data(), 2);
    std::memcpy(&second, key.data() + 2, 2);
    const __m128i wantFirst = _mm_set1_epi16(static_cast<short>(first));
    const __m128i wantSecond = _mm_set1_epi16(static_cast<short>(second));
    size_t lastStart = size - key.size();
    for (; pos + 18 <= size && pos <= lastStart; pos += 16) {
      __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + pos));
      __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + pos + 2));
      __m128i both = _mm_and_si128(_mm_cmpeq_epi16(a, wantFirst), _mm_cmpeq_epi16(b, wantSecond));
      unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(both)) & 0x5555u;
      while (mask != 0) {
        size_t at = pos + static_cast<size_t>(__builtin_ctz(mask));
        if (at <= lastStart && RestMatches(t + at, key, 4)) return true;
        mask &= mask - 1;
      }
    }
  }
#endif
  return ScalarFrom(t, size, key, pos);
}

bool SomeSegmentStartsWith(std::string_view text, std::string_view key) {
  size_t start = 0;
  while (true) {
    if (text.size() - start >= key.size() && text.compare(start, key.size(), key) == 0) {
      return true;
    }
    size_t at = start;
    while (at + 1 < text.size() && (text[at] != '\0' || text[at + 1] != '\0')) at += 2;
    if (at + 1 >= text.size()) return false;
    start = at + 2;
  }
}

}  // namespace fulltext
