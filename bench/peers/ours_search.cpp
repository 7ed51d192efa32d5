// The whole search through the site host's late-bound call, and the reading of its page.
#include "bench/peers/ours_search.h"

#include <vector>

#include "bench/support/bench_support.h"
#include "platform/com/variant.h"
#include "platform/win32/code_page.h"
#include "platform/win32/path.h"
#include "site/server_call.h"

namespace peers_bench {
namespace {

constexpr std::u16string_view kCountLine = u"\u3000検索結果 ";
constexpr std::u16string_view kRecordLink = u"honmon.asp?no=";

// The decimal number at text[*at], moving past it; false when there is none.
bool ReadNumber(std::u16string_view text, size_t* at, int64_t* value) {
  size_t i = *at;
  int64_t n = 0;
  while (i < text.size() && text[i] >= u'0' && text[i] <= u'9' && n < (int64_t{1} << 40)) {
    n = n * 10 + (text[i++] - u'0');
  }
  if (i == *at) return false;
  *at = i;
  *value = n;
  return true;
}

}  // namespace

OursSearch::OursSearch(const std::string& dataSet, const std::string& sid)
    : root_(win32::WindowsPath(dataSet) + u"\\"), sid_(win32::FromCp932(sid)) {}

Answer OursSearch::Run(const Query& query) {
  std::u16string words[3], connectors[2] = {u"AND", u"AND"};
  for (size_t w = 0; w < query.words.size() && w < 3; ++w)
    words[w] = win32::FromCp932(query.words[w]);
  for (size_t c = 0; c < query.operators.size() && c < 2; ++c) {
    connectors[c] = win32::FromCp932(query.operators[c]);
  }
  // The page's variables in parameter order; a page passes its numbers as the text of its
  // request, and "first" on the first display of a search.
  std::vector<com::Variant> variables;
  variables.reserve(23);
  variables.emplace_back(root_);
  variables.emplace_back(query.page == 1 ? u"first" : u"");
  variables.emplace_back(win32::FromCp932(std::to_string(kPageSize)));
  variables.emplace_back(win32::FromCp932(std::to_string(query.page)));
  variables.emplace_back(u"0");  // theHitCount
  variables.emplace_back(sid_);
  variables.emplace_back(words[0]);
  variables.emplace_back(connectors[0]);
  variables.emplace_back(words[1]);
  variables.emplace_back(connectors[1]);
  variables.emplace_back(words[2]);
  for (int book = 1; book <= 12; ++book) {
    bool ticked = query.books.empty();
    for (int selected : query.books) ticked = ticked || selected == book;
    variables.emplace_back(ticked ? u"1" : u"");
  }
  site::CallResult call = site::CallServer(u"Mirvale.Search", u"SearchTessaraI", variables);
  if (call.outcome != site::CallResult::Outcome::kDone) {
    throw BenchError("SearchTessaraI failed: " + bench::Hex(call.hr) + " " +
                     win32::ToUtf8(call.text));
  }
  Answer answer;
  if (!ReadResultPage(call.text, &answer)) {
    throw BenchError("SearchTessaraI returned no result page: " +
                     win32::ToUtf8(call.text.substr(0, 400)));
  }
  return answer;
}

bool ReadResultPage(std::u16string_view page, Answer* answer) {
  size_t at = page.find(kCountLine);
  if (at == std::u16string_view::npos) return false;
  at += kCountLine.size();
  if (!ReadNumber(page, &at, &answer->hits) || page.substr(at, 1) != u"件") return false;
  answer->records.clear();
  while ((at = page.find(kRecordLink, at)) != std::u16string_view::npos) {
    at += kRecordLink.size();
    int64_t record = 0;
    if (!ReadNumber(page, &at, &record)) return false;
    answer->records.push_back(static_cast<int32_t>(record));
  }
  return true;
}

}  // namespace peers_bench
