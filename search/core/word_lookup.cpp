// Search words become index keys through the fixed normalisation chain of six outside
// conversions, and are looked up through the full-text engine, which writes the hits of a
// word as an address pool into the work directory.
//
// The chain works on two text buffers of exactly 256 characters, A and B, as the language of
// the system passes fixed-length strings to outside functions: each call gets a fresh
// Shift-JIS copy of the buffer, and what the call leaves there is converted back and stored
// left-aligned into the buffer, blank-filled when shorter. Only the text before the first NUL
// counts. A word whose widened form does not fit is cut at a character boundary first (at
// most 127 full-width characters remain).
#include <string>

#include "bindings/outside_calls.h"
#include "common/automation_error.h"
#include "common/variant_text.h"
#include "platform/com/registry.h"
#include "platform/win32/code_page.h"
#include "search/core/punctuation_table.h"
#include "search/core/widening.h"
#include "search/search.h"

namespace mirvale {
namespace {

constexpr size_t kBufferLength = 256;

// A fixed-length text buffer of 256 characters, all NUL at the start.
class ChainBuffer {
 public:
  ChainBuffer() : text_(kBufferLength, u'\0') {}

  // The buffer as the Shift-JIS bytes an outside call receives, NUL-terminated.
  std::string Bytes() const { return win32::ToCp932(text_); }
  // Stores what a call left in `bytes`, left-aligned and blank-filled.
  void Store(const std::string& bytes) {
    text_ = win32::FromCp932(bytes);
    text_.resize(kBufferLength, u' ');
  }
  const std::u16string& text() const { return text_; }

 private:
  std::u16string text_;
};

// Runs the chain on `word` and returns buffer A.
std::u16string NormalisationChain(const VARIANT& word) {
  ChainBuffer a, b;
  std::string source = CutForWidening(win32::ToCp932(vb::WordText(word)), kBufferLength);
  std::string bytesA = a.Bytes();
  bindings::KxHanToZen(source.c_str(), bytesA.data(), 0);
  a.Store(bytesA);
  for (auto convert : {bindings::KxZenHiraToZenKata, bindings::KxZenLowerToZenUpper,
                       bindings::KxZenYosokuToSeion}) {
    bytesA = a.Bytes();
    convert(bytesA.data());
    a.Store(bytesA);
  }
  bytesA = a.Bytes();
  std::string bytesB = b.Bytes();
  bindings::KxZenDakuonToSeion(bytesA.c_str(), bytesB.data());
  b.Store(bytesB);
  a.Store(bytesA);
  bytesB = b.Bytes();
  bytesA = a.Bytes();
  bindings::QEKeyTableDelete(bytesB.c_str(), bytesA.data(), kPunctuationTable);
  a.Store(bytesA);
  b.Store(bytesB);
  return a.text();
}

// A fresh Shift-JIS copy of a string argument, and its text once the call is over.
class StringArgument {
 public:
  explicit StringArgument(const std::u16string& text) : bytes_(win32::ToCp932(text)) {}
  char* data() { return bytes_.data(); }
  std::u16string Text() const { return win32::FromCp932(bytes_.c_str()); }

 private:
  std::string bytes_;
};

}  // namespace

bool Search::CheckWord(const VARIANT& theWord) {
  std::u16string a = NormalisationChain(theWord);
  size_t nul = a.find(u'\0');
  long p = nul == std::u16string::npos ? -1 : static_cast<long>(nul);
  return p <= 0;
}

void Search::SubSearchWord(const VARIANT& theWord, std::u16string& theDataDir,
                           std::u16string& theIndexName, std::u16string& theWorkDir,
                           std::u16string& thePoolName, SHORT theMode, int32_t& theHitCount) {
  SubLookUp(NormalisationChain(theWord), theDataDir, theIndexName, theWorkDir, thePoolName, theMode,
            theHitCount);
}

void Search::SubSearchWordAlpha(const VARIANT& theWord, std::u16string& theDataDir,
                                std::u16string& theIndexName, std::u16string& theWorkDir,
                                std::u16string& thePoolName, SHORT theMode, int32_t& theHitCount) {
  SubLookUp(u"\u2208" + NormalisationChain(theWord), theDataDir, theIndexName, theWorkDir,
            thePoolName, theMode, theHitCount);
}

void Search::SubLookUp(const std::u16string& theKey, std::u16string& theDataDir,
                       std::u16string& theIndexName, std::u16string& theWorkDir,
                       std::u16string& thePoolName, SHORT theMode, int32_t& theHitCount) {
  if (!mEngine) vb::Raise(vb::kObjectNotSet);
  StringArgument dataDir(theDataDir), indexName(theIndexName), workDir(theWorkDir),
      poolName(thePoolName);
  std::string key = win32::ToCp932(theKey);  // the engine sees it up to its first NUL
  LONG hitCount = theHitCount;
  HRESULT hr = mEngine->FindWord(dataDir.data(), indexName.data(), workDir.data(), poolName.data(),
                                 key.data(), theMode, &hitCount);
  theHitCount = hitCount;
  theDataDir = dataDir.Text();
  theIndexName = indexName.Text();
  theWorkDir = workDir.Text();
  thePoolName = poolName.Text();
  if (FAILED(hr)) throw vb::AutomationError(hr, u"Automation error");
}

void Search::SubCreateEngine() {
  mEngine.Reset();
  HRESULT hr = CoCreateInstance(CLSID_FullTextEngine, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IFullTextEngine, mEngine.OutVoid());
  if (FAILED(hr)) vb::Raise(vb::kCannotCreateObject);
}

void Search::SubReleaseEngine() {
  mEngine.Reset();
}

void Search::SubAppendLookupFailure(std::u16string_view theTrace) {
  mError += u"検索でエラーが発生しました\uFF61<BR>";
  mError += u"検索語にJIS規格以外の文字が含まれていないか確認してください\uFF61<BR><BR>";
  mError += u"エラー情報：";
  mError += u"<BR>";
  mError += theTrace;
  mError += vb::DecimalText(mHitCount);
  mError += u")<BR>";
  mError += u"SubSearchWord<BR>";
}

}  // namespace mirvale
