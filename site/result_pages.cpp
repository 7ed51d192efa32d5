// The result pages of the four searches, shown in the frame "frame_list": book_sub.asp (the
// full-text search), medicine_joken_sub.asp (the drug-information search), act_ref.asp (the
// headword search) and alpha_sub.asp (the alphabetic search). The search form calls them for
// the first page of a search (with first=first), the servers' paging links for the others, and
// the headword list's lines call the drug search. Each calls one method of a new
// Mirvale.Search object and embeds the fragment it returns under a line that restates the
// search; every word the page restates is escaped.
#include <array>

#include "site/html.h"
#include "site/page_parts.h"
#include "site/site_pages.h"

namespace site {
namespace {

constexpr std::array<const char16_t*, 6> kDrugFields = {u"薬品名", u"適応症",   u"禁忌",
                                                        u"副作用", u"薬効分類", u"製薬会社"};

std::u16string_view HeadwordField(std::u16string_view mode) {
  if (mode == u"1") return u"薬品名";
  if (mode == u"2") return u"適応症";
  if (mode == u"5") return u"薬効分類";
  if (mode == u"6") return u"製薬会社";
  return u"？";
}

std::u16string Quoted(std::u16string_view word) {
  return u"「" + EscapeHtml(word) + u"」";
}

// thePath, theFirst, theUnit, thePos, theHitCount and theSID: the first six arguments of every
// paged search. Unit, page and count are passed as the text the page received, as a script
// passes its request's values; the servers read numbers from text.
std::vector<com::Variant> PagedSearchArguments(const SiteContext& context,
                                               const PageRequest& request) {
  const Parameters& p = request.parameters;
  std::vector<com::Variant> v;
  v.emplace_back(std::u16string_view(context.dataRoot));
  v.push_back(TextVariable(p, u"first"));
  v.push_back(TextVariable(p, u"unit", u"20"));
  v.push_back(TextVariable(p, u"pos", u"1"));
  v.push_back(TextVariable(p, u"count", u"0"));
  v.push_back(SessionVariable(*request.session));
  return v;
}

PageResponse ResultPage(std::u16string_view title, std::u16string_view query,
                        const CallResult& call) {
  std::u16string body = u"<p class=\"query\">";
  body += query;
  body += u"</p>\n<div class=\"result\">";
  body += call.text;
  body += u"</div>";
  return HtmlPage(Document(title, u"list", body));
}

// The words of the full-text search as the servers combine them: left to right, the operator
// before a word joining it to what comes before, an operator next to a missing word ignored.
std::u16string FullTextQuery(const std::array<std::u16string, 3>& words,
                             const std::array<std::u16string, 2>& operators) {
  std::u16string text;
  bool any = false;
  for (int i = 0; i < 3; ++i) {
    if (words[i].empty()) continue;
    if (any) text += operators[i == 1 ? 0 : 1] == u"AND" ? u"　かつ　" : u"　または　";
    text += Quoted(words[i]);
    any = true;
  }
  return any ? text : u"（検索語なし）";
}

std::u16string BookScope(const SiteContext& context, const Parameters& parameters) {
  std::u16string titles;
  int count = 0;
  for (int b = 1; b <= kBookCount; ++b) {
    if (parameters.Get(u"ck" + Decimal(b)) != u"1") continue;
    if (count++ > 0) titles += u"、";
    titles += EscapeHtml(context.dataSet.bookTitles[b - 1]);
  }
  if (count == 0) return u"書籍が選ばれていません";
  if (count == kBookCount) return u"全書籍";
  return titles;
}

// The server's paging links name the page and the words but not the index: those of a search
// of the books' own indexes get "kind=book" in front, so that the next page is searched the
// same way by whichever host serves it, with or without this browser's session.
void MarkPerBookLinks(std::u16string* fragment) {
  static constexpr std::u16string_view kLink = u"HREF=\"book_sub.asp?";
  static constexpr std::u16string_view kKind = u"kind=book&";
  for (size_t at = fragment->find(kLink); at != std::u16string::npos;
       at = fragment->find(kLink, at + kLink.size() + kKind.size())) {
    fragment->insert(at + kLink.size(), kKind);
  }
}

PageResponse FullTextPage(const SiteContext& context, const PageRequest& request) {
  const Parameters& p = request.parameters;
  if (auto bad = FirstNonInteger(p, {u"unit", u"pos", u"count"})) return NotANumberPage(bad);
  bool perBook = p.Get(u"kind") == u"book";
  std::vector<com::Variant> v = PagedSearchArguments(context, request);
  v.push_back(TextVariable(p, u"words1"));  // theWord1
  v.push_back(TextVariable(p, u"AO1"));     // theAndOr1
  v.push_back(TextVariable(p, u"words2"));  // theWord2
  v.push_back(TextVariable(p, u"AO2"));     // theAndOr2
  v.push_back(TextVariable(p, u"words3"));  // theWord3
  for (int b = 1; b <= kBookCount; ++b) v.push_back(TextVariable(p, u"ck" + Decimal(b)));
  const char16_t* method = perBook ? u"SearchTessaraI0" : u"SearchTessaraI";
  CallResult call = CallServer(kSearchProgId, method, v);
  if (call.outcome != CallResult::Outcome::kDone)
    return CallFailurePage(call, kSearchProgId, method);
  if (perBook) MarkPerBookLinks(&call.text);
  std::u16string query = u"全文検索　";
  query += FullTextQuery({p.Get(u"words1"), p.Get(u"words2"), p.Get(u"words3")},
                         {p.Get(u"AO1"), p.Get(u"AO2")});
  query += u"<br><span class=\"scope\">対象：";
  query += BookScope(context, p);
  query += perBook ? u"（書籍ごとの索引）" : u"";
  query += u"</span>";
  return ResultPage(u"全文検索の結果", query, call);
}

PageResponse DrugPage(const SiteContext& context, const PageRequest& request) {
  const Parameters& p = request.parameters;
  if (auto bad = FirstNonInteger(p, {u"unit", u"pos", u"count"})) return NotANumberPage(bad);
  std::vector<com::Variant> v = PagedSearchArguments(context, request);
  std::u16string query = u"医薬品検索";
  for (int n = 1; n <= 6; ++n) {
    std::u16string word = p.Get(u"words" + Decimal(n));
    v.emplace_back(std::u16string_view(word));
    if (!word.empty()) query += u"　" + std::u16string(kDrugFields[n - 1]) + Quoted(word);
  }
  CallResult call = CallServer(kSearchProgId, u"SearchTessaraI2", v);
  if (call.outcome != CallResult::Outcome::kDone) {
    return CallFailurePage(call, kSearchProgId, u"SearchTessaraI2");
  }
  return ResultPage(u"医薬品検索の結果", query, call);
}

PageResponse HeadwordPage(const SiteContext& context, const PageRequest& request) {
  const Parameters& p = request.parameters;
  if (auto bad = FirstNonInteger(p, {u"unit", u"pos", u"count", u"mode"})) {
    return NotANumberPage(bad);
  }
  std::u16string mode = p.Get(u"mode", u"1");
  std::u16string word = p.Get(u"word");
  std::vector<com::Variant> v = PagedSearchArguments(context, request);
  v.emplace_back(std::u16string_view(mode));  // theMode
  v.emplace_back(std::u16string_view(word));  // theWord
  CallResult call = CallServer(kSearchProgId, u"SearchBTreeI", v);
  if (call.outcome != CallResult::Outcome::kDone) {
    return CallFailurePage(call, kSearchProgId, u"SearchBTreeI");
  }
  std::u16string query = u"見出し語検索（" + std::u16string(HeadwordField(mode)) + u"）　" +
                         Quoted(word) + u"<br><span class=\"scope\">見出し語を選ぶと、" +
                         u"その語で医薬品検索をします。</span>";
  return ResultPage(u"見出し語検索の結果", query, call);
}

PageResponse AlphaPage(const SiteContext& context, const PageRequest& request) {
  const Parameters& p = request.parameters;
  std::u16string word = p.Get(u"word");
  std::vector<com::Variant> v;
  v.emplace_back(std::u16string_view(context.dataRoot));
  v.push_back(SessionVariable(*request.session));
  v.emplace_back(std::u16string_view(word));
  CallResult call = CallServer(kSearchProgId, u"SearchAlphaI", v);
  if (call.outcome != CallResult::Outcome::kDone) {
    return CallFailurePage(call, kSearchProgId, u"SearchAlphaI");
  }
  return ResultPage(u"識別コード検索の結果", u"識別コード検索　" + Quoted(word), call);
}

}  // namespace

void AddResultPages(SiteHost& host, const SiteContext& context) {
  auto add = [&](const char* path, PageResponse (*page)(const SiteContext&, const PageRequest&)) {
    host.AddPage(path, PageKind::kServerPage,
                 [&context, page](const PageRequest& request) { return page(context, request); });
  };
  add("/book_sub.asp", FullTextPage);
  add("/medicine_joken_sub.asp", DrugPage);
  add("/act_ref.asp", HeadwordPage);
  add("/alpha_sub.asp", AlphaPage);
}

}  // namespace site
