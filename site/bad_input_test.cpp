// Malformed and hostile requests against the site program with every server deployed, sent as
// raw bytes: each gets its status and a page that says why, and after each the host still
// serves (its health page answers 200). At the end no work file is left and the host stops
// cleanly. The table of statuses is printed.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "platform/win32/code_page.h"
#include "site/site_process.h"
#include "tests/support/data_set.h"

namespace site {
namespace {

using testing::Exchange;
using testing::SiteProcess;
using testing::StatusOf;

std::vector<std::string> Records() {
  return {
      R"({"book": 1, "headword": "降圧薬B", "body": "<P>高血圧の治療</P>", "codes": ["TA 456"]})",
      R"({"book": 2, "headword": "解熱鎮痛薬A", "body": "<P>発熱</P>", "aux": [{"table": "zu", "html": "<P>図</P>"}]})",
  };
}

std::string Get(const std::string& target, const std::string& headers = "") {
  return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + headers +
         "\r\n";
}

std::string Post(const std::string& target, const std::string& type, const std::string& body) {
  return "POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" +
         "Content-Type: " + type + "\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\n\r\n" + body;
}

std::string Cookie(const std::string& value) {
  return "Cookie: site_session=" + value + "\r\n";
}

// The response's body as UTF-8, from Shift-JIS.
std::string Body(const std::string& response) {
  size_t start = response.find("\r\n\r\n");
  if (start == std::string::npos) return {};
  return win32::ToUtf8(win32::FromCp932(std::string_view(response).substr(start + 4)));
}

std::string HeaderValue(const std::string& response, const std::string& name) {
  size_t at = response.find("\r\n" + name + ": ");
  if (at == std::string::npos || at > response.find("\r\n\r\n")) return {};
  at += name.size() + 4;
  return response.substr(at, response.find("\r\n", at) - at);
}

class BadInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test_support::DeployServer(deployment_.directory().path(), "libPellicor.so");
    test_support::WriteFile(key_.Host("key"), "Test1234\n");  // the key DataSet builds with
    host_ = std::make_unique<SiteProcess>(
        std::vector<std::string>{"--data", set_.Host("set"), "--content-key-file",
                                 key_.Host("key")},
        key_.Host("site.log"));
    ASSERT_TRUE(host_->started()) << test_support::ReadFile(key_.Host("site.log"));
  }

  test_support::SearchDeployment deployment_;
  test_support::DataSet set_{Records()};
  test_support::TempDir key_;
  std::unique_ptr<SiteProcess> host_;
};

TEST_F(BadInputTest, EachGetsItsStatusAndTheHostGoesOnServing) {
  const std::string kMegabyte(1 << 20, 'a');
  std::string manyParameters;
  for (int i = 0; i < 100; ++i) manyParameters += "p" + std::to_string(i) + "=1&";
  struct Case {
    const char* what;
    std::string request;
    int status;
    const char* says;  // in the body, UTF-8; "" for nothing to look for
  };
  const std::vector<Case> kCases = {
      {"escape without hex digits", Get("/alpha_sub.asp?word=%G1"), 400, "16進数2桁"},
      {"escape cut short at the end", Get("/book_sub.asp?words1=%8"), 400, "16進数2桁"},
      {"malformed escape in a name", Get("/alpha_sub.asp?%ZZ=1"), 400, "16進数2桁"},
      {"lone Shift-JIS lead byte", Get("/alpha_sub.asp?word=%82"), 400, "Shift_JISとして読めない"},
      {"UTF-8 in place of Shift-JIS", Get("/book_sub.asp?words1=%E3%81%82"), 400,
       "Shift_JISとして読めない"},
      {"unassigned Shift-JIS code", Get("/act_ref.asp?word=%85%40"), 400,
       "Shift_JISとして読めない"},
      {"invalid Shift-JIS in a form post",
       Post("/alpha_sub.asp", "application/x-www-form-urlencoded", "word=%82%20"), 400,
       "Shift_JISとして読めない"},
      {"NUL in a value", Get("/alpha_sub.asp?word=a%00b"), 400, "制御文字"},
      {"line feed in a value", Get("/honmon.asp?no=1%0A&mode=0"), 400, "制御文字"},
      {"too many parameters", Get("/alpha_sub.asp?" + manyParameters), 400, ""},
      {"session cookie made up", Get("/alpha_sub.asp?word=ta", Cookie("123456789012345678")), 200,
       "検索結果 1件"},
      {"session cookie not digits", Get("/alpha_sub.asp?word=ta", Cookie("..%2F..%2Fetc")), 200,
       "検索結果 1件"},
      {"session cookie of 6000 bytes",
       Get("/alpha_sub.asp?word=ta", Cookie(std::string(6000, '7'))), 200, "検索結果 1件"},
      {"1 MB query string", Get("/alpha_sub.asp?word=" + kMegabyte), 414, "大きすぎます"},
      {"1 MB form post",
       Post("/alpha_sub.asp", "application/x-www-form-urlencoded", "word=" + kMegabyte), 413,
       "大きすぎます"},
      {"1 MB body of another type", Post("/alpha_sub.asp", "text/plain", kMegabyte), 413,
       "大きすぎます"},
      {"header of 20 KB",
       Get("/alpha_sub.asp?word=ta", "X-Pad: " + std::string(20000, 'x') + "\r\n"), 400, ""},
      {"unknown page", Get("/nothing.asp"), 404, "ページが見つかりません"},
      {"a data-set file by its path", Get("/wout/Rec.tbl"), 404, "ページが見つかりません"},
      {"traversal in the page name", Get("/../../etc/passwd"), 404, "ページが見つかりません"},
      {"escaped traversal", Get("/%2e%2e/%2e%2e/etc/passwd"), 404, "ページが見つかりません"},
      {"traversal after a page", Get("/honmon.asp/../../../etc/passwd"), 404,
       "ページが見つかりません"},
      {"escaped slashes", Get("/..%2f..%2fwout%2fRec.tbl"), 404, "ページが見つかりません"},
      {"NUL in the page name", Get("/honmon.asp%00.css"), 404, "ページが見つかりません"},
      {"traversal as the record number", Get("/honmon.asp?no=..%2F..%2Fetc%2Fpasswd&mode=0"), 400,
       "「no」には数字"},
      {"traversal as the table entry", Get("/table.asp?mode=1&no=..%2F..%2Fwout"), 400,
       "「no」には数字"},
      {"traversal as a search word", Get("/alpha_sub.asp?word=..%2F..%2Fetc%2Fpasswd"), 200,
       "検索結果 0件"},
      // Numbers the servers judge: their own answers, inside the page.
      {"record number past the data set", Get("/honmon.asp?no=999999&mode=0"), 200,
       "<div class=\"honmon\"></div>"},
      {"negative record number", Get("/honmon.asp?no=-1&mode=0"), 200, "Bad record number(63)"},
      {"table entry past its table", Get("/table.asp?mode=3&no=99999"), 200,
       "この資料には内容がありません"},
      {"unknown table", Get("/table.asp?mode=9&no=1"), 200, "Bad file name or number(52)"},
      {"page far past the hits", Get("/book_sub.asp?words1=%8D%82&pos=999999999&count=5&ck1=1"),
       200, "検索結果 1件"},
      {"record number of ten digits", Get("/honmon.asp?no=2147483648&mode=0"), 400,
       "「no」には数字"},
      {"method the site has not", Get("/").replace(0, 3, "DELETE"), 405, "GETまたはPOST"},
      {"not HTTP at all", "HELLO\r\n\r\n", 400, ""},
  };
  std::printf("%-36s %s\n", "request", "status");
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    std::string response = Exchange(host_->port(), c.request);
    int status = StatusOf(response);
    std::printf("%-36s %d\n", c.what, status);
    EXPECT_EQ(status, c.status) << response.substr(0, 200);
    EXPECT_NE(Body(response).find(c.says), std::string::npos) << Body(response);
    if (c.request.find("Cookie: ") != std::string::npos) {
      // A cookie that is not ours is never adopted: the host gives a fresh id of its own.
      std::string set = HeaderValue(response, "Set-Cookie");
      EXPECT_EQ(set.rfind("site_session=", 0), 0u) << set;
      EXPECT_EQ(set.find("123456789012345678"), std::string::npos) << set;
    }
    std::string health = Exchange(host_->port(), Get("/healthz"));
    ASSERT_EQ(StatusOf(health), 200) << health;
  }
  std::fflush(stdout);
  EXPECT_TRUE(host_->Running());
  EXPECT_EQ(host_->Stop(), 0);
  EXPECT_EQ(test_support::FileNames(deployment_.directory().path(), "sid"),
            std::vector<std::string>{});
}

}  // namespace
}  // namespace site
