// The search methods of Mirvale.Search called as the site's pages call them, through the site
// host's site::CallServer: the object created by ProgID, the method found by name
// (GetIDsOfNames) and invoked through IDispatch::Invoke with its arguments as variables, each
// passed by reference (VT_BYREF|VT_VARIANT). One object per call, as one per request; the
// servers must be registered (bench::DeployServers). Thread-safe: every call has its own object.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace bench {

// What every search of a page passes first: the data set, the page wanted and the session.
struct PageArguments {
  std::u16string path;  // the data set's root, Windows-style
  std::u16string first = u"first";
  int32_t unit = 20;
  int32_t pos = 1;
  std::u16string sid = u"1";
};

// The arguments of one full-text search, as a page holds them.
struct SearchArguments : PageArguments {
  std::array<std::u16string, 3> words;
  std::array<std::u16string, 2> andOr = {u"AND", u"AND"};
  std::array<bool, 12> books{};  // ticked books
};

// Creates Mirvale.Search from the process's registry and calls `method` ("SearchTessaraI",
// "SearchTessaraI0") with `arguments`; returns the text it returned. Throws bench::Error when
// the object cannot be made or the call fails.
std::u16string CallSearch(const char16_t* method, const SearchArguments& arguments);

// The arguments of one drug-information search (SearchTessaraI2): a word for each of the six
// fields, empty where the form's field is.
struct DrugArguments : PageArguments {
  std::array<std::u16string, 6> words;
};

// The arguments of one headword search (SearchBTreeI): the field's number and the word.
struct HeadwordArguments : PageArguments {
  int32_t mode = 1;
  std::u16string word;
};

// One query of any of the searches; the full-text arguments serve two methods, so the call
// names its method too.
using Query = std::variant<SearchArguments, DrugArguments, HeadwordArguments>;

// As CallSearch, for the method of the query's kind ("SearchTessaraI" or "SearchTessaraI0"
// for full-text arguments, `method` naming which; "SearchTessaraI2"; "SearchBTreeI").
std::u16string CallQuery(const char16_t* method, const Query& query);

// The hit count of a result page's count line, or -1 for a page without one (a failure text).
long HitCountOf(const std::u16string& page);

// The hit count of the count line "　検索結果 N件" and the record numbers of the list lines'
// links "honmon.asp?no=N", in page order. False for a text without a count line.
bool ReadResultPage(std::u16string_view page, int64_t* hits, std::vector<int32_t>* records);

}  // namespace bench
