// The Kxcom conversions through their exports (and the core where it differs): tables of
// Shift-JIS inputs and expected bytes, the trail bytes that look like ASCII or like the tail of
// a kana, the bytes after a NUL, and the 256-byte bound of KxHanToZen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bindings/kxcom.h"
#include "outside/kxcom/kxcom_core.h"
#include "platform/win32/code_page.h"

namespace {

std::string Sj(std::u16string_view text) {
  return win32::ToCp932(text);
}

struct Case {
  std::string source;
  std::string expected;
};

std::string HanToZenExport(const std::string& source) {
  std::vector<char> destination(256, '\x55');
  KxHanToZen(source.c_str(), destination.data(), 0);
  return destination.data();
}

// Bytes of ideographic space, the form of every ASCII space and control byte.
const std::string kWideSpace = "\x81\x40";

TEST(KxHanToZen, WidensEveryHalfWidthCharacter) {
  const Case cases[] = {
      {"ABC", Sj(u"ＡＢＣ")},
      {"abc 123", Sj(u"ａｂｃ") + kWideSpace + Sj(u"１２３")},
      {"\\~", "\x81\x5F\x81\x60"},
      {"\"'", "\xFA\x57\xFA\x56"},
      {"\x01\x1F\x7F", kWideSpace + kWideSpace + kWideSpace},
      {"\xA1\xA2\xA3\xA4\xA5", Sj(u"。「」、・")},
      {"\xA6\xA7\xAF\xB0\xDD", Sj(u"ヲァッーン")},
      {"\xB6\xDE", Sj(u"ガ")},
      {"\xCA\xDF", Sj(u"パ")},
      {"\xCA\xDE\xCE\xDF", Sj(u"バポ")},
      {"\xB3\xDE", Sj(u"ヴ")},
      {"\xC2\xDE\xC4\xDE", Sj(u"ヅド")},
      {"\xB1\xDE", Sj(u"ア゛")},  // no voiced ア: widened one by one
      {"\xB6\xDF", Sj(u"カ゜")},
      {"\xDC\xDE", Sj(u"ワ゛")},  // ヷ has no code in code page 932
      {"\xDE\xDF", Sj(u"゛゜")},
      {"\xB6", Sj(u"カ")},
      {Sj(u"表ソ漢字ガ"), Sj(u"表ソ漢字ガ")},
      {"\x80"
       "A\xA0"
       "B\xFD\xFE\xFF",
       Sj(u"ＡＢ")},
      {"A\x81", Sj(u"Ａ")},   // a lead byte at the end
      {"\x81 ", kWideSpace},  // a lead byte before a byte that is no trail
      {"\x81\x7F"
       "B",
       kWideSpace + Sj(u"Ｂ")},  // 7F is no trail byte either
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HanToZenExport(c.source), c.expected) << c.source;
    EXPECT_EQ(kxcom::HanToZen(c.source), c.expected) << c.source;
  }
}

TEST(KxHanToZen, AsciiBecomesTheFullWidthFormsBlock) {
  for (char16_t c = 0x21; c <= 0x7E; ++c) {
    std::string source(1, static_cast<char>(c));
    EXPECT_EQ(win32::FromCp932(HanToZenExport(source)),
              std::u16string(1, char16_t(0xFF01 + c - 0x21)))
        << source;
  }
}

TEST(KxHanToZen, WritesAtMost256BytesCutAtACharacter) {
  const std::string sources[] = {std::string(300, 'A'), std::string(150, '\xB6') + "\xDE",
                                 "A" + std::string(300, '\xCA'), [] {
                                   std::string s;
                                   for (int i = 0; i < 200; ++i) s += "\x95\x5C";  // 表
                                   return s;
                                 }()};
  for (const std::string& source : sources) {
    std::vector<char> destination(256);  // exactly the bound: an overflow shows under ASan
    int32_t length = KxHanToZen(source.c_str(), destination.data(), 0);
    EXPECT_EQ(length, 254);
    std::string written(destination.data());
    EXPECT_EQ(written, kxcom::HanToZen(source).substr(0, 254));
  }
}

TEST(KxHanToZen, CoreHasNoLimit) {
  EXPECT_EQ(kxcom::HanToZen(std::string(300, 'A')).size(), 600u);
}

// Runs an in-place export over `buffer` (which may hold bytes after its NUL).
std::string InPlace(int32_t (*convert)(char*), std::string buffer) {
  convert(buffer.data());
  return buffer;
}

struct InPlaceCase {
  int32_t (*convert)(char*);
  void (*core)(std::string&);
  std::string source;
  std::string expected;
};

TEST(InPlaceConversions, MapOnlyTheirCharacters) {
  const InPlaceCase cases[] = {
      {KxZenHiraToZenKata, kxcom::ZenHiraToZenKata, Sj(u"ぁあがぱんゝゞ"), Sj(u"ァアガパンヽヾ")},
      {KxZenHiraToZenKata, kxcom::ZenHiraToZenKata, Sj(u"表ソabcかなカナ"), Sj(u"表ソabcカナカナ")},
      {KxZenHiraToZenKata, kxcom::ZenHiraToZenKata, "\xB6\xDE", "\xB6\xDE"},
      {KxZenLowerToZenUpper, kxcom::ZenLowerToZenUpper, Sj(u"ａｂｚＡabc"), Sj(u"ＡＢＺＡabc")},
      {KxZenLowerToZenUpper, kxcom::ZenLowerToZenUpper, Sj(u"αωａ"), Sj(u"αωＡ")},
      {KxZenYosokuToSeion, kxcom::ZenYosokuToSeion, Sj(u"ァィゥェォャュョッヮヵヶ"),
       Sj(u"アイウエオヤユヨツワカケ")},
      {KxZenYosokuToSeion, kxcom::ZenYosokuToSeion, Sj(u"ぁぃぅぇぉゃゅょっゎ"),
       Sj(u"あいうえおやゆよつわ")},
      {KxZenYosokuToSeion, kxcom::ZenYosokuToSeion, Sj(u"アヤツカ") + "\xA7\xAC",
       Sj(u"アヤツカ") + "\xA7\xAC"},
  };
  for (const InPlaceCase& c : cases) {
    EXPECT_EQ(InPlace(c.convert, c.source), c.expected) << c.source;
    std::string text = c.source;
    c.core(text);
    EXPECT_EQ(text, c.expected) << c.source;
  }
}

TEST(InPlaceConversions, WalkCharactersAndStopAtTheNul) {
  using Convert = int32_t (*)(char*);
  // Each buffer holds, read byte by byte from an odd position, a character the conversion
  // would change: 88 82 | 9F 40 hides ぁ (82 9F), 88 82 | 81 40 hides ａ (82 81), 88 83 | 40
  // hides ァ (83 40). A lead byte before the NUL must not pair with the byte after it.
  const std::pair<Convert, std::string> cases[] = {
      {KxZenHiraToZenKata, std::string("\x88\x82\x9F\x40", 4)},
      {KxZenLowerToZenUpper, std::string("\x88\x82\x81\x40", 4)},
      {KxZenYosokuToSeion, std::string("\x88\x83\x40", 3)},
      {KxZenHiraToZenKata, std::string("\x82\x00\x9F", 3)},
      {KxZenLowerToZenUpper, std::string("\x82\x00\x81", 3)},
      {KxZenYosokuToSeion, std::string("\x83\x00\x40", 3)},
  };
  for (const auto& [convert, buffer] : cases) {
    EXPECT_EQ(InPlace(convert, buffer), buffer);
  }
  std::string buffer = Sj(u"かａァ") + std::string(1, '\0') + Sj(u"かａァ");
  std::string expected = Sj(u"かａァ") + std::string(1, '\0') + Sj(u"かａァ");
  expected.replace(0, 2, Sj(u"カ"));
  EXPECT_EQ(InPlace(KxZenHiraToZenKata, buffer), expected);
}

std::string DakuonExport(const std::string& source) {
  std::vector<char> destination(source.size() + 1, '\x55');
  KxZenDakuonToSeion(source.c_str(), destination.data());
  return destination.data();
}

TEST(KxZenDakuonToSeion, RemovesVoicing) {
  const Case cases[] = {
      {Sj(u"ガギグゲゴザジズゼゾダヂヅデド"), Sj(u"カキクケコサシスセソタチツテト")},
      {Sj(u"バビブベボパピプペポヴヾ"), Sj(u"ハヒフヘホハヒフヘホウヽ")},
      {Sj(u"がぎぐげござじずぜぞだぢづでど"), Sj(u"かきくけこさしすせそたちつてと")},
      {Sj(u"ばびぶべぼぱぴぷぺぽゞ"), Sj(u"はひふへほはひふへほゝ")},
      {Sj(u"カ゛ハ゜゛"), Sj(u"カハ")},
      {Sj(u"アカッ表ソ") + "A\xB6\xDE", Sj(u"アカッ表ソ") + "A\xB6\xDE"},
      {std::string("\x88\x83\x4B", 3), std::string("\x88\x83\x4B", 3)},  // hides ガ (83 4B)
      {std::string("\x88\x81\x4A", 3), std::string("\x88\x81\x4A", 3)},  // hides ゛ (81 4A)
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DakuonExport(c.source), c.expected) << c.source;
    EXPECT_EQ(kxcom::ZenDakuonToSeion(c.source), c.expected) << c.source;
  }
}

TEST(KxcomExports, RefuseNullPointers) {
  char buffer[8] = "x";
  EXPECT_LT(KxHanToZen(nullptr, buffer, 0), 0);
  EXPECT_LT(KxHanToZen("a", nullptr, 0), 0);
  EXPECT_LT(KxZenHiraToZenKata(nullptr), 0);
  EXPECT_LT(KxZenLowerToZenUpper(nullptr), 0);
  EXPECT_LT(KxZenYosokuToSeion(nullptr), 0);
  EXPECT_LT(KxZenDakuonToSeion(nullptr, buffer), 0);
  EXPECT_EQ(std::string(buffer), "x");
}

}  // namespace
