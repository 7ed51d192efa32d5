// Key normalisation and body text: the steps in their order, and what a body's text is.
#include "tools/mkdataset/key_text.h"

#include <gtest/gtest.h>

#include "tools/mkdataset/test_helpers.h"

namespace mkdataset {
namespace {

using testing::Sjis;
using testing::Utf8;

struct KeyCase {
  const char* text;
  const char* key;
};

TEST(MkdatasetNormaliseText, AppliesEveryStepInOrder) {
  const KeyCase kCases[] = {
      {"あせとあみのふぇん", "アセトアミノフエン"},  // hiragana, then small kana
      {"ｶﾞｯｺｳ", "カツコウ"},                         // half-width kana with its voiced mark
      {"ぎゅうにゅう", "キユウニユウ"},              // voiced hiragana ends unvoiced
      {"abc XYZ", "ＡＢＣＸＹＺ"},                   // widened, upper case, the space deleted
      {"ｈｂａ１ｃ", "ＨＢＡ１Ｃ"},
      {"ビタミン・Ｂ１２", "ヒタミンＢ１２"},  // middle dot deleted
      {"コーヒー、紅茶。", "コヒ紅茶"},        // long vowel mark and punctuation deleted
      {"γ-GTP", "γＧＴＰ"},                    // the widened hyphen-minus is deleted
      {"ぱぴぷ", "ハヒフ"},
      {"ヴァイオリン", "ウアイオリン"},
      {"頭痛\t\n", "頭痛"},  // controls widen to U+3000, deleted
      {"・ー　", ""},
  };
  for (const KeyCase& c : kCases) {
    EXPECT_EQ(Utf8(NormaliseText(Sjis(c.text))), c.key) << c.text;
  }
}

struct TextCase {
  const char* html;
  const char* text;
  const char* badReference;
};

TEST(MkdatasetTextContent, RemovesTagsAndDecodesReferences) {
  const TextCase kCases[] = {
      {"<P>胃<B>潰瘍</B></P>", "胃潰瘍", ""},
      {"a<BR>b<br/>c", "abc", ""},  // nothing in place of a tag
      {"<A HREF=\"x.asp?a=1&amp;b=2\">リンク</A>", "リンク", ""},
      {"&amp;&lt;&gt;&quot;&apos;&nbsp;", "&<>\"' ", ""},
      {"&#12354;&#x3042;&#X30A2;", "ああア", ""},
      {"a<!-- <B>x</B> -->b", "ab", ""},
      {"1 < 2 <3", "1 < 2 <3", ""},            // a "<" that opens no tag
      {"x <B unclosed", "x <B unclosed", ""},  // a tag never closed is text
      {"&copy; &amp &#xZZ; &#;", "&copy; &amp &#xZZ; &#;", ""},
      {"&#8364;円 &#0;", "&#8364;円 &#0;", "&#8364;"},
      {"表&#x7C;", "表|", ""},  // "|" after a double-byte character
  };
  for (const TextCase& c : kCases) {
    std::string badReference = "stale";
    EXPECT_EQ(Utf8(TextContent(Sjis(c.html), &badReference)), c.text) << c.html;
    EXPECT_EQ(badReference, c.badReference) << c.html;
  }
}

TEST(MkdatasetTextContent, NeverTakesATrailByteForMarkup) {
  // "ソ" is 83 5C and "表" is 95 5C: their trail bytes are no delimiter, and "ー" (81 5B)
  // is no "[" either.
  std::string html = Sjis("<P>ソ表ー</P>");
  EXPECT_EQ(TextContent(html), Sjis("ソ表ー"));
}

TEST(MkdatasetBodyText, IsTheKeyOfTheTextContent) {
  EXPECT_EQ(Utf8(BodyText(Sjis("<P>せき・<B>たん</B>&amp;ねつ</P>"))), "セキタン＆ネツ");
}

}  // namespace
}  // namespace mkdataset
