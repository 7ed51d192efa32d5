// The health page /healthz, for load balancers and monitors: 200 when this host can serve a
// search and a content page, 503 saying which of the two fails. It asks the servers as a page
// does, through the whole chain a request takes; it keeps no state of its own. Thread-safe:
// checks run one at a time.
#include <mutex>

#include "platform/win32/code_page.h"
#include "site/server_call.h"
#include "site/site_pages.h"

namespace site {
namespace {

// The session id of the checks. No browser's id is this short, so the work files of a check
// ("sid0_...", "sid0.adp") are never those of a browser; one check at a time keeps two calls
// with this id from overlapping.
constexpr char16_t kCheckSession[] = u"0";

// The head of every page of the alphabetic search's results, with hits or none; a failure
// text never starts so.
constexpr std::u16string_view kResultHead = u"<HEAD><BASEFONT SIZE=2></HEAD>\u3000検索結果 ";

// Empty when the alphabetic search answers with a result page: Mirvale.Search, its outside
// libraries and the full-text engine load, the data set's alphabetic index is read and the
// work directory takes the search's work files. Otherwise what went wrong.
std::u16string SearchProblem(const SiteContext& context) {
  std::vector<com::Variant> v;
  v.emplace_back(std::u16string_view(context.dataRoot));  // thePath
  v.emplace_back(std::u16string_view(kCheckSession));     // theSID
  v.emplace_back(std::u16string_view(u"A"));              // theWord
  CallResult call = CallServer(kSearchProgId, u"SearchAlphaI", v);
  if (call.outcome != CallResult::Outcome::kDone) return u"Mirvale.Search cannot be called";
  if (call.text.rfind(kResultHead, 0) == 0) return {};
  return call.text;
}

// True for the servers' common failure text: a description without markup, "(", the error's
// number, ")" and the last operating-system error, in decimal.
bool IsFailureText(std::u16string_view text) {
  if (text.find(u'<') != std::u16string_view::npos) return false;
  size_t close = text.rfind(u')');
  if (close == std::u16string_view::npos) return false;
  for (char16_t c : text.substr(close + 1)) {
    if ((c < u'0' || c > u'9') && c != u'-') return false;
  }
  size_t open = text.rfind(u'(', close);
  if (open == std::u16string_view::npos || open + 1 == close) return false;
  for (char16_t c : text.substr(open + 1, close - open - 1)) {
    if ((c < u'0' || c > u'9') && c != u'-') return false;
  }
  return true;
}

// Empty when Pellicor.Table returns the content of record 1, which every data set has:
// the content server and Kxcom load, the content key fits the data set and the content files
// are read. Otherwise what went wrong.
std::u16string ContentProblem(const SiteContext& context) {
  std::vector<com::Variant> v;
  v.emplace_back(std::u16string_view(context.dataRoot));  // thePath
  v.emplace_back(std::u16string_view(u"0"));              // theMode: no marking
  v.emplace_back(std::u16string_view(u"1"));              // theTable: the record
  for (int word = 0; word < 3; ++word) v.emplace_back(com::Variant());
  CallResult call = CallServer(kTableProgId, u"GetTableI", v);
  if (call.outcome != CallResult::Outcome::kDone) return u"Pellicor.Table cannot be called";
  if (call.text.empty()) return u"record 1 has no content";
  if (IsFailureText(call.text)) return call.text;
  return {};
}

PageResponse HealthPage(const SiteContext& context) {
  static std::mutex oneAtATime;
  std::u16string search, content;
  {
    std::lock_guard guard(oneAtATime);
    search = SearchProblem(context);
    content = ContentProblem(context);
  }
  PageResponse page;
  page.contentType = "text/plain; charset=utf-8";
  if (search.empty() && content.empty()) {
    page.body = "ok\n";
    return page;
  }
  page.status = 503;
  // The servers' failure texts hold no caller's input; they say which file or library failed.
  page.body = "search: " + (search.empty() ? std::string("ok") : win32::ToUtf8(search)) +
              "\ncontent: " + (content.empty() ? std::string("ok") : win32::ToUtf8(content)) + "\n";
  return page;
}

}  // namespace

void AddHealthPage(SiteHost& host, const SiteContext& context) {
  host.AddPage("/healthz", PageKind::kStatic,
               [&context](const PageRequest&) { return HealthPage(context); });
}

}  // namespace site
