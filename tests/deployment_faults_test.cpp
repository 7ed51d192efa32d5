// Faults of a deployment, through the objects as a page calls them, over a data set built by
// mkdataset: a work directory that the serving user may not write, a full disk, an outside
// library missing or lacking an export, and engine indexes whose bytes are damaged. Each table
// row names the fault, the call and the exact text it gives; afterwards the work directory
// holds what the failure leaves there and nothing else (after the common failure text the
// request's work files, which the row names; after a step's failure text or a page, none), and
// every descriptor the call opened is closed again.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <regex>
#include <set>

#include "platform/com/registry.h"
#include "platform/win32/code_page.h"
#include "platform/win32/fault_injection.h"
#include "platform/win32/path.h"
#include "tests/support/data_set.h"
#include "tests/support/page_calls.h"

namespace {

namespace fs = std::filesystem;
using test_support::DataSet;
using test_support::PageCall;
using Names = std::vector<std::string>;

const char16_t kIntact[] = u"(the call's result on an intact deployment)";

// The common failure text: a description, "(", its number, ")" and the last error.
bool IsCommonFailure(const std::u16string& text) {
  return std::regex_match(win32::ToUtf8(text), std::regex("[A-Za-z ,/'-]+\\(-?[0-9]+\\)[0-9]+"));
}

std::u16string WithoutFinalNuls(std::u16string text) {
  text.erase(text.find_last_not_of(u'\0') + 1);
  return text;
}

// Every name that a request of session 5 gives a work file.
const std::set<std::string>& RequestFileNames() {
  static const std::set<std::string> names = [] {
    std::set<std::string> all = {"sid5.adp",          "sid5_0.adp",       "sid5_tmpTemp.adp",
                                 "sid5_tmpWord.adp",  "sid5_tmpBook.adp", "sid5_tmpSort0.tmp",
                                 "sid5_tmpWord0.adp", "sid5_tmpBook0.adp"};
    for (int m = 1; m <= 6; ++m) all.insert("sid5_tmp" + std::to_string(m) + ".adp");
    for (int b = 1; b <= 12; ++b) {
      all.insert("sid5_book" + std::to_string(b) + ".adp");
      for (int m = 1; m <= 6; ++m) {
        const std::string suffix =
            (b < 10 ? "0" : "") + std::to_string(b) + "_" + std::to_string(m) + ".adp";
        all.insert("sid5_tmp" + suffix);
        all.insert("sid5_2tmp" + suffix);
      }
    }
    return all;
  }();
  return names;
}

// The files of the work directory `directory` other than the libraries deployed in it.
Names WorkFiles(const std::string& directory) {
  Names files;
  for (std::string& name : test_support::FileNames(directory)) {
    if (name.rfind("lib", 0) != 0) files.push_back(std::move(name));
  }
  return files;
}

void ClearWorkFiles(const std::string& directory) {
  for (const std::string& name : WorkFiles(directory)) fs::remove(directory + "/" + name);
}

// アスピリン in records 1..4 (books 1, 2, 5, 7), カフェイン in 2 and 5 (books 2, 12).
test_support::FullTextQuery Words(std::vector<int> books, std::u16string second = u"",
                                  std::u16string andOr = u"AND") {
  test_support::FullTextQuery query;
  query.words[0] = u"アスピリン";
  query.words[1] = std::move(second);
  query.andOr[0] = std::move(andOr);
  query.books = std::move(books);
  return query;
}

const PageCall kWholeIndex = test_support::FullTextCall(u"SearchTessaraI", Words({2, 5}));
const PageCall kHeadwords = test_support::FullTextCall(u"SearchTessara_Test", Words({1, 7}));
const PageCall kPerBook = test_support::FullTextCall(u"SearchTessaraI0", Words({1, 2}));
const PageCall kDrug = test_support::DrugCall({u"アスピリン", u"", u"", u"", u"", u"ミナト"});
const PageCall kAlpha = test_support::AlphaCall(u"TA");
const PageCall kHeadword = test_support::HeadwordCall(1, u"アスピリン");
const PageCall kMarkedBody = test_support::BodyCall(2, u"1", u"アスピリン");
const PageCall kBody = test_support::BodyCall(2, u"0");
const PageCall kAux = test_support::AuxCall(3, 1);

// The deployment of both servers and the engine over the mixed data set, called in this
// process.
class DeployedCalls {
 public:
  explicit DeployedCalls(const std::vector<std::string>& records,
                         const std::vector<test_support::StandIn>& standIns = {})
      : set_(records), search_(standIns) {
    test_support::DeployServer(search_.directory().path(), "libPellicor.so");
    ::setenv("CONTENT_KEY", "Test1234", 1);
  }
  std::u16string Make(const PageCall& call) const {
    com::ComPtr<IDispatch> object;
    EXPECT_EQ(
        com::CreateObject(call.server == PageCall::kSearch ? u"Mirvale.Search" : u"Pellicor.Table",
                          object.Out()),
        S_OK);
    return WithoutFinalNuls(test_support::ResultText(call.Make(object.get(), set_.Root(), u"5")));
  }
  const std::string& workDirectory() const { return search_.directory().path(); }
  const DataSet& set() const { return set_; }

 private:
  DataSet set_;
  test_support::SearchDeployment search_;
};

struct Row {
  const char* what;
  PageCall call;
  std::u16string expected;  // kIntact: the result of the call on an intact deployment
  Names kept;               // the request's files when the call ends with the common failure text
};

// Makes each row's call, `damage` in force while it runs, and checks its result, the
// descriptors and the work directory.
template <class Damage>
void RunRows(const DeployedCalls& calls, const std::vector<Row>& rows, Damage damage) {
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.what << ", " << win32::ToUtf8(row.call.method)
                                    << " (row " << &row - rows.data() << ")");
    const std::u16string intact = calls.Make(row.call);
    ASSERT_EQ(WorkFiles(calls.workDirectory()), Names{});
    const int descriptors = test_support::OpenDescriptors();
    const std::u16string result = damage(row, [&] { return calls.Make(row.call); });
    EXPECT_EQ(test_support::OpenDescriptors(), descriptors);
    EXPECT_EQ(result, row.expected == kIntact ? intact : row.expected);
    EXPECT_EQ(WorkFiles(calls.workDirectory()), IsCommonFailure(result) ? row.kept : Names{});
    ClearWorkFiles(calls.workDirectory());
  }
}

const char16_t kEngineCannotCreateThePool[] = u"Automation error(-2147024883)13";  // EACCES
const char16_t kEngineDiskFull[] = u"Automation error(-2147024869)27";             // EFBIG
const char16_t kBTreeSearchFailure[] = u"B-TreeのSearch失敗<BR>SearchBTreeI()<BR>kxbtsrch<BR>";
const char16_t kFunctionNotFound[] = u"Specified DLL function not found(453)0";
const char16_t kZeroPage[] = u"<HEAD><BASEFONT SIZE=2></HEAD>\u3000検索結果 0件<BR>";

// --- A work directory the serving user may not write ---

// Nothing can be made in the directory: the engine cannot create a word's pool (its call
// fails), the B-tree library cannot write the hits (its search fails); what needs no work file
// answers as ever. The seam takes the directory's write permission away, for root too.
TEST(WorkDirectoryFaultsTest, ADirectoryThatCannotBeWrittenStaysAsItWas) {
  DeployedCalls calls(test_support::MixedRecords());
  test_support::FullTextQuery noWords;
  noWords.words[0] = u"\u3000・";
  const std::vector<Row> rows = {
      {"the engine's pool", kWholeIndex, kEngineCannotCreateThePool, {}},
      {"the engine's pool", kHeadwords, kEngineCannotCreateThePool, {}},
      {"the engine's pool", kPerBook, kEngineCannotCreateThePool, {}},
      {"the engine's pool", kDrug, kEngineCannotCreateThePool, {}},
      {"the engine's pool", kAlpha, kEngineCannotCreateThePool, {}},
      {"the B-tree's pool", kHeadword, kBTreeSearchFailure, {}},
      {"no word, no pool", test_support::FullTextCall(u"SearchTessaraI", noWords), kZeroPage, {}},
      {"no work file", kMarkedBody, kIntact, {}},
      {"no work file", kAux, kIntact, {}},
  };
  RunRows(calls, rows, [&](const Row&, auto make) {
    win32::DeniedAccess unwritable(calls.workDirectory());
    return make();
  });
}

// --- A full disk ---

// A file of the request may grow only up to the limit: its write fails with EFBIG (SIGXFSZ is
// ignored), as on a full disk. The call runs in a child process, which the limit binds alone.
std::u16string MakeWithFileSizeLimit(const std::function<std::u16string()>& make, long limit) {
  int pipe[2];
  if (::pipe(pipe) != 0) return u"(no pipe)";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe[0]);
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit bytes{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
    ::setrlimit(RLIMIT_FSIZE, &bytes);
    const std::string result = win32::ToUtf8(make());
    bool written =
        ::write(pipe[1], result.data(), result.size()) == static_cast<ssize_t>(result.size());
    ::_exit(written ? 0 : 1);
  }
  ::close(pipe[1]);
  std::string result;
  char buffer[4096];
  for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;) result.append(buffer, n);
  ::close(pipe[0]);
  int status = -1;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
  return win32::FromUtf8(result);
}

// Thirty records in book 1 make its book pool the largest file of a request restricted to
// books: the limits below fail, in turn, the engine's pool, the pool library's output, the
// server's own book pool, and nothing.
std::vector<std::string> RecordsWithALargeFirstBook() {
  std::vector<std::string> records = test_support::MixedRecords();
  for (int i = 1; i <= 30; ++i) {
    records.push_back(R"({"book": 1, "headword": "補遺)" + std::to_string(i) +
                      R"(", "body": "<P>ほか</P>"})");
  }
  return records;
}

TEST(FullDiskTest, EachWriteThatTheDiskRefusesGivesItsText) {
  DeployedCalls calls(RecordsWithALargeFirstBook());
  const PageCall eitherWord =
      test_support::FullTextCall(u"SearchTessaraI", Words({2, 5}, u"カフェイン", u"OR"));
  struct LimitRow {
    long limit;
    Row row;
  } rows[] = {
      {0, {"the engine's pool", eitherWord, kEngineDiskFull, {}}},
      {16,
       {"the union of the two words",
        eitherWord,
        u"アドレスプールファイル結合処理（全文検索用）失敗（２）<BR>SubAdrWords1()<BR>"
        u"KxStdAddressX<BR>-5<BR>",
        {}}},
      // Book pool 1 holds the 32 numbers 0..31; its first 20 bytes are written.
      {20,
       {"the first book pool",
        eitherWord,
        u"Disk full(61)0",
        {"sid5_book1.adp", "sid5_tmp1.adp", "sid5_tmp2.adp", "sid5_tmpTemp.adp",
         "sid5_tmpWord.adp"}}},
      {128, {"room for every pool", eitherWord, kIntact, {}}},
      {0, {"the engine's pool", kPerBook, kEngineDiskFull, {}}},
      {4,
       {"the union of the books",
        kPerBook,
        u"各書籍各TSRのADPの論理演算失敗（１）<BR>tmpFiles=sid5_2tmp01_1.adp,sid5_2tmp02_1.adp<BR>"
        u"SubTsrAdr1()<BR>KxStdAddressX<BR>-5<BR>",
        {}}},
      {8, {"room for every pool", kPerBook, kIntact, {}}},
      {4, {"the engine's pool", kDrug, kEngineDiskFull, {}}},
      {8, {"room for every pool", kDrug, kIntact, {}}},
      {4, {"the engine's pool", kAlpha, kEngineDiskFull, {}}},
      {4, {"the B-tree's pool", kHeadword, kBTreeSearchFailure, {}}},
      {0, {"no work file", kMarkedBody, kIntact, {}}},
  };
  for (const LimitRow& row : rows) {
    SCOPED_TRACE(testing::Message() << "limit " << row.limit);
    RunRows(calls, {row.row}, [&](const Row&, const std::function<std::u16string()>& make) {
      return MakeWithFileSizeLimit(make, row.limit);
    });
  }
}

// Each call of `operation` by each search made to fail in turn with `error` (and every later one
// too when `persistent`): whatever step meets it, the call ends with a failure text and leaves
// only the request's own work files behind, none of them a temporary or an old pool put aside;
// the step failures and the pages leave none.
void ExpectEachFailureToLeaveOnlyTheRequestsFiles(const std::vector<PageCall>& searches,
                                                  win32::FileOperation operation, uint32_t error,
                                                  bool persistent) {
  DeployedCalls calls(RecordsWithALargeFirstBook());
  for (const PageCall& call : searches) {
    SCOPED_TRACE(win32::ToUtf8(call.method));
    const std::u16string page = calls.Make(call);
    int64_t n = 1;
    for (;; ++n) {
      SCOPED_TRACE(testing::Message() << "call " << n);
      const int descriptors = test_support::OpenDescriptors();
      std::u16string result;
      bool fired;
      {
        win32::InjectedFault fault(operation, n, error, persistent);
        result = calls.Make(call);
        fired = fault.fired();
      }
      EXPECT_EQ(test_support::OpenDescriptors(), descriptors);
      if (!fired) {
        EXPECT_EQ(result, page);
        break;
      }
      EXPECT_NE(result, page);
      const Names left = WorkFiles(calls.workDirectory());
      if (IsCommonFailure(result)) {
        for (const std::string& name : left) EXPECT_TRUE(RequestFileNames().contains(name)) << name;
      } else {
        EXPECT_TRUE(result.ends_with(u"<BR>")) << win32::ToUtf8(result);
        EXPECT_EQ(left, Names{});
      }
      ClearWorkFiles(calls.workDirectory());
    }
    EXPECT_GT(n, 1);
  }
}

TEST(FullDiskTest, ADiskThatFillsAtAnyWriteLeavesOnlyTheRequestsFiles) {
  ExpectEachFailureToLeaveOnlyTheRequestsFiles(
      {kWholeIndex, kHeadwords, kPerBook, kDrug, kAlpha, kHeadword}, win32::FileOperation::kWrite,
      ENOSPC, true);
}

TEST(FullDiskTest, ARenameThatFailsAnywhereLeavesOnlyTheRequestsFiles) {
  // Every new pool is written straight into its file: only a pool that replaces one of the
  // same request renames, which the per-book search does (its second combination's mTempAdp,
  // its copies and its sort); the other searches rename nothing.
  ExpectEachFailureToLeaveOnlyTheRequestsFiles({kPerBook}, win32::FileOperation::kRename, EIO,
                                               false);
}

// --- Outside libraries missing or lacking an export ---

// A deployment made as the README says, everything in build/lib copied, with one library taken
// away, called through the command-line host with nothing of the build on its library search
// path (a library missing beside the servers would otherwise be found in the build).
class MissingLibraryTest : public ::testing::Test {
 protected:
  MissingLibraryTest() : set_(test_support::MixedRecords()) {
    fs::create_directories(Deployed("lib"));
    fs::create_directories(Deployed("bin"));
    for (const auto& entry : fs::directory_iterator(BUILD_LIB_DIR)) {
      fs::copy_file(entry.path(), Deployed("lib/" + entry.path().filename().string()));
    }
    fs::copy_file(test_support::BuildProgram("call"), Deployed("bin/call"));
    for (const char* server : {"libMirvale.so", "libPellicor.so", "libFullTextEngine.so"}) {
      std::string out;
      EXPECT_EQ(Call("--register " + Quoted(Deployed(std::string("lib/") + server)), &out), 0)
          << out;
    }
  }

  static std::string Quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
  }
  std::string Deployed(const std::string& relative) const { return deploy_.Host(relative); }
  int Call(const std::string& arguments, std::string* out) const {
    return test_support::RunCommand("env -u LD_LIBRARY_PATH CONTENT_KEY=Test1234 " +
                                        Quoted(Deployed("bin/call")) + " --registry " +
                                        Quoted(Deployed("registry")) + " " + arguments + " 2>&1",
                                    out);
  }
  // The host's printed result of `call` (every argument a text), without its final line end.
  std::u16string Make(const PageCall& call) const {
    std::string command = call.server == PageCall::kSearch ? "Mirvale.Search " : "Pellicor.Table ";
    command += win32::ToUtf8(call.method);
    for (const com::Variant& argument :
         call.Arguments(win32::WindowsPath(set_.Host("set")) + u"\\", u"5")) {
      command += " " + Quoted("s:" + win32::ToUtf8(argument.text()));
    }
    std::string out;
    EXPECT_EQ(Call(command, &out), 0) << out;
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return win32::FromUtf8(out);
  }

  DataSet set_;
  test_support::TempDir deploy_;
};

TEST_F(MissingLibraryTest, EachCallThatNeedsAMissingLibraryReportsIt) {
  const std::u16string kLoadError = u"Error in loading DLL(48)0";
  struct Case {
    const char* removed;
    Row row;
  } cases[] = {
      {"libKxcom.so", {"the key chain", kAlpha, kLoadError, {}}},
      {"libKxcom.so", {"the unscrambling", kBody, kLoadError, {}}},
      {"libQecom32.so", {"the key chain", kWholeIndex, kLoadError, {}}},
      {"libQecom32.so", {"not needed", kBody, kIntact, {}}},
      // The engine has written the word's pool; the combination cannot be made.
      {"libJoinset.so", {"the combination", kWholeIndex, kLoadError, {"sid5_tmp1.adp"}}},
      {"libJoinset.so",
       {"the intersection", kDrug, kLoadError, {"sid5_tmp1.adp", "sid5_tmp6.adp"}}},
      {"libJoinset.so", {"not needed", kAlpha, kIntact, {}}},
      {"libKXSRCH32.so", {"the B-tree", kHeadword, kLoadError, {}}},
      {"libKXSRCH32.so", {"not needed", kPerBook, kIntact, {}}},
      {"libKxhlkywd.so", {"the marking", kMarkedBody, kLoadError, {}}},
      {"libKxhlkywd.so", {"not needed", kBody, kIntact, {}}},
      {"libFullTextEngine.so",
       {"the engine", kAlpha, u"ActiveX component can't create object(429)0", {}}},
      {"libFullTextEngine.so", {"not needed", kHeadword, kIntact, {}}},
  };
  const std::string work = Deployed("lib");
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.removed << ", " << c.row.what << ", " << win32::ToUtf8(c.row.call.method));
    const std::u16string intact = Make(c.row.call);
    ASSERT_EQ(WorkFiles(work), Names{});
    fs::rename(Deployed("lib/") + c.removed, Deployed(c.removed));
    const std::u16string result = Make(c.row.call);
    fs::rename(Deployed(c.removed), Deployed("lib/") + c.removed);
    EXPECT_EQ(result, c.row.expected == kIntact ? intact : c.row.expected);
    EXPECT_EQ(WorkFiles(work), IsCommonFailure(result) ? c.row.kept : Names{});
    ClearWorkFiles(work);
  }
}

// A build of an outside library that lacks one export, deployed in its place: the call that
// needs the export reports it missing, the others answer as ever.
TEST(MissingExportTest, EachCallThatNeedsAMissingExportReportsIt) {
  struct Case {
    test_support::StandIn standIn;
    Row row;
  } cases[] = {
      {{"libKxcom.so", "libKxcomLackingKxNotAddress.so"},
       {"KxNotAddress, the merge of the two modes",
        kPerBook,
        kFunctionNotFound,
        {"sid5.adp", "sid5_0.adp", "sid5_2tmp01_1.adp", "sid5_2tmp01_4.adp", "sid5_2tmp02_1.adp",
         "sid5_2tmp02_4.adp", "sid5_tmp01_1.adp", "sid5_tmp01_4.adp", "sid5_tmp02_1.adp",
         "sid5_tmp02_4.adp", "sid5_tmp1.adp", "sid5_tmp4.adp", "sid5_tmpTemp.adp",
         "sid5_tmpWord.adp", "sid5_tmpWord0.adp"}}},
      {{"libKxcom.so", "libKxcomLackingKxNotAddress.so"}, {"not needed", kWholeIndex, kIntact, {}}},
      {{"libKxcom.so", "libKxcomLackingKxNotAddress.so"}, {"not needed", kMarkedBody, kIntact, {}}},
      {{"libJoinset.so", "libJoinsetLackingKxStdAddressX.so"},
       {"KxStdAddressX", kWholeIndex, kFunctionNotFound, {"sid5_tmp1.adp"}}},
      {{"libJoinset.so", "libJoinsetLackingKxStdAddressX.so"},
       {"KxStdAddressX", kDrug, kFunctionNotFound, {"sid5_tmp1.adp", "sid5_tmp6.adp"}}},
      // The index that kxbtopen opened is closed all the same.
      {{"libKXSRCH32.so", "libKXSRCH32LackingKxbtsrch.so"},
       {"kxbtsrch", kHeadword, kFunctionNotFound, {}}},
      {{"libKxhlkywd.so", "libKxhlkywdLackingHighlightKeywordA.so"},
       {"HighlightKeywordA", kMarkedBody, kFunctionNotFound, {}}},
      {{"libKxhlkywd.so", "libKxhlkywdLackingHighlightKeywordA.so"},
       {"not needed", kBody, kIntact, {}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.standIn.testDouble << ", " << c.row.what << ", "
                                    << win32::ToUtf8(c.row.call.method));
    std::u16string expected = c.row.expected;
    if (expected == kIntact)
      expected = DeployedCalls(test_support::MixedRecords()).Make(c.row.call);
    DeployedCalls lacking(test_support::MixedRecords(), {c.standIn});
    const int descriptors = test_support::OpenDescriptors();
    const std::u16string result = lacking.Make(c.row.call);
    EXPECT_EQ(test_support::OpenDescriptors(), descriptors);
    EXPECT_EQ(result, expected);
    EXPECT_EQ(WorkFiles(lacking.workDirectory()), IsCommonFailure(result) ? c.row.kept : Names{});
  }
}

// --- Engine indexes whose bytes are damaged ---

// The bytes of `file` from `from` (a share of its length) to its end turned over (each XOR
// 0xFF), as a disk that returns garbage would.
std::string Damaged(const std::string& bytes, double from) {
  std::string damaged = bytes;
  for (size_t i = static_cast<size_t>(bytes.size() * from); i < bytes.size(); ++i) {
    damaged[i] = static_cast<char>(damaged[i] ^ 0xFF);
  }
  return damaged;
}

TEST(CorruptIndexTest, AnIndexWhoseBytesAreDamagedGivesTheLookupsFailure) {
  DeployedCalls calls(test_support::MixedRecords());
  auto lookupFailure = [](const char16_t* trace) {
    return u"検索でエラーが発生しました｡<BR>検索語にJIS規格以外の文字が含まれていないか確認して"
           u"ください｡<BR><BR>エラー情報：<BR>" +
           std::u16string(trace) + u"-2)<BR>SubSearchWord<BR>";
  };
  const std::u16string kOpenFailure = u"B-TreeのOPEN失敗<BR>SearchBTreeI()<BR>kxbtopen<BR>";
  struct Case {
    const char* file;
    double from;  // the share of the file from which its bytes are damaged
    Row row;
  } cases[] = {
      {"wout/tsr/zen/tessara.fti",
       0.0,
       {"the whole file", kWholeIndex, lookupFailure(u"SearchTessaraI("), {}}},
      {"wout/tsr/zen/tessara.fti",
       0.5,
       {"its second half", kWholeIndex, lookupFailure(u"SearchTessaraI("), {}}},
      {"wout/tsr/zen/tessara.fti",
       0.5,
       {"its second half", kHeadwords, lookupFailure(u"SearchTessara_Test("), {}}},
      {"wout/tsr/zen/TSR_B02.fti",
       0.5,
       {"its second half", kPerBook, lookupFailure(u"SearchTessaraI("), {}}},
      {"wout/tsr/zen/tessara2.fti",
       0.5,
       {"its second half",
        kDrug,
        u"薬品名の検索失敗<BR>SearchTessaraI2()<BR>SubSearchWord<BR>",
        {}}},
      {"wout/tsr/eiji/eiji.fti",
       0.5,
       {"its second half",
        kAlpha,
        u"英字検索の検索失敗<BR>SearchAlphaI()<BR>SubSearchWord<BR>",
        {}}},
      {"wout/tsr/idx/Yakuhin.idx", 0.0, {"the whole file", kHeadword, kOpenFailure, {}}},
      {"wout/tsr/idx/Yakuhin.idx", 0.5, {"its second half", kHeadword, kBTreeSearchFailure, {}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string host = calls.set().Host(std::string("set/") + c.file);
    const std::string original = test_support::ReadFile(host);
    RunRows(calls, {c.row}, [&](const Row&, auto make) {
      // The intact index has been read just before, and may be held by the engine.
      test_support::WriteFile(host, Damaged(original, c.from));
      std::u16string result = make();
      test_support::WriteFile(host, original);
      return result;
    });
  }
}

}  // namespace
