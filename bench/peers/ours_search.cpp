// The whole search through the late-bound call of bench/support, and the reading of its page.
#include "bench/peers/ours_search.h"

#include "bench/support/late_call.h"
#include "platform/win32/code_page.h"
#include "platform/win32/path.h"

namespace peers_bench {

OursSearch::OursSearch(const std::string& dataSet, const std::string& sid)
    : root_(win32::WindowsPath(dataSet) + u"\\"), sid_(win32::FromCp932(sid)) {}

Answer OursSearch::Run(const Query& query) {
  bench::SearchArguments a;
  a.path = root_;
  a.first = query.page == 1 ? u"first" : u"";  // "first" on the first display of a search
  a.unit = kPageSize;
  a.pos = query.page;
  a.sid = sid_;
  for (size_t w = 0; w < query.words.size() && w < 3; ++w) {
    a.words[w] = win32::FromCp932(query.words[w]);
  }
  for (size_t c = 0; c < query.operators.size() && c < 2; ++c) {
    a.andOr[c] = win32::FromCp932(query.operators[c]);
  }
  for (size_t b = 0; b < a.books.size(); ++b) {
    a.books[b] = query.books.empty();
    for (int selected : query.books) a.books[b] = a.books[b] || selected == int(b) + 1;
  }
  const std::u16string page = bench::CallSearch(u"SearchTessaraI", a);
  Answer answer;
  if (!bench::ReadResultPage(page, &answer.hits, &answer.records)) {
    throw BenchError("SearchTessaraI returned no result page: " +
                     win32::ToUtf8(page.substr(0, 400)));
  }
  return answer;
}

}  // namespace peers_bench
