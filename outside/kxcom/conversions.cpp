// The Kxcom character conversions over Shift-JIS strings (kxcom_core.h). Each walks the text
// character by character, so that a trail byte is never taken for a character of its own.
#include <string>
#include <string_view>

#include "outside/kxcom/kana_tables.h"
#include "outside/kxcom/kxcom_conversions.h"
#include "outside/kxcom/kxcom_core.h"
#include "outside/kxcom/sjis_chars.h"

namespace kxcom {
namespace {

constexpr unsigned char kVoicedMark = 0xDE;      // ﾞ
constexpr unsigned char kSemiVoicedMark = 0xDF;  // ﾟ

bool IsHalfWidthKana(unsigned char b) {
  return b >= 0xA1 && b <= 0xDF;
}

// The full-width form of the single-byte character at text[i] (followed by a voicing mark
// when one comes next), appended to `out`; returns the number of source bytes used.
size_t WidenSingle(std::string_view text, size_t i, std::string& out) {
  const HalfWidthTable& table = HalfWidthTables();
  auto b = static_cast<unsigned char>(text[i]);
  if (IsHalfWidthKana(b) && i + 1 < text.size()) {
    auto next = static_cast<unsigned char>(text[i + 1]);
    const std::string* marked = next == kVoicedMark       ? &table.voiced[b]
                                : next == kSemiVoicedMark ? &table.semiVoiced[b]
                                                          : nullptr;
    if (marked != nullptr && !marked->empty()) {
      out += *marked;
      return 2;
    }
  }
  out += table.wide[b];  // empty for the bytes that are dropped
  return 1;
}

}  // namespace

size_t HanToZenBounded(std::string_view source, size_t limit, std::string& out) {
  size_t i = 0;
  while (i < source.size()) {
    size_t before = out.size();
    size_t length = sjis::CharLength(source, i);
    size_t used = length;
    if (length == 2) {
      out.append(source.substr(i, 2));
    } else if (win32::IsCp932LeadByte(static_cast<unsigned char>(source[i]))) {
      // a lead byte without a valid trail byte is dropped; the next byte stands on its own
    } else {
      used = WidenSingle(source, i, out);
    }
    if (out.size() > limit) {
      out.resize(before);
      break;
    }
    i += used;
  }
  return i;
}

std::string HanToZen(std::string_view source) {
  std::string out;
  out.reserve(source.size() * 2);
  HanToZenBounded(source, std::string::npos, out);
  return out;
}

void ReplaceDoubleBytes(char* text, size_t size, const DoubleByteMap& map) {
  std::string_view view(text, size);
  for (size_t i = 0; i < size; i += sjis::CharLength(view, i)) {
    if (sjis::CharLength(view, i) != 2) continue;
    uint16_t to = map[sjis::DoubleByteCode(static_cast<unsigned char>(text[i]),
                                           static_cast<unsigned char>(text[i + 1]))];
    if (to == DoubleByteMap::kKeep || to == DoubleByteMap::kDelete) continue;
    text[i] = static_cast<char>(to >> 8);
    text[i + 1] = static_cast<char>(to & 0xFF);
  }
}

void ZenHiraToZenKata(std::string& text) {
  ReplaceDoubleBytes(text.data(), text.size(), HiraganaToKatakana());
}

void ZenLowerToZenUpper(std::string& text) {
  ReplaceDoubleBytes(text.data(), text.size(), LowerToUpper());
}

void ZenYosokuToSeion(std::string& text) {
  ReplaceDoubleBytes(text.data(), text.size(), SmallToFullSize());
}

std::string ZenDakuonToSeion(std::string_view source) {
  const DoubleByteMap& map = VoicedToUnvoiced();
  std::string out;
  out.reserve(source.size());
  for (size_t i = 0; i < source.size();) {
    size_t length = sjis::CharLength(source, i);
    uint16_t to = length == 2 ? map[sjis::DoubleByteCode(static_cast<unsigned char>(source[i]),
                                                         static_cast<unsigned char>(source[i + 1]))]
                              : DoubleByteMap::kKeep;
    if (to == DoubleByteMap::kKeep) {
      out.append(source.substr(i, length));
    } else if (to != DoubleByteMap::kDelete) {
      out += static_cast<char>(to >> 8);
      out += static_cast<char>(to & 0xFF);
    }
    i += length;
  }
  return out;
}

}  // namespace kxcom
