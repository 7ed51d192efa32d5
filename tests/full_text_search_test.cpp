// The full-text searches from the page's call to the returned HTML, over a data set built by
// mkdataset and the real engine and pool library: the words combined by their connectors, the
// hits kept in the ticked books, the per-book search with the headword hits first, words as
// users type them, the paging links followed there and back as the site follows them, and
// each failure of the pool library with its text. Afterwards the work directory holds nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <map>
#include <regex>

#include "platform/win32/code_page.h"
#include "platform/win32/fault_injection.h"
#include "tests/support/data_set.h"

namespace {

using test_support::DataSet;
using Hits = std::vector<int>;
using Names = std::vector<std::string>;

// Three words over nine records; record n is the n-th line (the books are in order).
//   X アスピリン: 1 2 4 6 8, in the headword of 1 and 8
//   Y カフェイン: 2 3 4 7 9, in the headword of 3
//   Z ビタミン:   4 6 8 9,   in the headword of 6
//   D DNA:        5
std::vector<std::string> Records() {
  std::string books = R"({"books": [)";
  for (int b = 1; b <= 12; ++b) books += (b > 1 ? ", " : "") + ("\"B" + std::to_string(b) + "\"");
  return {
      books + "]}",
      R"({"book": 1, "headword": "アスピリン錠", "body": "<P>解熱鎮痛</P>"})",
      R"({"book": 1, "headword": "頭痛薬", "body": "<P>アスピリンとカフェイン</P>"})",
      R"({"book": 2, "headword": "カフェイン", "body": "<P>眠気覚まし</P>"})",
      R"({"book": 2, "headword": "総合感冒薬", "body": "<P>アスピリンとカフェインとビタミン</P>"})",
      R"({"book": 3, "headword": "遺伝子", "body": "<P>DNAの構造</P>"})",
      R"({"book": 5, "headword": "ビタミン剤", "body": "<P>アスピリン配合</P>"})",
      R"({"book": 5, "headword": "鎮痛薬", "body": "<P>カフェイン少量</P>"})",
      R"({"book": 7, "headword": "アスピリン", "body": "<P>ビタミン</P>"})",
      R"({"book": 12, "headword": "栄養剤", "body": "<P>ビタミンとカフェイン</P>"})",
  };
}

struct Line {
  int book;
  const char16_t* headword;
};
const std::map<int, Line> kLines = {
    {1, {1, u"アスピリン錠"}}, {2, {1, u"頭痛薬"}},     {3, {2, u"カフェイン"}},
    {4, {2, u"総合感冒薬"}},   {5, {3, u"遺伝子"}},     {6, {5, u"ビタミン剤"}},
    {7, {5, u"鎮痛薬"}},       {8, {7, u"アスピリン"}}, {9, {12, u"栄養剤"}},
};

const char16_t kX[] = u"アスピリン", kY[] = u"カフェイン", kZ[] = u"ビタミン";
const char16_t kZeroPage[] = u"<HEAD><BASEFONT SIZE=2></HEAD>\u3000検索結果 0件<BR>";

std::u16string U(const std::string& ascii) {
  return std::u16string(ascii.begin(), ascii.end());
}

// The list line of record n with the word parameters `words` ("word1=...&").
std::u16string ListLine(int n, const std::u16string& words) {
  const Line& line = kLines.at(n);
  return u"<A HREF=\"honmon.asp?no=" + U(std::to_string(n)) + u"&" + words +
         u"mode=1\" TARGET=\"frame_honmon\">【B" + U(std::to_string(line.book)) + u"】" +
         line.headword + u"</A><BR>";
}

// The unpaged page of `hits`, in that order.
std::u16string Page(const Hits& hits, const std::u16string& words) {
  if (hits.empty()) return kZeroPage;
  std::u16string page = u"<HEAD><BASEFONT SIZE=2></HEAD>\u3000検索結果 " +
                        U(std::to_string(hits.size())) + u"件<BR><NOBR>";
  for (int n : hits) page += ListLine(n, words);
  return page + u"</NOBR>";
}

// The record numbers of a page's list lines, in order.
Hits Listed(const std::u16string& page) {
  Hits hits;
  std::string utf8 = win32::ToUtf8(page);
  std::regex no("honmon\\.asp\\?no=([0-9]+)&");
  for (auto it = std::sregex_iterator(utf8.begin(), utf8.end(), no); it != std::sregex_iterator();
       ++it) {
    hits.push_back(std::stoi((*it)[1]));
  }
  return hits;
}

struct Request {
  std::u16string words[3];
  std::u16string andOr[2] = {u"AND", u"AND"};
  std::u16string checks[12] = {u"1", u"1", u"1", u"1", u"1", u"1",
                               u"1", u"1", u"1", u"1", u"1", u"1"};
  int32_t unit = 20, pos = 1;
  std::u16string first = u"first";
};

Request Words(std::u16string w1, std::u16string w2 = u"", std::u16string w3 = u"",
              std::u16string andOr1 = u"AND", std::u16string andOr2 = u"AND") {
  Request r;
  r.words[0] = std::move(w1);
  r.words[1] = std::move(w2);
  r.words[2] = std::move(w3);
  r.andOr[0] = std::move(andOr1);
  r.andOr[1] = std::move(andOr2);
  return r;
}

Request InBooks(Request r, std::initializer_list<int> books) {
  for (std::u16string& check : r.checks) check = u"";
  for (int b : books) r.checks[b - 1] = u"1";
  return r;
}

// Mirvale.Search and the engine deployed over the data set of `records`.
class SearchCaller : public ::testing::Test {
 public:
  explicit SearchCaller(const std::vector<std::string>& records) : set_(records) {}

  std::u16string Search(const char16_t* method, const Request& r) {
    std::vector<com::Variant> v{com::Variant(set_.Root()),
                                com::Variant(r.first),
                                com::Variant(U(std::to_string(r.unit))),
                                com::Variant(U(std::to_string(r.pos))),
                                com::Variant(u"0"),
                                com::Variant(u"5"),
                                com::Variant(r.words[0]),
                                com::Variant(r.andOr[0]),
                                com::Variant(r.words[1]),
                                com::Variant(r.andOr[1]),
                                com::Variant(r.words[2])};
    for (const std::u16string& check : r.checks) v.emplace_back(check);
    auto search = deployment_.Create();
    com::Variant result;
    EXPECT_EQ(test_support::InvokeByName(search.get(), method, v, &result), S_OK);
    return std::u16string(result.text());
  }
  Names WorkFiles() const {
    Names files;
    for (std::string& name : test_support::FileNames(deployment_.directory().path())) {
      if (name.rfind("lib", 0) != 0) files.push_back(std::move(name));
    }
    return files;
  }
  void ClearWorkFiles() const {
    for (const std::string& name : WorkFiles()) {
      std::filesystem::remove_all(deployment_.directory().Host(name));
    }
  }

 protected:
  DataSet set_;
  test_support::SearchDeployment deployment_;
};

class FullTextEndToEndTest : public SearchCaller {
 protected:
  FullTextEndToEndTest() : SearchCaller(Records()) {}
};

// The word parameters of the list lines for the words given as they were typed.
const std::u16string kWX = u"word1=%83%41%83%58%83%73%83%8A%83%93&";
const std::u16string kWY2 = u"word2=%83%4A%83%74%83%46%83%43%83%93&";
const std::u16string kWZ3 = u"word3=%83%72%83%5E%83%7E%83%93&";

TEST_F(FullTextEndToEndTest, WordsCombineByTheirConnectorsLeftToRight) {
  struct Case {
    Request request;
    Hits hits;
    std::u16string words;
  } cases[] = {
      {Words(kX, kY, u"", u"AND"), {2, 4}, kWX + kWY2},
      {Words(kX, kY, u"", u"OR"), {1, 2, 3, 4, 6, 7, 8, 9}, kWX + kWY2},
      {Words(kX, kY, u"", u"and"), {1, 2, 3, 4, 6, 7, 8, 9}, kWX + kWY2},
      {Words(kX, kY, kZ, u"AND", u"OR"), {2, 4, 6, 8, 9}, kWX + kWY2 + kWZ3},
      {Words(kX, kY, kZ, u"OR", u"AND"), {4, 6, 8, 9}, kWX + kWY2 + kWZ3},
      {Words(kX, kY, kZ, u"AND", u"AND"), {4}, kWX + kWY2 + kWZ3},
      {Words(kX, u"", kZ, u"AND", u"OR"), {1, 2, 4, 6, 8, 9}, kWX + kWZ3},
      {Words(kX, u"", kZ, u"OR", u"AND"), {4, 6, 8}, kWX + kWZ3},
      {Words(u"", kY), {2, 3, 4, 7, 9}, kWY2},
      {Words(u"", u"", kZ), {4, 6, 8, 9}, kWZ3},
      {Words(kX, u"セフェム"), {}, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "row " << &c - cases);
    EXPECT_EQ(Search(u"SearchTessaraI", c.request), Page(c.hits, c.words));
    EXPECT_EQ(WorkFiles(), Names{});
  }
}

TEST_F(FullTextEndToEndTest, TheTestSearchLooksUpInTheSecondModeOfTheIndex) {
  // Mode 2 of the whole index is the headwords'.
  EXPECT_EQ(Search(u"SearchTessara_Test", Words(kX)), Page({1, 8}, kWX));
  EXPECT_EQ(Listed(Search(u"SearchTessara_Test", Words(kX, kY, kZ, u"OR", u"OR"))),
            (Hits{1, 3, 6, 8}));
  EXPECT_EQ(WorkFiles(), Names{});
}

TEST_F(FullTextEndToEndTest, OnlyTheHitsInTheTickedBooksStay) {
  Request odd = Words(kX);
  for (std::u16string& check : odd.checks) check = u"";
  odd.checks[0] = u"0";
  odd.checks[1] = u" 1";
  odd.checks[3] = u"1 ";
  odd.checks[4] = u"1";
  struct Case {
    Request request;
    Hits hits;
  } cases[] = {
      {Words(kX), {1, 2, 4, 6, 8}},
      {InBooks(Words(kX), {2, 5}), {4, 6}},
      {InBooks(Words(kX), {}), {1, 2, 4, 6, 8}},  // no book ticked is every book
      {odd, {6}},
      {InBooks(Words(kX, kZ, u"", u"AND"), {5, 7, 12}), {6, 8}},
      {InBooks(Words(kY), {3, 4, 6}), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "row " << &c - cases);
    EXPECT_EQ(Listed(Search(u"SearchTessaraI", c.request)), c.hits);
    EXPECT_EQ(WorkFiles(), Names{});
  }
  EXPECT_EQ(Search(u"SearchTessaraI", InBooks(Words(kX), {2, 5})), Page({4, 6}, kWX));
}

TEST_F(FullTextEndToEndTest, ThePerBookSearchListsTheHeadwordHitsFirst) {
  struct Case {
    Request request;
    Hits hits;
  } cases[] = {
      {InBooks(Words(kX), {1, 2, 7}), {1, 8, 2, 4}},
      {Words(kZ), {6, 4, 8, 9}},
      {InBooks(Words(kX, kY, u"", u"OR"), {1, 2}), {1, 3, 2, 4}},
      {InBooks(Words(kX, kY, u"", u"AND"), {1, 2}), {2, 4}},
      {InBooks(Words(kX, u"", kZ, u"AND", u"OR"), {2, 5, 7}), {6, 8, 4}},
      {InBooks(Words(kX, u"", kZ, u"OR", u"AND"), {2, 5, 7}), {4, 6, 8}},  // no headword has both
      {InBooks(Words(kX), {3, 12}), {}},
      {InBooks(Words(kX, kY, kZ, u"OR", u"OR"), {}), {}},  // no book: no word pool, no hit
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "row " << &c - cases);
    EXPECT_EQ(Listed(Search(u"SearchTessaraI0", c.request)), c.hits);
    EXPECT_EQ(WorkFiles(), Names{});
  }
  EXPECT_EQ(Search(u"SearchTessaraI0", InBooks(Words(kX), {1, 2, 7})), Page({1, 8, 2, 4}, kWX));
  EXPECT_EQ(Search(u"SearchTessaraI0", InBooks(Words(kX), {})), kZeroPage);
}

TEST_F(FullTextEndToEndTest, WordsAsUsersTypeThemFindTheSameRecords) {
  struct Case {
    const char16_t* word;
    Hits hits;
  } cases[] = {
      {u"あすぴりん", {1, 2, 4, 6, 8}},  // hiragana finds katakana
      {u"ｱｽﾋﾟﾘﾝ", {1, 2, 4, 6, 8}},      // half-width katakana with a separate mark
      {u"アスヒリン", {1, 2, 4, 6, 8}},  // voiced marks do not count
      {u"かふぇいん", {2, 3, 4, 7, 9}},  // small kana are enlarged
      {u"dna", {5}},
      {u"ｄｎａ", {5}},
      {u"D・N・A", {5}},
      {u"\u3000ＤＮＡ ", {5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(win32::ToUtf8(c.word));
    EXPECT_EQ(Listed(Search(u"SearchTessaraI", Words(c.word))), c.hits);
    Hits perBook = Listed(Search(u"SearchTessaraI0", Words(c.word)));
    std::sort(perBook.begin(), perBook.end());
    EXPECT_EQ(perBook, c.hits);
  }
  // The links carry the word as typed, widened.
  EXPECT_EQ(Search(u"SearchTessaraI", Words(u"dna")), Page({5}, u"word1=%82%84%82%8E%82%81&"));
}

// --- Paging, followed as the site follows the links ---

// The bytes of a query-string value: "%XX" is a byte, "+" a space.
std::string PercentDecoded(const std::string& value) {
  std::string bytes;
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '+') {
      bytes += ' ';
    } else if (value[i] == '%' && i + 2 < value.size()) {
      bytes += static_cast<char>(std::stoi(value.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      bytes += value[i];
    }
  }
  return bytes;
}

// The request that book_sub.asp makes of the link `href`, as the site reads its parameters.
Request Followed(const std::string& href) {
  std::map<std::string, std::u16string> p;
  std::string query = href.substr(href.find('?') + 1);
  for (size_t at = 0; at <= query.size();) {
    size_t end = std::min(query.find('&', at), query.size());
    std::string pair = query.substr(at, end - at);
    size_t eq = pair.find('=');
    p[PercentDecoded(pair.substr(0, eq))] = win32::FromCp932(PercentDecoded(pair.substr(eq + 1)));
    at = end + 1;
  }
  EXPECT_EQ(p[win32::ToCp932(u"検索")], u"検索");
  Request r;
  r.first = u"";
  r.unit = std::stoi(win32::ToUtf8(p["unit"]));
  r.pos = std::stoi(win32::ToUtf8(p["pos"]));
  r.andOr[0] = p["AO1"];
  r.andOr[1] = p["AO2"];
  for (int w = 0; w < 3; ++w) r.words[w] = p["words" + std::to_string(w + 1)];
  for (int b = 0; b < 12; ++b) r.checks[b] = p["ck" + std::to_string(b + 1)];
  return r;
}

// The hrefs of the links whose text is `text` ("次の10件→").
std::vector<std::string> Links(const std::u16string& page, const std::u16string& text) {
  std::vector<std::string> hrefs;
  std::string utf8 = win32::ToUtf8(page), wanted = win32::ToUtf8(text);
  std::regex link("<A HREF=\"([^\"]*)\"TARGET=\"frame_list\">([^<]*)</A>");
  for (auto it = std::sregex_iterator(utf8.begin(), utf8.end(), link); it != std::sregex_iterator();
       ++it) {
    if ((*it)[2] == wanted) hrefs.push_back((*it)[1]);
  }
  return hrefs;
}

// 25 records with "R&D 5%=" in books 4 and 9, and one in book 10 without the "=".
std::vector<std::string> PagingRecords() {
  std::vector<std::string> records;
  for (int i = 1; i <= 25; ++i) {
    records.push_back(R"({"book": )" + std::to_string(i <= 12 ? 4 : 9) + R"(, "headword": "指針)" +
                      std::to_string(i) + R"(", "body": "<P>R&amp;D 5%=半量 ほか</P>"})");
  }
  records.push_back(R"({"book": 10, "headword": "別", "body": "<P>R&amp;D 5%</P>"})");
  return records;
}

class FullTextPagingTest : public SearchCaller {
 protected:
  FullTextPagingTest() : SearchCaller(PagingRecords()) {}
};

Hits Range(int from, int to) {
  Hits hits;
  for (int n = from; n <= to; ++n) hits.push_back(n);
  return hits;
}

TEST_F(FullTextPagingTest, AWordWithQueryCharactersGoesThroughThePagingLinksAndBack) {
  Request first = InBooks(Words(u"r&d 5%=", u"", u"", u"AND", u"OR"), {4, 9, 10});
  first.unit = 10;
  for (const char16_t* method : {u"SearchTessaraI", u"SearchTessaraI0"}) {
    SCOPED_TRACE(win32::ToUtf8(method));
    std::u16string page1 = Search(method, first);
    EXPECT_EQ(Listed(page1), Range(1, 10));
    EXPECT_NE(page1.find(u"検索結果 25件<BR><NOBR>\u30001\uFF5E10件<A HREF"), std::u16string::npos);
    ASSERT_EQ(Links(page1, u"←前の10件"), std::vector<std::string>{});
    std::vector<std::string> next = Links(page1, u"次の10件→");
    ASSERT_EQ(next.size(), 2u);  // above and below the list
    EXPECT_EQ(next[0], next[1]);
    EXPECT_NE(next[0].find("&AO1=AND&AO2=OR&words1="), std::string::npos) << next[0];
    EXPECT_TRUE(next[0].ends_with("&ck4=1&ck9=1&ck10=1")) << next[0];

    Request second = Followed(next[0]);
    EXPECT_EQ(second.words[0], u"ｒ＆ｄ\u3000５％＝");  // widened, and back whole
    EXPECT_EQ(second.pos, 2);
    std::u16string page2 = Search(method, second);
    EXPECT_EQ(Listed(page2), Range(11, 20));
    EXPECT_NE(page2.find(u"←前の10件</A>11\uFF5E20件<A"), std::u16string::npos);

    std::u16string page3 = Search(method, Followed(Links(page2, u"次の10件→").at(0)));
    EXPECT_EQ(Listed(page3), Range(21, 25));
    EXPECT_NE(page3.find(u"</A>21\uFF5E25件</NOBR><BR><BR><NOBR>"), std::u16string::npos);
    EXPECT_EQ(Links(page3, u"次の10件→"), std::vector<std::string>{});

    EXPECT_EQ(Search(method, Followed(Links(page3, u"←前の10件").at(0))), page2);
    std::u16string back = Search(method, Followed(Links(page2, u"←前の10件").at(0)));
    EXPECT_EQ(Listed(back), Range(1, 10));
    EXPECT_EQ(Links(back, u"←前の10件"), std::vector<std::string>{});
    EXPECT_EQ(WorkFiles(), Names{});
  }
}

// --- Failures of the pool library, one operation at a time ---

std::u16string WordsFailure(int number, const char16_t* trace = u"SubAdrWords1()<BR>") {
  return u"アドレスプールファイル結合処理（全文検索用）失敗（" +
         std::u16string(1, char16_t(u'０' + number)) + u"）<BR>" + trace +
         u"KxStdAddressX<BR>-5<BR>";
}
std::u16string BooksFailure(int number) {
  return u"各書籍ADPの論理演算失敗（" + std::u16string(1, char16_t(u'０' + number)) +
         u"）<BR>SubAdrBook1()<BR>KxStdAddressX<BR>-5<BR>";
}
std::u16string GatherFailure(int number, const char16_t* files) {
  return u"各書籍各TSRのADPの論理演算失敗（" + std::u16string(1, char16_t(u'０' + number)) +
         u"）<BR>tmpFiles=" + files + u"<BR>" + (number <= 3 ? u"SubTsrAdr1()" : u"SubTsrAdr0()") +
         u"<BR>KxStdAddressX<BR>-5<BR>";
}

// The common failure text: a description, its number and the error of the last outside call.
bool IsCommonFailure(const std::u16string& text) {
  return std::regex_match(win32::ToUtf8(text), std::regex("[A-Za-z/ ]+\\(-?[0-9]+\\)[0-9]+"));
}

struct Failures {
  std::vector<std::u16string> steps;  // the texts of the steps, in order
  int common = 0;                     // calls that ended with the common failure text
};

// `method` with `r` once for each write of the request (the pool library writes every output
// with one), that write made to fail: the failure texts, each of which left no work file
// behind (the common failure text, which the engine's and the server's own writes end in,
// leaves the request's files; they are cleared), and then, with no write left to fail, the
// page of a call without a fault.
Failures FailuresOfEachWrite(SearchCaller& caller, const char16_t* method, const Request& r) {
  const std::u16string page = caller.Search(method, r);
  Failures failures;
  for (int64_t n = 1;; ++n) {
    win32::InjectedFault unwritable(win32::FileOperation::kWrite, n, ENOSPC);
    std::u16string result = caller.Search(method, r);
    if (!unwritable.fired()) {
      EXPECT_EQ(result, page);
      return failures;
    }
    if (IsCommonFailure(result)) {
      ++failures.common;
      caller.ClearWorkFiles();
      continue;
    }
    failures.steps.push_back(result);
    EXPECT_EQ(caller.WorkFiles(), Names{});
  }
}

TEST_F(FullTextEndToEndTest, EachFailingPoolOperationOfTheWholeIndexSearchGivesItsText) {
  struct Case {
    Request request;
    std::vector<std::u16string> failures;
  } cases[] = {
      {InBooks(Words(kX, kY, kZ, u"AND", u"AND"), {2, 5}),
       {WordsFailure(1), WordsFailure(5), BooksFailure(2), BooksFailure(3)}},
      {Words(kX, kY, u"", u"OR"), {WordsFailure(2), WordsFailure(7), BooksFailure(0)}},
      {InBooks(Words(kX), {}),
       {WordsFailure(3), WordsFailure(7), BooksFailure(1), BooksFailure(3)}},
      {InBooks(Words(u"", u"", kZ), {2}), {WordsFailure(4), BooksFailure(2), BooksFailure(3)}},
      {InBooks(Words(kX, kY, kZ, u"OR", u"OR"), {1}),
       {WordsFailure(2), WordsFailure(6), BooksFailure(2), BooksFailure(3)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "row " << &c - cases);
    Failures failures = FailuresOfEachWrite(*this, u"SearchTessaraI", c.request);
    EXPECT_EQ(failures.steps, c.failures);
    EXPECT_GT(failures.common, 0);  // the word pools' writes
  }
}

TEST_F(FullTextEndToEndTest, EachFailingPoolOperationOfThePerBookSearchGivesItsText) {
  struct Case {
    Request request;
    std::vector<std::u16string> failures;
  } cases[] = {
      {InBooks(Words(kX, kY, u"", u"AND"), {1, 2}),
       {GatherFailure(1, u"sid5_2tmp01_1.adp,sid5_2tmp02_1.adp"),
        GatherFailure(2, u"sid5_2tmp01_2.adp,sid5_2tmp02_2.adp"),
        GatherFailure(4, u"sid5_2tmp01_4.adp,sid5_2tmp02_4.adp"),
        GatherFailure(5, u"sid5_2tmp01_5.adp,sid5_2tmp02_5.adp"), WordsFailure(1), WordsFailure(7),
        // SubAdrWords0 replaces SubAdrWords1's mTempAdp, written beside it with one write.
        WordsFailure(1, u"SubAdrWords0()<BR>"), WordsFailure(7, u"SubAdrWords0()<BR>")}},
      {InBooks(Words(u"", u"", kZ, u"OR", u"OR"), {5}),
       {GatherFailure(3, u"sid5_2tmp05_3.adp"), GatherFailure(6, u"sid5_2tmp05_6.adp"),
        WordsFailure(4), WordsFailure(4, u"SubAdrWords0()<BR>")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "row " << &c - cases);
    // The engine's and the server's own writes (the word pools, the converted pools, the
    // copies, the sort) fail with the common failure text.
    EXPECT_EQ(FailuresOfEachWrite(*this, u"SearchTessaraI0", c.request).steps, c.failures);
  }
}

}  // namespace
