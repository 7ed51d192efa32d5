// The result list page: the page window by list kind, the placement of the page links, the
// exact zero-hit text, lines read from the list file, and the word rewrite of full-text lines;
// and the link encoding byte class by byte class.
#include <gtest/gtest.h>

#include "common/automation_error.h"
#include "common/variant_text.h"
#include "platform/win32/code_page.h"
#include "search/search_probe.h"
#include "tests/support/test_support.h"

namespace mirvale {

class ResultListTest : public ::testing::Test {
 protected:
  ResultListTest() {
    probe_.Begin(com::Variant(data_.Windows()), com::Variant(u"4"));
    probe_.Text("mWorkDir") = data_.Windows();
    probe_.Text("mPageLinks") = u"[links]";
  }

  // A list file of `lines` (record n holds lines[n - 1]) with record length `length`, and a
  // pool listing records 1..count.
  void WriteList(const std::vector<std::string>& lines, int length, int count) {
    std::string bytes;
    for (const std::string& line : lines) {
      std::string record = line;
      record.resize(static_cast<size_t>(length), '\0');
      bytes += record;
    }
    test_support::WriteFile(data_.Host("list.lst"), bytes);
    test_support::WriteFile(data_.Host("list.inf"), std::to_string(length) + "\r\n");
    std::vector<int32_t> pool;
    for (int i = 1; i <= count; ++i) pool.push_back(i);
    test_support::WritePool(data_.Host("sid4.adp"), pool);
  }
  std::u16string MakeList(int kind, int32_t unit, int32_t hits, int32_t page,
                          std::u16string first = u"") {
    probe_.Unit() = unit;
    probe_.HitCount() = hits;
    probe_.Pos() = page;
    probe_.Text("mFirst") = first;
    probe_.SubMakeList(kind, data_.Windows() + u"list.inf", data_.Windows() + u"list.lst");
    return probe_.Text("mResult");
  }
  void SetWord(size_t slot, com::Variant word) { probe_.Word(slot) = word; }
  static std::u16string Encode(std::u16string_view text) { return SearchProbe::EncodeURL(text); }
  static std::u16string EncodeWord(com::Variant word) { return SearchProbe::EncodeWord(word); }

  test_support::TempDir data_;
  SearchProbe probe_;
};

namespace {

std::u16string U(const std::string& ascii) {
  return std::u16string(ascii.begin(), ascii.end());
}

// The page as it must read: lines `from`..`to` of a list whose line n is "L<n>".
std::u16string Page(int32_t hits, int from, int to, bool links) {
  std::u16string page =
      u"<HEAD><BASEFONT SIZE=2></HEAD>\u3000検索結果 " + U(std::to_string(hits)) + u"件<BR>";
  if (links) page += u"[links]";
  page += u"<NOBR>";
  for (int n = from; n <= to; ++n) page += U("L" + std::to_string(n)) + u"<BR>";
  page += u"</NOBR>";
  if (links) page += u"<BR>[links]";
  return page;
}

std::vector<std::string> NumberedLines(int count) {
  std::vector<std::string> lines;
  for (int n = 1; n <= count; ++n) lines.push_back("L" + std::to_string(n));
  return lines;
}

}  // namespace

TEST_F(ResultListTest, ThePageWindowFollowsTheKindThePageSizeAndThePage) {
  WriteList(NumberedLines(5000), 8, 5000);
  struct Case {
    int kind;
    int32_t unit, hits, page;
    const char16_t* first;
    int from, to;
    bool links;
  } cases[] = {
      {1, 20, 57, 3, u"", 41, 57, true},     {1, 20, 57, 1, u"first", 1, 20, true},
      {1, 20, 57, 3, u"first", 1, 17, true}, {2, 20, 57, 2, u"", 21, 40, true},
      {4, 20, 57, 1, u"", 1, 20, true},      {1, 999, 5000, 3, u"", 1, 5000, false},
      {2, 57, 57, 1, u"", 1, 57, false},     {1, 20, 60, 3, u"", 41, 60, true},
      {3, 20, 57, 2, u"", 1, 57, false},     {7, 20, 57, 2, u"", 1, 57, false},
      {2, 20, 30, 3, u"", 41, 30, true},     {1, 20, 15, 3, u"", 1, 15, false},
      {1, 20, 57, 1, u"First", 1, 20, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "kind " << c.kind << " U " << c.unit << " H " << c.hits << " P " << c.page);
    EXPECT_EQ(MakeList(c.kind, c.unit, c.hits, c.page, c.first),
              Page(c.hits, c.from, c.to, c.links));
  }
}

TEST_F(ResultListTest, ZeroOrNegativeHitsGiveTheExactZeroPageWithoutOpeningAFile) {
  for (int32_t hits : {0, -3}) {
    EXPECT_EQ(MakeList(1, 20, hits, 1), u"<HEAD><BASEFONT SIZE=2></HEAD>\u3000検索結果 0件<BR>");
  }
}

TEST_F(ResultListTest, LinesAreTheRecordTextBeforeItsNul) {
  WriteList({"", "\x83\x41\x83\x43", std::string("ab\0cd", 5), "12345678"}, 8, 4);
  EXPECT_EQ(MakeList(3, 0, 4, 0),
            u"<HEAD><BASEFONT SIZE=2></HEAD>\u3000検索結果 4件<BR><NOBR><BR>アイ<BR>ab<BR>"
            u"12345678<BR></NOBR>");  // the last record has no NUL and is taken whole
}

TEST_F(ResultListTest, ReadsOutsideTheFilesFailTheRequest) {
  WriteList(NumberedLines(3), 8, 3);
  auto errorOf = [&](int kind, int32_t unit, int32_t hits, int32_t page) {
    try {
      MakeList(kind, unit, hits, page);
    } catch (const vb::AutomationError& e) {
      return e.number();
    }
    return 0;
  };
  EXPECT_EQ(errorOf(3, 0, 4, 1), vb::kInputPastEndOfFile);  // the pool holds 3 hits
  EXPECT_EQ(errorOf(2, 2, 3, 0), vb::kBadRecordNumber);     // page 0 starts before the pool
  test_support::WritePool(data_.Host("sid4.adp"), {1, 9});
  EXPECT_EQ(errorOf(3, 0, 2, 1), vb::kInputPastEndOfFile);  // record 9 is past the list
  // A list file cut inside the text of its last record: the half line is not shown; cut in
  // the filler after the text, the line is whole.
  const std::string whole = test_support::ReadFile(data_.Host("list.lst"));
  test_support::WritePool(data_.Host("sid4.adp"), {3});
  test_support::WriteFile(data_.Host("list.lst"), whole.substr(0, 17));
  EXPECT_EQ(errorOf(3, 0, 1, 1), vb::kInputPastEndOfFile);
  test_support::WriteFile(data_.Host("list.lst"), whole.substr(0, 19));
  EXPECT_EQ(errorOf(3, 0, 1, 1), 0);
  test_support::WriteFile(data_.Host("list.lst"), whole);
  test_support::WritePool(data_.Host("sid4.adp"), {0});
  EXPECT_EQ(errorOf(3, 0, 1, 1), vb::kBadRecordNumber);
  test_support::WriteFile(data_.Host("list.inf"), "0\r\n");
  EXPECT_EQ(errorOf(3, 0, 1, 1), vb::kBadRecordNumber);
  EXPECT_EQ(errorOf(2, 2147483647, 2147483647, 2), vb::kOverflow);
}

TEST_F(ResultListTest, FullTextLinesCarryTheWordsAndSwitchTheModeOn) {
  const std::string line = "<A HREF=\"honmon.asp?no=1&mode=0\">x</A>mode";
  WriteList({line}, 64, 1);
  SetWord(0, com::Variant(u"ab"));
  SetWord(1, com::Variant(u""));
  SetWord(2, com::Variant(u"アイ"));
  SetWord(3, com::Variant::Null());
  const std::u16string words = u"word1=%82%81%82%82&word3=%83%41%83%43&mode";
  EXPECT_EQ(
      MakeList(1, 20, 1, 1),
      u"<HEAD><BASEFONT SIZE=2></HEAD>\u3000検索結果 1件<BR><NOBR><A HREF=\"honmon.asp?no=1&" +
          words + u"=1\">x</A>" + words + u"<BR></NOBR>");
  for (int kind : {2, 3, 4}) {
    EXPECT_NE(MakeList(kind, 20, 1, 1).find(U(line)), std::u16string::npos) << kind;
  }
}

// The line rewrite is one pass over the line; held here against the two replacements done
// one after the other, on lines where "mode", "mode=0" and the words' own text meet.
TEST_F(ResultListTest, TheLineRewriteIsBothReplacementsInTurn) {
  auto replaceAll = [](std::u16string text, std::u16string_view from, std::u16string_view to) {
    std::u16string out;
    size_t at = 0;
    for (size_t found; (found = text.find(from, at)) != std::u16string::npos;
         at = found + from.size()) {
      out += text.substr(at, found - at);
      out += to;
    }
    return out + text.substr(at);
  };
  SetWord(0, com::Variant(u"mode=0"));
  SetWord(4, com::Variant(u"ア"));
  const std::u16string words = u"word1=" + EncodeWord(com::Variant(u"mode=0")) + u"&word5=" +
                               EncodeWord(com::Variant(u"ア")) + u"&mode";
  for (const char16_t* line :
       {u"", u"mode", u"mode=0", u"mode=00", u"mode=1", u"mode=", u"modemode=0mode", u"mmode=0",
        u"mod", u"mode=0mode=0", u"=0mode", u"modmode=0e", u"<A HREF=\"x.asp?no=1&mode=0\">x</A>",
        u"MODE=0 mode =0"}) {
    SCOPED_TRACE(win32::ToUtf8(line));
    EXPECT_EQ(probe_.SubAddWordQuery(line),
              replaceAll(replaceAll(line, u"mode=0", u"mode=1"), u"mode", words));
  }
}

TEST_F(ResultListTest, EncodeUrlByByteClass) {
  struct Case {
    const char16_t* text;
    const char16_t* encoded;
  } cases[] = {
      {u"", u""},
      {u"a b", u"a+b"},
      {u"A@Z_*-.09az", u"A@Z_*-.09az"},
      {u"/", u"%2F"},
      {u"+", u"%2B"},
      {u"~", u"%7E"},
      {u"&", u"%26"},
      {u"=", u"%3D"},
      {u"%", u"%25"},
      {u"\t", u"%09"},
      {u"\n", u"%0A"},
      {u"!\"#$'()", u"%21%22%23%24%27%28%29"},
      {u",:;<>?[\\]^`{|}", u"%2C%3A%3B%3C%3E%3F%5B%5C%5D%5E%60%7B%7C%7D"},
      {u"\uFF71", u"%B1"},  // half-width katakana
      {u"ア", u"%83%41"},   // the second byte is encoded too
      {u"検索", u"%8C%9F%8D%F5"},
      {u"\u2170", u"%FA@"},  // FA 40: a first byte above EF stands alone
      {u"\u7E8A", u"%FA%5C"},
      {u"\uE000", u"%F0@"},
      {u"\u00A5", u"%3F"},  // not in the code page
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Encode(c.text), c.encoded) << win32::ToUtf8(c.text);
  }
}

// The word is widened whole, then cut at a character boundary only when its full-width form
// needs more than the 199 bytes of the link's buffer: a half-width word with voiced marks
// encodes as its full-width spelling does.
TEST_F(ResultListTest, EncodeWordWidensFirstAndCutsWhatDoesNotFit) {
  auto repeat = [](std::u16string_view text, int times) {
    std::u16string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
  };
  struct Case {
    const char* what;
    std::u16string word;
    std::u16string encoded;
  } cases[] = {
      {"a1", u"a1", u"%82%81%82%50"},
      {"99 ｶﾞ fit", repeat(u"\uFF76\uFF9E", 99), repeat(u"%83%4B", 99)},
      {"100 ｶﾞ are cut to 99", repeat(u"\uFF76\uFF9E", 100), repeat(u"%83%4B", 99)},
      {"100 ガ are cut to 99", repeat(u"ガ", 100), repeat(u"%83%4B", 99)},
      {"150 x are cut to 99", std::u16string(150, u'x'), repeat(u"%82%98", 99)},
      {"198 bytes and a half-width letter", repeat(u"ア", 99) + u"x", repeat(u"%83%41", 99)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(EncodeWord(com::Variant(c.word)), c.encoded);
  }
  EXPECT_EQ(EncodeWord(com::Variant(LONG{12})), u"%82%50%82%51");
}

}  // namespace mirvale
