// The one way into a request of Search for tests and benchmarks: SearchProbe, the class's only
// friend, makes an instance in-process, opens a request on it and hands out the members and
// private procedures they look at, so that none of them needs a friendship of its own. Linked
// into tests and benchmarks only (mirvale_probe), never into the server. Not thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/com/com_ptr.h"
#include "platform/com/variant.h"
#include "search/search.h"

namespace mirvale {

class SearchProbe {
 public:
  SearchProbe();

  // The prologue of a request (thePath, theSID) and SubInitPath.
  void Begin(com::Variant thePath, com::Variant theSID);

  // A text member of the request by its name ("mPath", "mWorkDir", "mResult", ...); throws
  // std::invalid_argument for a name it does not know.
  std::u16string& Text(std::string_view member);
  std::u16string& BookWordAdp(size_t flat) { return search_->mBookWordAdp[flat]; }
  std::u16string& BookWordAdp2(size_t flat) { return search_->mBookWordAdp2[flat]; }
  std::u16string& BookCode(size_t k) { return search_->mBookCode[k]; }
  static size_t BookSlot(int b, int m) { return Search::BookSlot(b, m); }
  int32_t& HitCount() { return search_->mHitCount; }
  int32_t& Unit() { return search_->mUnit; }
  int32_t& Pos() { return search_->mPos; }
  com::Variant& Word(size_t slot) { return search_->mWord[slot]; }
  com::Variant& Check(size_t k) { return search_->mCheck[k]; }

  // The steps of the full-text searches, for a benchmark that times them one by one. The
  // lookup uses mZenDir, mWorkDir and mHitCount as the searches do.
  bool CheckWord(const VARIANT& theWord) { return search_->CheckWord(theWord); }
  void SubCreateEngine() { search_->SubCreateEngine(); }
  void SubReleaseEngine() { search_->SubReleaseEngine(); }
  void SubSearchWord(const VARIANT& theWord, std::u16string theIndexName,
                     std::u16string thePoolName, SHORT theMode) {
    search_->SubSearchWord(theWord, search_->mZenDir, theIndexName, search_->mWorkDir, thePoolName,
                           theMode, search_->mHitCount);
  }
  void SubAdrBook1() { search_->SubAdrBook1(); }
  void SubTsrAdr1(const VARIANT& theWord1, const VARIANT& theWord2, const VARIANT& theWord3) {
    search_->SubTsrAdr1(theWord1, theWord2, theWord3);
  }
  void SubTsrAdr0(const VARIANT& theWord1, const VARIANT& theWord2, const VARIANT& theWord3) {
    search_->SubTsrAdr0(theWord1, theWord2, theWord3);
  }
  void SubSidAdpDelete() { search_->SubSidAdpDelete(); }
  // The steps of the headword search.
  bool SubSearchBTree(const VARIANT& theMode, const VARIANT& theWord) {
    return search_->SubSearchBTree(theMode, theWord);
  }
  void SubMakeHeadwordList(const VARIANT& theMode) { search_->SubMakeHeadwordList(theMode); }

  void SubMakeList(int theKind, const std::u16string& theInfFile,
                   const std::u16string& theLstFile) {
    search_->SubMakeList(theKind, theInfFile, theLstFile);
  }
  void SubGetBookTop() { search_->SubGetBookTop(); }
  void SubMakeBookAdp() { search_->SubMakeBookAdp(); }
  void SubSetBookAdp(const std::u16string& workAfile, const std::u16string& workBfile,
                     SHORT bookindex) {
    search_->SubSetBookAdp(workAfile, workBfile, bookindex);
  }
  void ADPSort(const std::u16string& workAfile, const std::u16string& workBfile) {
    search_->ADPSort(workAfile, workBfile);
  }
  void SubAdrWords1(const VARIANT& theWord1, const VARIANT& theWord2, const VARIANT& theWord3,
                    const VARIANT& theAndOr1, const VARIANT& theAndOr2) {
    search_->SubAdrWords1(theWord1, theWord2, theWord3, theAndOr1, theAndOr2);
  }
  void SubAdrWords0(const VARIANT& theWord1, const VARIANT& theWord2, const VARIANT& theWord3,
                    const VARIANT& theAndOr1, const VARIANT& theAndOr2) {
    search_->SubAdrWords0(theWord1, theWord2, theWord3, theAndOr1, theAndOr2);
  }
  void SubAdrWords2() { search_->SubAdrWords2(); }
  void SubPageLinkBook(const VARIANT& theAndOr1, const VARIANT& theAndOr2) {
    search_->SubPageLinkBook(theAndOr1, theAndOr2);
  }
  void SubPageLinkMedicine() { search_->SubPageLinkMedicine(); }
  void SubPageLinkAct(const VARIANT& theMode, const VARIANT& theWord) {
    search_->SubPageLinkAct(theMode, theWord);
  }
  std::u16string SubAddWordQuery(std::u16string_view theLine) {
    return search_->SubAddWordQuery(theLine);
  }
  static std::u16string EncodeURL(std::u16string_view theText) {
    return Search::EncodeURL(theText);
  }
  static std::u16string EncodeWord(const VARIANT& theWord) { return Search::EncodeWord(theWord); }
  static std::u16string NormalisationChain(const VARIANT& theWord) {
    return Search::NormalisationChain(theWord);
  }

 private:
  com::ComPtr<Search> search_;
};

}  // namespace mirvale
