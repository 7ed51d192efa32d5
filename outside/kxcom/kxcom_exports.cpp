// The conversion and scrambling exports of Kxcom over the C++ core. Strings end at their first
// NUL; the in-place conversions touch nothing after it. Each export returns the length it
// wrote (bytes, NUL not counted; the count for the scrambling), -1 for a null pointer or a
// negative count (nothing written), -2 when the conversion failed inside (memory running out;
// nothing written). Thread-safe: no state beyond the tables built once at first use.
//
// KxHanToZen is not told the destination's size: it writes at most kHanToZenLimit bytes, NUL
// included, cutting the widened text at a character boundary. The system cuts its sources
// before the call so that their widened form fits.
#include <cstring>
#include <string>
#include <string_view>

#include "bindings/kxcom.h"
#include "outside/kxcom/kxcom_conversions.h"
#include "outside/kxcom/kxcom_core.h"

namespace {

constexpr size_t kHanToZenLimit = 256;
constexpr int32_t kNullArgument = -1;
constexpr int32_t kFailed = -2;

int32_t CopyOut(const std::string& text, char* destination) {
  std::memcpy(destination, text.data(), text.size());
  destination[text.size()] = '\0';
  return static_cast<int32_t>(text.size());
}

// Applies the table that `map` returns in place to `text` up to its NUL; returns the length.
int32_t InPlace(char* text, const kxcom::DoubleByteMap& (*map)()) {
  if (text == nullptr) return kNullArgument;
  try {
    size_t size = std::strlen(text);
    kxcom::ReplaceDoubleBytes(text, size, map());
    return static_cast<int32_t>(size);
  } catch (...) {
    return kFailed;
  }
}

int32_t ScrambleExport(const unsigned char* source, int32_t count, const char* key,
                       unsigned char* output) {
  if (source == nullptr || key == nullptr || output == nullptr || count < 0) {
    return kNullArgument;
  }
  kxcom::Scramble(source, static_cast<size_t>(count), key, output);
  return count;
}

}  // namespace

KX_EXPORT int32_t KxHanToZen(const char* source, char* destination, int32_t /*mode*/) {
  if (source == nullptr || destination == nullptr) return kNullArgument;
  try {
    std::string wide;
    wide.reserve(kHanToZenLimit);
    kxcom::HanToZenBounded(source, kHanToZenLimit - 1, wide);
    return CopyOut(wide, destination);
  } catch (...) {
    return kFailed;
  }
}

KX_EXPORT int32_t KxZenHiraToZenKata(char* text) {
  return InPlace(text, kxcom::HiraganaToKatakana);
}

KX_EXPORT int32_t KxZenLowerToZenUpper(char* text) {
  return InPlace(text, kxcom::LowerToUpper);
}

KX_EXPORT int32_t KxZenYosokuToSeion(char* text) {
  return InPlace(text, kxcom::SmallToFullSize);
}

KX_EXPORT int32_t KxZenDakuonToSeion(const char* source, char* destination) {
  if (source == nullptr || destination == nullptr) return kNullArgument;
  try {
    return CopyOut(kxcom::ZenDakuonToSeion(source), destination);
  } catch (...) {
    return kFailed;
  }
}

KX_EXPORT int32_t KxScrambleOffPlus(const unsigned char* source, int32_t count, const char* key,
                                    unsigned char* output) {
  return ScrambleExport(source, count, key, output);
}

KX_EXPORT int32_t KxScrambleOnPlus(const unsigned char* source, int32_t count, const char* key,
                                   unsigned char* output) {
  return ScrambleExport(source, count, key, output);
}
