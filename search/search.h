// The class Search of the library Mirvale: one instance serves one search request of the
// site's pages. Its members hold the whole state of that request; the public methods of
// _Search are thin sequences of the private procedures below, which live in the folders of
// their subsystems (core: workspace, word lookup, full-text searches; hitset: address pools
// and the book table; render: the result list and its links; queries: the alphabetic, drug
// and headword searches). Apartment-threaded: an instance is used by one thread only.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>

#include "bindings/full_text_engine.h"
#include "platform/com/com_ptr.h"
#include "platform/com/object.h"
#include "search/search_interface.h"

namespace mirvale {

class Search final : public com::DispatchObject<Search, _Search> {
 public:
  static const com::InterfaceInfo& InterfaceDescription();
  static const com::TypeLibraryInfo& TypeLibraryDescription();

  HRESULT SearchTessaraI(VARIANT* thePath, VARIANT* theFirst, VARIANT* theUnit, VARIANT* thePos,
                         VARIANT* theHitCount, VARIANT* theSID, VARIANT* theWord1,
                         VARIANT* theAndOr1, VARIANT* theWord2, VARIANT* theAndOr2,
                         VARIANT* theWord3, VARIANT* theCheck1, VARIANT* theCheck2,
                         VARIANT* theCheck3, VARIANT* theCheck4, VARIANT* theCheck5,
                         VARIANT* theCheck6, VARIANT* theCheck7, VARIANT* theCheck8,
                         VARIANT* theCheck9, VARIANT* theCheck10, VARIANT* theCheck11,
                         VARIANT* theCheck12, VARIANT* result) override;
  HRESULT SearchTessaraI2(VARIANT* thePath, VARIANT* theFirst, VARIANT* theUnit, VARIANT* thePos,
                          VARIANT* theHitCount, VARIANT* theSID, VARIANT* theWord1,
                          VARIANT* theWord2, VARIANT* theWord3, VARIANT* theWord4,
                          VARIANT* theWord5, VARIANT* theWord6, VARIANT* result) override;
  HRESULT SearchAlphaI(VARIANT* thePath, VARIANT* theSID, VARIANT* theWord,
                       VARIANT* result) override;
  HRESULT SearchBTreeI(VARIANT* thePath, VARIANT* theFirst, VARIANT* theUnit, VARIANT* thePos,
                       VARIANT* theHitCount, VARIANT* theSID, VARIANT* theMode, VARIANT* theWord,
                       VARIANT* result) override;
  HRESULT SubAllAdpDelete() override;
  HRESULT SearchTessara_Test(VARIANT* thePath, VARIANT* theFirst, VARIANT* theUnit, VARIANT* thePos,
                             VARIANT* theHitCount, VARIANT* theSID, VARIANT* theWord1,
                             VARIANT* theAndOr1, VARIANT* theWord2, VARIANT* theAndOr2,
                             VARIANT* theWord3, VARIANT* theCheck1, VARIANT* theCheck2,
                             VARIANT* theCheck3, VARIANT* theCheck4, VARIANT* theCheck5,
                             VARIANT* theCheck6, VARIANT* theCheck7, VARIANT* theCheck8,
                             VARIANT* theCheck9, VARIANT* theCheck10, VARIANT* theCheck11,
                             VARIANT* theCheck12, VARIANT* result) override;
  HRESULT SearchTessaraI0(VARIANT* thePath, VARIANT* theFirst, VARIANT* theUnit, VARIANT* thePos,
                          VARIANT* theHitCount, VARIANT* theSID, VARIANT* theWord1,
                          VARIANT* theAndOr1, VARIANT* theWord2, VARIANT* theAndOr2,
                          VARIANT* theWord3, VARIANT* theCheck1, VARIANT* theCheck2,
                          VARIANT* theCheck3, VARIANT* theCheck4, VARIANT* theCheck5,
                          VARIANT* theCheck6, VARIANT* theCheck7, VARIANT* theCheck8,
                          VARIANT* theCheck9, VARIANT* theCheck10, VARIANT* theCheck11,
                          VARIANT* theCheck12, VARIANT* result) override;
  HRESULT ADPSort(BSTR* workAfile, BSTR* workBfile) override;
  HRESULT ItoStr(SHORT* i, SHORT* keta, BSTR* result) override;
  HRESULT SubSetBookAdp(BSTR* workAfile, BSTR* workBfile, SHORT* bookindex) override;

  // `i` in decimal with "0"s in front of the whole text (sign included) up to `keta`
  // characters; run-time error 5 when the text is longer than `keta`.
  static std::u16string ItoStr(SHORT i, SHORT keta);

 private:
  // The three full-text searches are one procedure (core/full_text_search.cpp): the arguments
  // they take alike, and what tells them apart.
  struct FullTextArguments {
    VARIANT* thePath;
    VARIANT* theFirst;
    VARIANT* theUnit;
    VARIANT* thePos;
    VARIANT* theSID;
    std::array<VARIANT*, 3> theWords;
    VARIANT* theAndOr1;
    VARIANT* theAndOr2;
    std::array<VARIANT*, 12> theChecks;
  };
  struct FullTextKind {
    const char16_t* theIndexName;  // "tessara", or empty for each book's own index
    SHORT theMode;                 // the mode of the "tessara" lookups; the book slots give theirs
    const char16_t* theTrace;      // the trace of a failed lookup
  };
  HRESULT SubSearchFullText(const FullTextArguments& theArguments, const FullTextKind& theKind,
                            VARIANT* result);
  void SubFullTextPrologue(const FullTextArguments& theArguments, const FullTextKind& theKind);
  void SubSearchWholeIndex(const FullTextArguments& theArguments, const FullTextKind& theKind);
  void SubSearchBookIndexes(const FullTextArguments& theArguments, const FullTextKind& theKind);
  void SubLookUpInBooks(const std::array<VARIANT*, 3>& theWords, std::u16string_view theTrace);
  void SubMergeBookHits(const FullTextArguments& theArguments);
  void SubMakeFullTextPage(const FullTextArguments& theArguments);

  // Request workspace (core/workspace.cpp).
  void SubRequestPrologue(VARIANT* thePath, VARIANT* theSID);
  void SubCopyWords(std::initializer_list<VARIANT*> theWords);
  void SubCopyChecks(const std::array<VARIANT*, 12>& theChecks);
  void SubCopyPaging(VARIANT* theFirst, VARIANT* theUnit, VARIANT* thePos);
  void SubCheckSessionId() const;
  void SubInitPath();
  void SubSidAdpDelete();
  com::Variant SubRequestEpilogue();
  static const std::u16string& WorkDirectory();

  // Word normalisation and lookup (core/word_lookup.cpp). CheckWord is true when nothing is
  // left of the word after normalisation. The lookups rewrite the four strings with the text
  // of the copies the engine received.
  bool CheckWord(const VARIANT& theWord);
  // A word argument or word slot that is not the empty string (`word <> ""`): Empty, "" and
  // Null are not given.
  static bool IsGivenWord(const VARIANT& theWord);
  // The caller protocol of the searches that blank their words: every word checked, and one
  // with nothing left replaced by the empty string in the caller's variable; AnyWordGiven is
  // true when a word is then left to look up.
  void SubBlankEmptyWords(std::span<VARIANT* const> theWords);
  static bool AnyWordGiven(std::span<VARIANT* const> theWords);
  // Buffer A after the normalisation chain has run on the word: the key, up to its first NUL.
  static std::u16string NormalisationChain(const VARIANT& theWord);
  void SubSearchWord(const VARIANT& theWord, std::u16string& theDataDir,
                     std::u16string& theIndexName, std::u16string& theWorkDir,
                     std::u16string& thePoolName, SHORT theMode, int32_t& theHitCount);
  void SubSearchWordAlpha(const VARIANT& theWord, std::u16string& theDataDir,
                          std::u16string& theIndexName, std::u16string& theWorkDir,
                          std::u16string& thePoolName, SHORT theMode, int32_t& theHitCount);
  void SubLookUp(const std::u16string& theKey, std::u16string& theDataDir,
                 std::u16string& theIndexName, std::u16string& theWorkDir,
                 std::u16string& thePoolName, SHORT theMode, int32_t& theHitCount);
  void SubCreateEngine();
  void SubReleaseEngine();
  // The failure text of the book searches for a lookup that reported a negative status.
  void SubAppendLookupFailure(std::u16string_view theTrace);

  // The result list and its links (render/). The list kind says who calls SubMakeList and so
  // which window, links and line rewrite the list gets; a kind outside 1, 2 and 4 is listed as
  // the alphabetic list is.
  enum ListKind : int {
    kFullTextList = 1,  // SearchTessaraI, SearchTessara_Test, SearchTessaraI0: paged, words added
    kDrugList = 2,      // SearchTessaraI2: paged
    kAlphaList = 3,     // SearchAlphaI: every hit on one page
    kHeadwordList = 4,  // SearchBTreeI: paged
  };
  // The page size (mUnit) that asks for every hit on one page.
  static constexpr int32_t kUnpagedUnit = 999;
  void SubMakeList(int theKind, const std::u16string& theInfFile, const std::u16string& theLstFile);
  std::u16string SubAddWordQuery(std::u16string_view theLine);
  // What SubAddWordQuery puts in place of each "mode": "word" + n + "=" + the encoded word +
  // "&" for each given slot of mWord in slot order, then "mode".
  std::u16string WordQuery();
  static std::u16string EncodeURL(std::u16string_view theText);
  static std::u16string EncodeWord(const VARIANT& theWord);
  // The paging links of the three paged result pages (render/page_links.cpp): each appends its
  // previous-page link to mPrevLink, its next-page link to mNextLink and the block between them
  // to mPageLinks. Signed 32-bit arithmetic; an overflow is error 6.
  void SubPageLinkBook(const VARIANT& theAndOr1, const VARIANT& theAndOr2);
  void SubPageLinkMedicine();
  void SubPageLinkAct(const VARIANT& theMode, const VARIANT& theWord);
  void SubBuildPageLinks(std::u16string_view theHead, std::u16string_view theQuery);
  void SubAppendPageRange();
  // "&words" + n + "=" + the encoded word, for each filled slot of mWord in slot order.
  std::u16string WordParameters();

  // Address pools and the book table (hitset/).
  void SubGetBookTop();
  void SubMakeBookAdp();
  void SubSetBookAdp(const std::u16string& workAfile, const std::u16string& workBfile,
                     SHORT bookindex);
  void ADPSort(const std::u16string& workAfile, const std::u16string& workBfile);

  // Combining the words' pools (hitset/word_combination.cpp). They append the failure of a
  // pool operation to mError; a negative result while mError already holds a failure is not
  // reported and the procedure goes on.
  void SubAdrWords1(const VARIANT& theWord1, const VARIANT& theWord2, const VARIANT& theWord3,
                    const VARIANT& theAndOr1, const VARIANT& theAndOr2);
  void SubAdrWords0(const VARIANT& theWord1, const VARIANT& theWord2, const VARIANT& theWord3,
                    const VARIANT& theAndOr1, const VARIANT& theAndOr2);
  void SubAdrWords2();
  void SubCombineWords(const std::array<const VARIANT*, 3>& theWords, const VARIANT& theAndOr1,
                       const VARIANT& theAndOr2,
                       const std::array<const std::u16string*, 3>& thePools,
                       const std::u16string& theOutput, std::u16string_view theTrace);
  // KxStdAddressX(theOperation, mWorkDir, theFileList, mSep, mWorkDir + theOutput, mWorkDir):
  // the number of records written, or a negative status.
  int32_t StdAddressResult(int32_t theOperation, const std::u16string& theFileList,
                           const std::u16string& theOutput);
  // True when `theResult` is the request's first failure: then theText, theTrace,
  // "KxStdAddressX<BR>", the result and "<BR>" are appended to mError.
  bool PoolOperationFailed(int32_t theResult, std::u16string_view theText,
                           std::u16string_view theTrace);
  // "（" + theNumber in a full-width digit + "）<BR>", the end of a numbered failure text.
  static std::u16string FailureNumber(int theNumber);

  // Restricting hits to the selected books (hitset/book_restriction.cpp).
  void SubAdrBook1();
  void SubTsrAdr1(const VARIANT& theWord1, const VARIANT& theWord2, const VARIANT& theWord3);
  void SubTsrAdr0(const VARIANT& theWord1, const VARIANT& theWord2, const VARIANT& theWord3);
  void SubGatherBookPools(const std::array<const VARIANT*, 3>& theWords, int theFirstSlot,
                          const std::array<std::u16string*, 3>& theOutputs,
                          std::u16string_view theTrace);
  // mCheck(theIndex) is the text "1".
  bool BookSelected(size_t theIndex) const;

  // The drug and headword searches (queries/). SubSearchDrugWords and SubSearchBTree are false
  // when a lookup failed and its failure was appended to mError.
  bool SubSearchDrugWords(const std::array<VARIANT*, 6>& theWords);
  // The index and list files of a headword search's field; all null for a theMode outside
  // 1, 2, 5 and 6. theMode is compared by its numeric value (numeric text too, Empty as 0);
  // text that is no number is error 13.
  struct HeadwordFiles {
    const std::u16string* theIndex = nullptr;
    const std::u16string* theInfFile = nullptr;
    const std::u16string* theLstFile = nullptr;
  };
  HeadwordFiles HeadwordRow(const VARIANT& theMode) const;
  bool SubSearchBTree(const VARIANT& theMode, const VARIANT& theWord);
  void SubMakeHeadwordList(const VARIANT& theMode);

  // The flat position of (book b, slot m) in mBookWordAdp and mBookWordAdp2.
  static constexpr size_t BookSlot(int b, int m) { return (m - 1) * 12 + (b - 1); }

  std::array<com::Variant, 12> mCheck;
  std::array<com::Variant, 6> mWord;
  std::u16string mPath;
  std::u16string mSid;
  int32_t mHitCount = 0;
  std::u16string mResult;
  std::u16string mPageLinks;
  std::u16string mPrevLink;
  std::u16string mNextLink;
  std::u16string mError;
  std::u16string mFirst;
  int32_t mUnit = 0;
  int32_t mPos = 0;
  std::u16string mZenDir;
  std::u16string mEijiDir;
  std::u16string mIndexName;
  std::u16string mWorkDir;
  std::u16string mBookAdpFile;
  std::u16string mBookPrefix;
  std::u16string mTmpPrefix;
  std::u16string mAdpExt;
  std::u16string mSep;
  std::u16string mWordAdp1;
  std::u16string mWordAdp2;
  std::u16string mWordAdp3;
  std::u16string mWordAdp4;
  std::u16string mWordAdp5;
  std::u16string mWordAdp6;
  std::u16string mTempAdp;
  std::u16string mWordsAdp;
  std::u16string mBooksAdp;
  std::u16string mResultAdp;
  std::array<std::u16string, 72> mBookWordAdp;
  std::array<std::u16string, 72> mBookWordAdp2;
  std::array<std::u16string, 12> mBookCode;
  std::array<int32_t, 12> mBookTop{};
  std::u16string mSortTmp;
  std::u16string mWordsAdp0;
  std::u16string mBooksAdp0;
  std::u16string mResultAdp0;
  std::u16string mRecTbl;
  std::u16string mAllhtLst;
  std::u16string mAllhtInf;
  std::u16string mSikibetuLst;
  std::u16string mSikibetuInf;
  std::u16string mSeiyaku2Lst;
  std::u16string mSeiyaku2Inf;
  std::u16string mTekiou2Lst;
  std::u16string mTekiou2Inf;
  std::u16string mYakkou2Lst;
  std::u16string mYakkou2Inf;
  std::u16string mYakuhin2Lst;
  std::u16string mYakuhin2Inf;
  std::u16string mSeiyakuIdx;
  std::u16string mTekiouIdx;
  std::u16string mYakkouIdx;
  std::u16string mYakuhinIdx;
  com::ComPtr<IFullTextEngine> mEngine;

  friend class SearchProbe;  // tests and benchmarks (search_probe.h)
};

}  // namespace mirvale
