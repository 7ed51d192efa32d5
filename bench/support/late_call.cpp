// The search methods called through the site host's own late-bound call.
#include "bench/support/late_call.h"

#include <vector>

#include "bench/support/bench_support.h"
#include "platform/com/variant.h"
#include "platform/win32/code_page.h"
#include "site/server_call.h"

namespace bench {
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

// A page passes the numbers as the text of its request.
std::u16string NumberText(int32_t value) {
  return win32::FromCp932(std::to_string(value));
}

// The page's first six variables, in parameter order (theHitCount, which no method reads, as
// "0"), with room for `count` in all.
std::vector<com::Variant> PageVariables(const PageArguments& a, size_t count) {
  std::vector<com::Variant> variables;
  variables.reserve(count);
  variables.emplace_back(a.path);
  variables.emplace_back(a.first);
  variables.emplace_back(NumberText(a.unit));
  variables.emplace_back(NumberText(a.pos));
  variables.emplace_back(u"0");  // theHitCount
  variables.emplace_back(a.sid);
  return variables;
}

std::u16string Call(const char16_t* method, std::vector<com::Variant>& variables) {
  site::CallResult call = site::CallServer(u"Mirvale.Search", method, variables);
  if (call.outcome != site::CallResult::Outcome::kDone) {
    throw Error(win32::ToUtf8(method) + " failed: " + Hex(call.hr) + " " +
                win32::ToUtf8(call.text));
  }
  return call.text;
}

std::u16string CallDrugSearch(const DrugArguments& a) {
  std::vector<com::Variant> variables = PageVariables(a, 12);
  for (const std::u16string& word : a.words) variables.emplace_back(word);
  return Call(u"SearchTessaraI2", variables);
}

std::u16string CallHeadwordSearch(const HeadwordArguments& a) {
  std::vector<com::Variant> variables = PageVariables(a, 8);
  variables.emplace_back(NumberText(a.mode));
  variables.emplace_back(a.word);
  return Call(u"SearchBTreeI", variables);
}

}  // namespace

std::u16string CallSearch(const char16_t* method, const SearchArguments& a) {
  std::vector<com::Variant> variables = PageVariables(a, 23);
  variables.emplace_back(a.words[0]);
  variables.emplace_back(a.andOr[0]);
  variables.emplace_back(a.words[1]);
  variables.emplace_back(a.andOr[1]);
  variables.emplace_back(a.words[2]);
  for (bool ticked : a.books) variables.emplace_back(ticked ? u"1" : u"");
  return Call(method, variables);
}

std::u16string CallQuery(const char16_t* method, const Query& query) {
  if (const auto* fullText = std::get_if<SearchArguments>(&query)) {
    return CallSearch(method, *fullText);
  }
  if (const auto* drug = std::get_if<DrugArguments>(&query)) return CallDrugSearch(*drug);
  return CallHeadwordSearch(std::get<HeadwordArguments>(query));
}

long HitCountOf(const std::u16string& page) {
  int64_t hits = 0;
  std::vector<int32_t> records;
  return ReadResultPage(page, &hits, &records) ? long(hits) : -1;
}

bool ReadResultPage(std::u16string_view page, int64_t* hits, std::vector<int32_t>* records) {
  size_t at = page.find(kCountLine);
  if (at == std::u16string_view::npos) return false;
  at += kCountLine.size();
  if (!ReadNumber(page, &at, hits) || page.substr(at, 1) != u"件") return false;
  records->clear();
  while ((at = page.find(kRecordLink, at)) != std::u16string_view::npos) {
    at += kRecordLink.size();
    int64_t record = 0;
    if (!ReadNumber(page, &at, &record)) return false;
    records->push_back(static_cast<int32_t>(record));
  }
  return true;
}

}  // namespace bench
