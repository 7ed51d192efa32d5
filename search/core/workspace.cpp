// The request workspace of Search: the prologue every public search method opens with, the
// data-set paths and work-file names of a request, their deletion, the epilogue, and ItoStr.
#include "common/automation_error.h"
#include "common/failure_text.h"
#include "common/variant_text.h"
#include "platform/win32/code_page.h"
#include "platform/win32/file_system.h"
#include "platform/win32/library.h"
#include "search/search.h"

namespace mirvale {

void Search::SubRequestPrologue(VARIANT* thePath, VARIANT* theSID) {
  std::u16string path = vb::CStr(*thePath);
  if (path.empty() || path.back() != u'\\') {
    path += u'\\';
    vb::AssignString(thePath, path);
  }
  mPath = path;
  mSid = vb::CStr(*theSID);
  SubCheckSessionId();
}

// The session id becomes part of file names and of a wildcard deletion pattern: it must not
// be able to name another directory, another drive, or more files than its own. The engine
// and the pool library get the names in code page 932, so every character of the id must
// come back from it unchanged (else "é" and "ü" would both name "sid?.adp", a pattern, while
// the deletion looks for the names as given); and a NUL would end the name they see early.
// Nor may it hold "_", the mark that ends the id in a work file's name: the final pool of
// session "1_0" would be "sid1_0.adp", a pool of session 1's, and session 1's deletion
// ("sid1_*") would take every file of session "1_0" from under its running request.
void Search::SubCheckSessionId() const {
  if (mSid.find_first_of(std::u16string_view(u"\\/:*?\"<>|_\0", 11)) != std::u16string::npos ||
      win32::FromCp932(win32::ToCp932(mSid)) != mSid) {
    vb::Raise(vb::kInvalidProcedureCall);
  }
}

void Search::SubCopyWords(std::initializer_list<VARIANT*> theWords) {
  size_t i = 0;
  for (VARIANT* word : theWords) {
    if (FAILED(VariantCopyInd(&mWord[i++], word))) vb::Raise(vb::kOutOfMemory);
  }
}

void Search::SubCopyChecks(const std::array<VARIANT*, 12>& theChecks) {
  size_t i = 0;
  for (VARIANT* check : theChecks) {
    if (FAILED(VariantCopyInd(&mCheck[i++], check))) vb::Raise(vb::kOutOfMemory);
  }
}

void Search::SubCopyPaging(VARIANT* theFirst, VARIANT* theUnit, VARIANT* thePos) {
  mFirst = vb::CStr(*theFirst);
  mUnit = vb::CLng(*theUnit);
  mPos = vb::CLng(*thePos);
}

const std::u16string& Search::WorkDirectory() {
  static const std::u16string directory = [] {
    std::u16string dir = win32::ModuleDirectory(reinterpret_cast<const void*>(&WorkDirectory));
    if (dir.empty() || dir.back() != u'\\') dir += u'\\';
    return dir;
  }();
  return directory;
}

namespace {

// The concatenation of `parts`, made in one allocation: SubInitPath makes some two hundred
// names a request, most of them too long to be kept inside the string.
std::u16string Joined(std::initializer_list<std::u16string_view> parts) {
  size_t size = 0;
  for (std::u16string_view part : parts) size += part.size();
  std::u16string joined;
  joined.reserve(size);
  for (std::u16string_view part : parts) joined.append(part);
  return joined;
}

}  // namespace

void Search::SubInitPath() {
  const std::u16string work = Joined({u"sid", mSid, u"_"});

  mZenDir = Joined({mPath, u"wout\\tsr\\zen\\"});
  mEijiDir = Joined({mPath, u"wout\\tsr\\eiji\\"});
  mWorkDir = WorkDirectory();
  mRecTbl = Joined({mPath, u"wout\\Rec.tbl"});
  mAllhtLst = Joined({mPath, u"wout\\LST\\Allht.lst"});
  mAllhtInf = Joined({mPath, u"wout\\LST\\Allht.inf"});
  mSikibetuLst = Joined({mPath, u"wout\\LST\\Sikibetu.lst"});
  mSikibetuInf = Joined({mPath, u"wout\\LST\\Sikibetu.inf"});

  mWordAdp1 = Joined({work, u"tmp1.adp"});
  mWordAdp2 = Joined({work, u"tmp2.adp"});
  mWordAdp3 = Joined({work, u"tmp3.adp"});
  mWordAdp4 = Joined({work, u"tmp4.adp"});
  mWordAdp5 = Joined({work, u"tmp5.adp"});
  mWordAdp6 = Joined({work, u"tmp6.adp"});
  mTempAdp = Joined({work, u"tmpTemp.adp"});
  mWordsAdp = Joined({work, u"tmpWord.adp"});
  mBooksAdp = Joined({work, u"tmpBook.adp"});
  mResultAdp = Joined({u"sid", mSid, u".adp"});

  // The 144 names of the two tables differ only in the book's two digits and the slot's one:
  // each is a copy of its table's name with those written in.
  std::u16string bookWordAdp = Joined({work, u"tmp", ItoStr(1, 2), u"_", ItoStr(1, 1), u".adp"});
  std::u16string bookWordAdp2 = Joined({work, u"2tmp", ItoStr(1, 2), u"_", ItoStr(1, 1), u".adp"});
  const size_t bookAt = work.size() + 3, slotAt = bookAt + 3;
  for (SHORT b = 1; b <= 12; ++b) {
    const std::u16string book = ItoStr(b, 2);
    bookWordAdp.replace(bookAt, 2, book);
    bookWordAdp2.replace(bookAt + 1, 2, book);
    for (SHORT m = 1; m <= 6; ++m) {
      const std::u16string slot = ItoStr(m, 1);
      bookWordAdp.replace(slotAt, 1, slot);
      bookWordAdp2.replace(slotAt + 1, 1, slot);
      mBookWordAdp[BookSlot(b, m)] = bookWordAdp;
      mBookWordAdp2[BookSlot(b, m)] = bookWordAdp2;
    }
  }
  for (SHORT k = 0; k < 12; ++k) mBookCode[k] = Joined({u"TSR_B", ItoStr(k + 1, 2)});

  mSortTmp = Joined({work, u"tmpSort0.tmp"});
  mWordsAdp0 = Joined({work, u"tmpWord0.adp"});
  mBooksAdp0 = Joined({work, u"tmpBook0.adp"});
  mResultAdp0 = Joined({work, u"0.adp"});

  mTmpPrefix = Joined({work, u"tmp"});
  mBookPrefix = Joined({work, u"book"});
  mAdpExt = u".adp";
  mSep = u",";

  mSeiyakuIdx = Joined({mPath, u"wout\\tsr\\idx\\Seiyaku.idx"});
  mTekiouIdx = Joined({mPath, u"wout\\tsr\\idx\\Tekiou.idx"});
  mYakkouIdx = Joined({mPath, u"wout\\tsr\\idx\\Yakkou.idx"});
  mYakuhinIdx = Joined({mPath, u"wout\\tsr\\idx\\Yakuhin.idx"});

  mSeiyaku2Lst = Joined({mPath, u"wout\\LST\\Seiyaku2.lst"});
  mSeiyaku2Inf = Joined({mPath, u"wout\\LST\\Seiyaku2.inf"});
  mTekiou2Lst = Joined({mPath, u"wout\\LST\\Tekiou2.lst"});
  mTekiou2Inf = Joined({mPath, u"wout\\LST\\Tekiou2.inf"});
  mYakkou2Lst = Joined({mPath, u"wout\\LST\\Yakkou2.lst"});
  mYakkou2Inf = Joined({mPath, u"wout\\LST\\Yakkou2.inf"});
  mYakuhin2Lst = Joined({mPath, u"wout\\LST\\Yakuhin2.lst"});
  mYakuhin2Inf = Joined({mPath, u"wout\\LST\\Yakuhin2.inf"});
}

// Deletes this request's own work files: every name of the request begins with
// "sid" + id + "_" or is "sid" + id + ".adp", so the files of a session whose id merely
// begins with this one's are left alone. Both patterns are matched in one reading of the work
// directory. Failures are ignored: nothing may have been written.
void Search::SubSidAdpDelete() {
  win32::DeleteMatchingFilesIn(mWorkDir, {u"sid" + mSid + u"_*", u"sid" + mSid + u".adp"}, false);
}

com::Variant Search::SubRequestEpilogue() {
  com::Variant result(mError.empty() ? mResult : mError);
  SubSidAdpDelete();
  return result;
}

// Deletes the pools of every session; the ".tmp" scratch files are not pools. Never fails.
HRESULT Search::SubAllAdpDelete() {
  try {
    mWorkDir = WorkDirectory();
    win32::DeleteMatchingFiles(mWorkDir + u"sid*.adp", false);
  } catch (...) {
  }
  return S_OK;
}

std::u16string Search::ItoStr(SHORT i, SHORT keta) {
  std::u16string text = vb::DecimalText(i);
  int zeros = keta - static_cast<int>(text.size());
  if (zeros < 0) vb::Raise(vb::kInvalidProcedureCall);
  return std::u16string(static_cast<size_t>(zeros), u'0') + text;
}

HRESULT Search::ItoStr(SHORT* i, SHORT* keta, BSTR* result) {
  return vb::RunRaising(kSearchProgId, [&] {
    std::u16string text = ItoStr(*i, *keta);
    *result = com::AllocBstr(text);
  });
}

}  // namespace mirvale
