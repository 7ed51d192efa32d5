// The site's pages over a data set built by the test, with Mirvale.Search and the full-text
// engine deployed and registered privately (the content server is not): the search form with
// the data set's book titles, the alphabetic search from the page's request to the list, the
// checks of the server pages, and the program's start.
#include "site/site_pages.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <future>
#include <regex>

#include "site/host_test_support.h"
#include "tests/support/data_set.h"

extern char** environ;

namespace site {
namespace {

using testing::RunningHost;
using testing::Utf8Body;

std::vector<std::string> Records() {
  return {
      R"({"books": ["内科", "外科 & 救急", "小児科", "四", "五", "六", "七", "八", "九", "十", "十一", "十二"]})",
      R"({"book": 2, "headword": "解熱鎮痛薬A", "body": "<P>本文</P>", "codes": ["TA 123", "KH 101"], "aux": [{"table": "zu", "html": "<P>図</P>"}]})",
      R"({"book": 1, "headword": "降圧薬B", "body": "<P>本文</P>", "codes": ["ta-456"]})",
      R"({"book": 3, "headword": "整腸薬C", "body": "<P>本文</P>", "codes": ["XTA 9"]})",
  };
}

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

class SitePagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string warning;
    context_ = {set_.Root(true), DataSetInfo::Load(set_.Host("set"), &warning)};
    EXPECT_EQ(warning, "");
    AddSitePages(site_.host(), context_);
    site_.Start();
  }

  std::string Page(const std::string& target, int status = 200) {
    auto result = site_.Client()->Get(target.c_str());
    EXPECT_TRUE(result);
    if (!result) return {};
    EXPECT_EQ(result->status, status) << target;
    EXPECT_EQ(result->get_header_value("Content-Type"), "text/html; charset=Shift_JIS");
    return Utf8Body(result);
  }

  test_support::SearchDeployment deployment_;
  test_support::DataSet set_{Records()};
  SiteContext context_;
  RunningHost site_;
};

TEST_F(SitePagesTest, TheSearchFormsCarryTheBookTitlesAndTheParametersOfTheResultPages) {
  std::string frames = Page("/");
  for (const char* frame :
       {"name=\"frame_search\"", "name=\"frame_list\"", "name=\"frame_honmon\""}) {
    EXPECT_TRUE(Has(frames, frame)) << frame;
  }
  std::string book = Page("/search.asp");
  EXPECT_TRUE(Has(book, "action=\"book_sub.asp\" method=\"post\" target=\"frame_list\""));
  EXPECT_TRUE(Has(book, "name=\"ck1\" value=\"1\" checked>内科</label>"));
  EXPECT_TRUE(Has(book, "name=\"ck2\" value=\"1\" checked>外科 &amp; 救急</label>"));
  EXPECT_TRUE(Has(book, "name=\"ck12\" value=\"1\" checked>十二</label>"));
  for (const char* field : {"words1", "words2", "words3", "AO1", "AO2", "unit", "kind"}) {
    EXPECT_TRUE(Has(book, "name=\"" + std::string(field) + "\"")) << field;
  }
  EXPECT_TRUE(Has(book, "name=\"first\" value=\"first\""));
  EXPECT_TRUE(Has(book, "name=\"検索\" value=\"検索\""));
  std::string drug = Page("/search.asp?tab=drug");
  EXPECT_TRUE(Has(drug, "action=\"medicine_joken_sub.asp\""));
  EXPECT_TRUE(Has(drug, "name=\"words6\""));
  std::string headword = Page("/search.asp?tab=headword");
  EXPECT_TRUE(Has(headword, "action=\"act_ref.asp\""));
  EXPECT_TRUE(Has(headword, "<option value=\"5\">薬効分類</option>"));
  EXPECT_TRUE(Has(Page("/search.asp?tab=alpha"), "action=\"alpha_sub.asp\""));
}

TEST_F(SitePagesTest, TheAlphabeticSearchListsTheCodesOfTheWord) {
  const std::string kLines =
      "<NOBR><A HREF=\"honmon.asp?no=1&mode=0\" TARGET=\"frame_honmon\">ta-456</A>　降圧薬B<BR>"
      "<A HREF=\"honmon.asp?no=2&mode=0\" TARGET=\"frame_honmon\">TA 123</A>　解熱鎮痛薬A<BR>"
      "</NOBR>";
  std::string byQuery = Page("/alpha_sub.asp?word=ta");
  EXPECT_TRUE(Has(byQuery, "識別コード検索　「ta」"));
  EXPECT_TRUE(Has(byQuery, "　検索結果 2件<BR>" + kLines)) << byQuery;

  // The form posts Shift-JIS: "ＴＡ" in full width finds the same codes.
  auto posted =
      site_.Client()->Post("/alpha_sub.asp", "word=%82%73%82%60&%8C%9F%8D%F5=%8C%9F%8D%F5",
                           "application/x-www-form-urlencoded");
  ASSERT_TRUE(posted);
  EXPECT_TRUE(Has(Utf8Body(posted), "「ＴＡ」"));
  EXPECT_TRUE(Has(Utf8Body(posted), kLines));
  // Every pool of the request is gone again.
  for (const auto& entry : std::filesystem::directory_iterator(deployment_.directory().path())) {
    EXPECT_NE(entry.path().filename().string().rfind("sid", 0), 0u) << entry.path();
  }
}

// Sessions run in parallel, each with work files of its own: no search sees another's hits.
TEST_F(SitePagesTest, SearchesOfManySessionsAtOnceEachGetTheirOwnHits) {
  struct Search {
    const char* target;
    const char* count;
  };
  const Search kSearches[] = {{"/alpha_sub.asp?word=ta", "検索結果 2件"},
                              {"/alpha_sub.asp?word=kh", "検索結果 1件"},
                              {"/alpha_sub.asp?word=xta", "検索結果 1件"},
                              {"/alpha_sub.asp?word=zz", "検索結果 0件"}};
  std::vector<std::future<int>> sessions;
  for (int s = 0; s < 8; ++s) {
    sessions.push_back(std::async(std::launch::async, [&, s] {
      auto client = site_.Client();
      int right = 0;
      std::string cookie;
      for (int n = 0; n < 12; ++n) {
        const Search& search = kSearches[(s + n) % 4];
        auto result = cookie.empty() ? client->Get(search.target)
                                     : client->Get(search.target, testing::CookieHeader(cookie));
        if (cookie.empty()) cookie = testing::SetCookieId(result);
        if (result && result->status == 200 && Has(Utf8Body(result), search.count)) ++right;
      }
      return right;
    }));
  }
  for (auto& session : sessions) EXPECT_EQ(session.get(), 12);
}

// A search of the books' own indexes pages on the same way for a browser this host has never
// seen (no cookie: another replica served the first page), for its links say which index.
TEST_F(SitePagesTest, APerBookSearchPagesOnTheSameWayWithoutTheSession) {
  const std::string kSearch =
      "/book_sub.asp?first=first&unit=1&pos=1&count=0&words1=%96%7B%95%B6&AO1=AND&AO2=AND"
      "&ck1=1&ck2=1&ck3=1";
  std::smatch link;
  const std::regex kNext("HREF=\"(book_sub\\.asp\\?[^\"]*)\"TARGET=\"frame_list\">次の");
  std::string whole = Page(kSearch);
  ASSERT_TRUE(std::regex_search(whole, link, kNext)) << whole;
  EXPECT_FALSE(Has(link[1], "kind=")) << link[1];

  std::string perBook = Page(kSearch + "&kind=book");
  EXPECT_TRUE(Has(perBook, "（書籍ごとの索引）"));
  ASSERT_TRUE(std::regex_search(perBook, link, kNext)) << perBook;
  ASSERT_EQ(link[1].str().rfind("book_sub.asp?kind=book&", 0), 0u) << link[1];
  std::string second = Page("/" + link[1].str());
  EXPECT_TRUE(Has(second, "（書籍ごとの索引）")) << second;
  EXPECT_TRUE(Has(second, "2～2件")) << second;
  EXPECT_TRUE(Has(second, "HREF=\"book_sub.asp?kind=book&")) << second;  // both ways
}

TEST_F(SitePagesTest, AWordIsEscapedWhereThePageRestatesIt) {
  std::string page = Page("/alpha_sub.asp?word=%3Cb%3Eta%26amp%3B");
  EXPECT_TRUE(Has(page, "「&lt;b&gt;ta&amp;amp;」"));
  EXPECT_FALSE(Has(page, "<b>ta"));
}

TEST_F(SitePagesTest, ServerPagesRefuseWhatIsNotANumber) {
  struct Case {
    const char* target;
    const char* says;
  };
  const Case kCases[] = {
      {"/book_sub.asp?unit=abc&words1=a", "「unit」には数字"},
      {"/medicine_joken_sub.asp?pos=1.5", "「pos」には数字"},
      {"/act_ref.asp?mode=x&word=a", "「mode」には数字"},
      {"/honmon.asp?mode=0", "「no」には数字"},
      {"/honmon.asp?no=1e3", "「no」には数字"},
      {"/table.asp?mode=3", "「no」には数字"},
      {"/table.asp?no=1&mode=", "「mode」には数字"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.target);
    EXPECT_TRUE(Has(Page(c.target, 400), c.says));
  }
}

TEST_F(SitePagesTest, ContentPagesSayWhenTheContentServerIsNotThere) {
  std::string page = Page("/honmon.asp?no=1&mode=0", 503);
  EXPECT_TRUE(Has(page, "Pellicor.Table"));
  EXPECT_TRUE(Has(Page("/table.asp?mode=3&no=1&rec=2", 503), "Pellicor.Table"));
}

// The content pages with the content server deployed too.
class ContentPagesTest : public SitePagesTest {
 protected:
  void SetUp() override {
    test_support::DeployServer(deployment_.directory().path(), "libPellicor.so");
    ::setenv("CONTENT_KEY", "Test1234", 1);  // the key DataSet builds with
    SitePagesTest::SetUp();
  }
};

TEST_F(ContentPagesTest, TheBodyShowsItsWordsMarkedAndLinksToItsAuxiliaryTables) {
  // Record 2 (book 2) holds the first entry of the table zu; "本文" in full width, as the
  // full-text list lines carry a word.
  auto result = site_.Client()->Get("/honmon.asp?no=2&word1=%96%7B%95%B6&mode=1");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 200);
  std::string page = Utf8Body(result);
  EXPECT_TRUE(Has(page, "<div class=\"honmon\"><P><FONT COLOR=\"#FF00FF\">本文</FONT></P></div>"))
      << page;
  EXPECT_EQ(result->body.find('\0'), std::string::npos);  // the server's padding is dropped
  EXPECT_TRUE(Has(page, "関連資料： <a href=\"table.asp?mode=3&amp;no=1&amp;rec=2\">図表</a>"));
  EXPECT_FALSE(Has(Page("/honmon.asp?no=1&mode=0"), "関連資料"));
}

TEST_F(ContentPagesTest, AnAuxiliaryEntryLinksBackToItsRecord) {
  std::string table = Page("/table.asp?mode=3&no=1&rec=2");
  EXPECT_TRUE(Has(table, "<title>図表</title>"));
  EXPECT_TRUE(Has(table, "<a href=\"honmon.asp?no=2&amp;mode=0\">← 本文に戻る</a>"));
  EXPECT_TRUE(Has(table, "<div class=\"honmon\"><P>図</P></div>"));
  // The table do has no entries: the server returns nothing at all for one past its end.
  EXPECT_TRUE(Has(Page("/table.asp?mode=2&no=1"), "この資料には内容がありません。"));
}

// The health page: a search and a content fetch through the servers, each failure named.
TEST_F(SitePagesTest, TheHealthPageSaysWhichServerDoesNotAnswer) {
  auto result = site_.Client()->Get("/healthz");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 503);
  EXPECT_EQ(result->body, "search: ok\ncontent: Pellicor.Table cannot be called\n");
  EXPECT_FALSE(result->has_header("Set-Cookie"));
}

TEST_F(ContentPagesTest, TheHealthPageIsOkWhileTheDataSetAndTheServersAnswer) {
  auto result = site_.Client()->Get("/healthz");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 200);
  EXPECT_EQ(result->body, "ok\n");
  for (const auto& entry : std::filesystem::directory_iterator(deployment_.directory().path())) {
    EXPECT_NE(entry.path().filename().string().rfind("sid", 0), 0u) << entry.path();
  }

  // A key that does not fit the data set, then the alphabetic index gone.
  ::setenv("CONTENT_KEY", "Other123", 1);
  result = site_.Client()->Get("/healthz");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 503);
  EXPECT_EQ(result->body.rfind("search: ok\ncontent: The content key does not fit", 0), 0u)
      << result->body;
  ::setenv("CONTENT_KEY", "Test1234", 1);
  std::filesystem::remove(set_.Host("set/wout/tsr/eiji/eiji.fti"));
  result = site_.Client()->Get("/healthz");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 503);
  EXPECT_EQ(result->body,
            "search: 英字検索の検索失敗<BR>SearchAlphaI()<BR>SubSearchWord<BR>\ncontent: ok\n");
}

// The program: it deletes the pools that earlier runs left behind before it serves, and says
// where it serves.
TEST_F(SitePagesTest, TheProgramDeletesLeftoverPoolsAndServesOnTheAddressItPrints) {
  std::string work = deployment_.directory().path();
  test_support::WriteFile(work + "/sid123456789012345678.adp", "1234");
  test_support::WriteFile(work + "/sid5_tmp1.adp", "1234");
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::string program = test_support::BuildProgram("site");
  std::string data = set_.Host("set");
  std::vector<char*> argv = {program.data(),
                             const_cast<char*>("--data"),
                             data.data(),
                             const_cast<char*>("--port"),
                             const_cast<char*>("0"),
                             nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  std::string line;
  char c;
  while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
  ::close(out[0]);
  EXPECT_EQ(line.rfind("serving http://127.0.0.1:", 0), 0u) << line;
  EXPECT_FALSE(test_support::Exists(work + "/sid123456789012345678.adp"));
  EXPECT_FALSE(test_support::Exists(work + "/sid5_tmp1.adp"));
  int port = std::atoi(line.c_str() + std::string("serving http://127.0.0.1:").size());
  httplib::Client client("127.0.0.1", port);
  auto result = client.Get("/search.asp");
  ASSERT_TRUE(result);
  EXPECT_TRUE(Has(Utf8Body(result), "小児科"));
  ::kill(pid, SIGTERM);
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(SiteProgram, RefusesADirectoryThatIsNoDataSet) {
  test_support::TempDir empty;
  std::string output;
  EXPECT_EQ(test_support::RunCommand(
                test_support::BuildProgram("site") + " --data " + empty.path() + " --port 0 2>&1",
                &output),
            1);
  EXPECT_TRUE(Has(output, "is not a data set")) << output;
  EXPECT_EQ(
      test_support::RunCommand(test_support::BuildProgram("site") + " --port 0 2>&1", &output), 2);
  EXPECT_TRUE(Has(output, "--data is required")) << output;
}

}  // namespace
}  // namespace site
