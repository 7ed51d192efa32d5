// The result list page: the head, the hit-count line, the page links built before, and one
// line per shown hit, taken from the fixed-length records of a list file. Only the shown
// window is read: the pool's window with one read, then each hit's record with one
// positioned read of the list file, so a page of a large result costs what a page of a small
// one does. Lines of the full-text lists carry the request's words into their links.
#include <cstring>
#include <vector>

#include "common/automation_error.h"
#include "common/long_arithmetic.h"
#include "common/variant_text.h"
#include "common/vb_file.h"
#include "platform/win32/code_page.h"
#include "search/hitset/address_pool.h"
#include "search/search.h"

namespace mirvale {
namespace {

// Appends `line` to `out` as the two rewrites of a full-text line leave it: every "mode=0"
// made "mode=1", then every "mode" replaced by `words`, both left to right without overlap.
// One pass does both: "mode" cannot overlap itself, and turning a "0" into a "1" neither makes
// nor breaks a "mode", so the "mode"s of the first rewrite's result are those of the line,
// and a "=0" right after one of them is where the first rewrite wrote "=1".
void AppendWithWordQuery(std::u16string& out, std::u16string_view line, std::u16string_view words) {
  constexpr std::u16string_view kMode = u"mode";
  size_t at = 0;
  for (size_t found; (found = line.find(kMode, at)) != std::u16string_view::npos;) {
    out.append(line.substr(at, found - at));
    out.append(words);
    at = found + kMode.size();
    if (line.substr(at, 2) == u"=0") {
      out.append(u"=1");
      at += 2;
    }
  }
  out.append(line.substr(at));
}

}  // namespace

void Search::SubMakeList(int theKind, const std::u16string& theInfFile,
                         const std::u16string& theLstFile) {
  const int32_t hits = mHitCount, unit = mUnit, page = mPos;
  const bool paged = theKind == kFullTextList || theKind == kDrugList || theKind == kHeadwordList;
  int32_t first = 1, count = hits;
  if (paged && unit != kUnpagedUnit && unit <= hits) {
    auto shownBefore = [&] {
      return vb::CheckedLong(int64_t{vb::CheckedLong(int64_t{page} - 1)} * unit);
    };
    first = mFirst == u"first" ? 1 : vb::CheckedLong(int64_t{shownBefore()} + 1);
    count = vb::CheckedLong(int64_t{page} * unit) <= hits
                ? unit
                : vb::CheckedLong(int64_t{hits} - shownBefore());
  }
  const bool linksShown = paged && unit != kUnpagedUnit && unit < hits;

  mResult = u"<HEAD><BASEFONT SIZE=2></HEAD>";
  if (hits <= 0) {
    mResult += u"\u3000検索結果 0件<BR>";
    return;
  }
  mResult += u"\u3000検索結果 " + vb::DecimalText(hits) + u"件<BR>";
  if (linksShown) mResult += mPageLinks;

  const int32_t length = vb::ReadFirstNumber(theInfFile);
  if (length < 1) vb::Raise(vb::kBadRecordNumber);
  vb::BinaryFile pool = OpenPool(mWorkDir + mResultAdp);
  vb::BinaryFile list = vb::BinaryFile::OpenRead(theLstFile);
  list.AdviseRandomAccess();  // the pool's window is one read

  mResult += u"<NOBR>";
  if (count > 0) {
    if (first < 1) vb::Raise(vb::kBadRecordNumber);
    std::vector<int32_t> records(static_cast<size_t>(count));
    const int32_t poolOffset = vb::CheckedLong(4 * (int64_t{first} - 1));
    vb::CheckedLong(int64_t{poolOffset} + 4 * int64_t{count});
    if (ReadPoolWindow(pool, first, records.data(), records.size()) < records.size()) {
      vb::Raise(vb::kInputPastEndOfFile);
    }
    std::string bytes(static_cast<size_t>(length), '\0');
    std::u16string line;
    // The words' part of the rewrite is the same for every line of the page.
    const std::u16string words = theKind == kFullTextList ? WordQuery() : std::u16string();
    mResult.reserve(mResult.size() + static_cast<size_t>(count) * (bytes.size() + 4) +
                    2 * mPageLinks.size() + 16);
    for (int32_t record : records) {
      if (record < 1) vb::Raise(vb::kBadRecordNumber);
      const int32_t offset = vb::CheckedLong((int64_t{record} - 1) * length);
      vb::CheckedLong(int64_t{offset} + length);
      const size_t held = list.GetSome(offset, bytes.data(), bytes.size());
      size_t end = bytes.find('\0');  // a record without its NUL is taken whole
      // A record that the file ends in before its line does (a list file cut short) would show
      // half a line, a link cut in its tag: it is read past the end of the file.
      if (held == 0 || (held < bytes.size() && end >= held)) vb::Raise(vb::kInputPastEndOfFile);
      const std::string_view text = std::string_view(bytes).substr(0, end);
      if (theKind == kFullTextList) {
        line.clear();
        win32::AppendFromCp932(text, line);
        AppendWithWordQuery(mResult, line, words);
      } else {
        win32::AppendFromCp932(text, mResult);
      }
      mResult += u"<BR>";
    }
  }
  mResult += u"</NOBR>";
  if (linksShown) {
    mResult += u"<BR>";
    mResult += mPageLinks;
  }
  pool.Close();
  list.Close();
}

std::u16string Search::SubAddWordQuery(std::u16string_view theLine) {
  std::u16string line;
  AppendWithWordQuery(line, theLine, WordQuery());
  return line;
}

std::u16string Search::WordQuery() {
  std::u16string words;
  for (size_t slot = 0; slot < mWord.size(); ++slot) {
    if (!IsGivenWord(mWord[slot])) continue;
    words += u"word";
    words += vb::DecimalText(static_cast<int64_t>(slot + 1));
    words += u'=';
    words += EncodeWord(mWord[slot]);
    words += u'&';
  }
  words += u"mode";
  return words;
}

}  // namespace mirvale
