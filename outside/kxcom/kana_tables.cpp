// The kana and Latin tables of the Kxcom conversions, from Unicode code points.
#include "outside/kxcom/kana_tables.h"

#include <initializer_list>
#include <map>
#include <utility>

#include "platform/win32/code_page.h"

namespace kxcom {
namespace {

unsigned CodeOf(const std::string& bytes) {
  return static_cast<unsigned char>(bytes[0]) << 8 | static_cast<unsigned char>(bytes[1]);
}

// The full-width form of each half-width katakana byte 0xA1..0xDF, in byte order.
constexpr char16_t kFullWidthKana[] = {
    u'。', u'「', u'」', u'、', u'・', u'ヲ', u'ァ', u'ィ', u'ゥ', u'ェ', u'ォ', u'ャ', u'ュ',
    u'ョ', u'ッ', u'ー', u'ア', u'イ', u'ウ', u'エ', u'オ', u'カ', u'キ', u'ク', u'ケ', u'コ',
    u'サ', u'シ', u'ス', u'セ', u'ソ', u'タ', u'チ', u'ツ', u'テ', u'ト', u'ナ', u'ニ', u'ヌ',
    u'ネ', u'ノ', u'ハ', u'ヒ', u'フ', u'ヘ', u'ホ', u'マ', u'ミ', u'ム', u'メ', u'モ', u'ヤ',
    u'ユ', u'ヨ', u'ラ', u'リ', u'ル', u'レ', u'ロ', u'ワ', u'ン', u'゛', u'゜'};
static_assert(std::size(kFullWidthKana) == 0xDF - 0xA1 + 1);

// Calls add(voiced, unvoiced) for every voiced and semi-voiced kana of one script; `offset`
// moves the katakana code points to the script (0 for katakana, -0x60 for hiragana).
template <typename Add>
void ForEachVoicing(int offset, Add add) {
  auto at = [offset](char16_t katakana) { return char16_t(katakana + offset); };
  for (char16_t c = u'カ'; c <= u'チ'; c += 2) add(at(c + 1), at(c));
  for (char16_t c = u'ツ'; c <= u'ト'; c += 2) add(at(c + 1), at(c));
  for (char16_t c = u'ハ'; c <= u'ホ'; c += 3) {
    add(at(c + 1), at(c));
    add(at(c + 2), at(c));
  }
}

HalfWidthTable BuildHalfWidth() {
  std::map<char16_t, char16_t> voicedOf, semiVoicedOf;
  ForEachVoicing(0, [&](char16_t marked, char16_t plain) {
    (marked - plain == 1 ? voicedOf : semiVoicedOf)[plain] = marked;
  });
  voicedOf[u'ウ'] = u'ヴ';

  HalfWidthTable t;
  const std::string space = EncodeChar(u'\u3000');
  for (unsigned b = 0x00; b <= 0x20; ++b) t.wide[b] = space;
  t.wide[0x7F] = space;
  for (unsigned b = 0x21; b <= 0x7E; ++b) t.wide[b] = EncodeChar(char16_t(0xFF01 + b - 0x21));
  for (unsigned b = 0xA1; b <= 0xDF; ++b) {
    char16_t full = kFullWidthKana[b - 0xA1];
    t.wide[b] = EncodeChar(full);
    if (auto v = voicedOf.find(full); v != voicedOf.end()) t.voiced[b] = EncodeChar(v->second);
    if (auto s = semiVoicedOf.find(full); s != semiVoicedOf.end()) {
      t.semiVoiced[b] = EncodeChar(s->second);
    }
  }
  return t;
}

}  // namespace

std::string EncodeChar(char16_t c) {
  std::string bytes = win32::ToCp932(std::u16string(1, c));
  return bytes == "?" && c != u'?' ? std::string() : bytes;
}

DoubleByteMap::DoubleByteMap() : codes_(0x10000, kKeep) {}

bool DoubleByteMap::Map(char16_t from, char16_t to) {
  std::string f = EncodeChar(from), t = EncodeChar(to);
  if (f.size() != 2 || t.size() != 2) return false;
  codes_[CodeOf(f)] = static_cast<uint16_t>(CodeOf(t));
  return true;
}

bool DoubleByteMap::Delete(char16_t from) {
  std::string f = EncodeChar(from);
  if (f.size() != 2) return false;
  codes_[CodeOf(f)] = kDelete;
  return true;
}

const HalfWidthTable& HalfWidthTables() {
  static const HalfWidthTable table = BuildHalfWidth();
  return table;
}

const DoubleByteMap& HiraganaToKatakana() {
  static const DoubleByteMap map = [] {
    DoubleByteMap m;
    for (char16_t c = u'ぁ'; c <= u'ん'; ++c) m.Map(c, c + 0x60);
    m.Map(u'ゝ', u'ヽ');
    m.Map(u'ゞ', u'ヾ');
    return m;
  }();
  return map;
}

const DoubleByteMap& LowerToUpper() {
  static const DoubleByteMap map = [] {
    DoubleByteMap m;
    for (char16_t c = u'ａ'; c <= u'ｚ'; ++c) m.Map(c, c - (u'ａ' - u'Ａ'));
    return m;
  }();
  return map;
}

const DoubleByteMap& SmallToFullSize() {
  static const DoubleByteMap map = [] {
    DoubleByteMap m;
    for (auto [small, full] : std::initializer_list<std::pair<char16_t, char16_t>>{
             {u'ァ', u'ア'}, {u'ィ', u'イ'}, {u'ゥ', u'ウ'}, {u'ェ', u'エ'}, {u'ォ', u'オ'},
             {u'ャ', u'ヤ'}, {u'ュ', u'ユ'}, {u'ョ', u'ヨ'}, {u'ッ', u'ツ'}, {u'ヮ', u'ワ'},
             {u'ヵ', u'カ'}, {u'ヶ', u'ケ'}, {u'ぁ', u'あ'}, {u'ぃ', u'い'}, {u'ぅ', u'う'},
             {u'ぇ', u'え'}, {u'ぉ', u'お'}, {u'ゃ', u'や'}, {u'ゅ', u'ゆ'}, {u'ょ', u'よ'},
             {u'っ', u'つ'}, {u'ゎ', u'わ'}}) {
      m.Map(small, full);
    }
    return m;
  }();
  return map;
}

const DoubleByteMap& VoicedToUnvoiced() {
  static const DoubleByteMap map = [] {
    DoubleByteMap m;
    auto add = [&m](char16_t voiced, char16_t plain) { m.Map(voiced, plain); };
    ForEachVoicing(0, add);
    ForEachVoicing(-0x60, add);
    m.Map(u'ヴ', u'ウ');  // its hiragana ゔ has no code in code page 932
    m.Map(u'ヾ', u'ヽ');
    m.Map(u'ゞ', u'ゝ');
    m.Delete(u'゛');
    m.Delete(u'゜');
    return m;
  }();
  return map;
}

}  // namespace kxcom
