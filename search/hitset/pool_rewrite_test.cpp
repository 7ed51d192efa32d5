// SubSetBookAdp and ADPSort: through the public interface as a client calls them, and inside a
// request, where ADPSort's scratch file is the request's own.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "common/automation_error.h"
#include "platform/win32/fault_injection.h"
#include "search/search_probe.h"
#include "tests/support/test_support.h"

namespace mirvale {
namespace {

using test_support::Exists;
using test_support::ReadPool;
using test_support::WritePool;

class PoolRewriteTest : public ::testing::Test {
 protected:
  PoolRewriteTest() : server_("libMirvale.so", u"Mirvale.Search"), search_(server_.Create()) {}

  std::string Host(const std::string& name) const { return data_.Host(name); }
  com::Variant Path(const std::string& name) const {
    return com::Variant(data_.Windows() + std::u16string(name.begin(), name.end()));
  }
  // Calls a method that raises; returns the HRESULT and the raised scode (0 when none).
  std::pair<HRESULT, SCODE> Call(const char16_t* method, std::vector<com::Variant> args) {
    com::Variant result;
    EXCEPINFO info{};
    HRESULT hr = test_support::InvokeByName(search_.get(), method, args, &result, &info);
    SCODE raised = info.scode;
    ClearExcepInfo(&info);
    return {hr, raised};
  }

  test_support::DeployedServer server_;
  com::ComPtr<IDispatch> search_;
  test_support::TempDir data_;
};

TEST_F(PoolRewriteTest, AdpSortPutsTheSecondPoolFirstAndKeepsTheRestInOrder) {
  WritePool(Host("a.adp"), {5, 9, 12, 20});
  WritePool(Host("b.adp"), {12, 5});
  ASSERT_EQ(Call(u"ADPSort", {Path("a.adp"), Path("b.adp")}).first, S_OK);
  EXPECT_EQ(ReadPool(Host("a.adp")), (std::vector<int32_t>{12, 5, 9, 20}));
  EXPECT_EQ(ReadPool(Host("b.adp")), (std::vector<int32_t>{12, 5}));
  // A direct call leaves no scratch file behind.
  std::string listing;
  test_support::RunCommand("ls " + data_.path(), &listing);
  EXPECT_EQ(listing, "a.adp\nb.adp\n");
}

// A is written over in place: cut when it held a record twice, longer when B holds a record
// that A lacks.
TEST_F(PoolRewriteTest, AdpSortRewritesAToTheLengthOfItsNewHits) {
  const struct {
    std::vector<int32_t> a, b, sorted;
  } cases[] = {
      {{5, 9, 9, 12, 20}, {12, 5}, {12, 5, 9, 20}},
      {{5, 9}, {7, 5}, {7, 5, 9}},
  };
  for (const auto& c : cases) {
    WritePool(Host("a.adp"), c.a);
    WritePool(Host("b.adp"), c.b);
    ASSERT_EQ(Call(u"ADPSort", {Path("a.adp"), Path("b.adp")}).first, S_OK);
    EXPECT_EQ(ReadPool(Host("a.adp")), c.sorted);
  }
}

TEST_F(PoolRewriteTest, AdpSortLeavesAUntouchedWhenBIsEmptyOrCoversA) {
  WritePool(Host("a.adp"), {20, 5, 9});
  WritePool(Host("empty.adp"), {});
  WritePool(Host("cover.adp"), {9, 20, 5, 7});
  for (const char* b : {"empty.adp", "cover.adp"}) {
    SCOPED_TRACE(b);
    ASSERT_EQ(Call(u"ADPSort", {Path("a.adp"), Path(b)}).first, S_OK);
    EXPECT_EQ(ReadPool(Host("a.adp")), (std::vector<int32_t>{20, 5, 9}));
  }
  std::string listing;
  test_support::RunCommand("ls " + data_.path(), &listing);
  EXPECT_EQ(listing, "a.adp\ncover.adp\nempty.adp\n");
}

// Every write of the call failing in turn, the pool library's scratch file and the rewrite of
// A alike: the failure is raised, and A is either as it was (the rewrite had not begun) or gone,
// never half written; no scratch file stays.
TEST_F(PoolRewriteTest, AdpSortThatFailsToWriteLeavesNoHalfWrittenPool) {
  const std::vector<int32_t> kA{5, 9, 12, 20, 31, 47}, kSorted{47, 12, 5, 9, 20, 31};
  for (int64_t n = 1;; ++n) {
    SCOPED_TRACE(testing::Message() << "write " << n);
    WritePool(Host("a.adp"), kA);
    WritePool(Host("b.adp"), {47, 12});
    std::pair<HRESULT, SCODE> raised;
    bool fired;
    {
      win32::InjectedFault fault(win32::FileOperation::kWrite, n, ENOSPC);
      raised = Call(u"ADPSort", {Path("a.adp"), Path("b.adp")});
      fired = fault.fired();
    }
    std::string listing;
    test_support::RunCommand("ls " + data_.path(), &listing);
    if (!fired) {
      EXPECT_EQ(raised.first, S_OK);
      EXPECT_EQ(ReadPool(Host("a.adp")), kSorted);
      break;
    }
    EXPECT_EQ(raised.first, DISP_E_EXCEPTION);
    if (Exists(Host("a.adp"))) {
      // The pool library wrote no scratch file: a missing one is a missing file.
      EXPECT_EQ(raised.second, VbErrorHresult(53));
      EXPECT_EQ(ReadPool(Host("a.adp")), kA);
      EXPECT_EQ(listing, "a.adp\nb.adp\n");
    } else {
      EXPECT_EQ(raised.second, VbErrorHresult(61));  // Disk full
      EXPECT_EQ(listing, "b.adp\n");
    }
  }
}

TEST_F(PoolRewriteTest, MissingPoolsAreRaisedAsFileNotFound) {
  WritePool(Host("a.adp"), {1});
  EXPECT_EQ(Call(u"ADPSort", {Path("missing.adp"), Path("a.adp")}),
            std::make_pair(DISP_E_EXCEPTION, VbErrorHresult(53)));
  EXPECT_EQ(Call(u"ADPSort", {Path("a.adp"), Path("missing.adp")}),
            std::make_pair(DISP_E_EXCEPTION, VbErrorHresult(53)));
  EXPECT_EQ(Call(u"SubSetBookAdp", {Path("missing.adp"), Path("b.adp"), com::Variant(SHORT{0})}),
            std::make_pair(DISP_E_EXCEPTION, VbErrorHresult(53)));
  EXPECT_FALSE(Exists(Host("b.adp")));
}

TEST_F(PoolRewriteTest, SubSetBookAdpWithoutBookTableAddsNothingAndChecksTheIndex) {
  WritePool(Host("a.adp"), {3, 1, 2});
  WritePool(Host("empty.adp"), {});
  ASSERT_EQ(Call(u"SubSetBookAdp", {Path("a.adp"), Path("b.adp"), com::Variant(SHORT{4})}).first,
            S_OK);
  EXPECT_EQ(ReadPool(Host("b.adp")), (std::vector<int32_t>{3, 1, 2}));
  ASSERT_EQ(
      Call(u"SubSetBookAdp", {Path("empty.adp"), Path("e.adp"), com::Variant(SHORT{12})}).first,
      S_OK);
  EXPECT_TRUE(Exists(Host("e.adp")));
  EXPECT_EQ(test_support::ReadFile(Host("e.adp")), "");
  EXPECT_EQ(Call(u"SubSetBookAdp", {Path("a.adp"), Path("c.adp"), com::Variant(SHORT{12})}),
            std::make_pair(DISP_E_EXCEPTION, VbErrorHresult(9)));
  EXPECT_FALSE(Exists(Host("c.adp")));  // a failure writes nothing
}

}  // namespace

// Inside a request: the book table's offsets and ADPSort's own scratch file.
class RequestPoolTest : public ::testing::Test {
 protected:
  RequestPoolTest() {
    probe_.Begin(com::Variant(data_.Windows()), com::Variant(u"9"));
    probe_.Text("mWorkDir") = work_.Windows();
  }
  void WriteBookTable(const std::vector<std::pair<int32_t, int32_t>>& books) {
    std::vector<int32_t> raw;
    for (auto [start, stop] : books) raw.insert(raw.end(), {start, stop});
    std::filesystem::create_directories(data_.Host("wout"));
    test_support::WritePool(data_.Host("wout/Rec.tbl"), raw);
  }
  void GetBookTop() { probe_.SubGetBookTop(); }
  void MakeBookAdp() { probe_.SubMakeBookAdp(); }
  void SetBookAdp(const char* a, const char* b, SHORT book) {
    probe_.SubSetBookAdp(Work(a), Work(b), book);
  }
  void Sort(const char* a, const char* b) { probe_.ADPSort(Work(a), Work(b)); }
  std::u16string Work(const char* name) const {
    return work_.Windows() + std::u16string(name, name + std::strlen(name));
  }

  test_support::TempDir data_, work_;
  SearchProbe probe_;
};

TEST_F(RequestPoolTest, SubSetBookAdpShiftsByTheBooksOffsetAndRefusesOverflow) {
  WriteBookTable({{1, 500},
                  {501, 1000},
                  {1001, 1500},
                  {1501, 2147483000},
                  {0, 0},
                  {0, 0},
                  {0, 0},
                  {0, 0},
                  {0, 0},
                  {0, 0},
                  {0, 0},
                  {0, 0}});
  GetBookTop();
  test_support::WritePool(work_.Host("local.adp"), {1, 7, 3});
  SetBookAdp("local.adp", "book1.adp", 0);
  EXPECT_EQ(ReadPool(work_.Host("book1.adp")), (std::vector<int32_t>{1, 7, 3}));
  SetBookAdp("local.adp", "book3.adp", 2);
  EXPECT_EQ(ReadPool(work_.Host("book3.adp")), (std::vector<int32_t>{1001, 1007, 1003}));
  SetBookAdp("local.adp", "local.adp", 2);  // the pool moved in place
  EXPECT_EQ(ReadPool(work_.Host("local.adp")), (std::vector<int32_t>{1001, 1007, 1003}));

  test_support::WritePool(work_.Host("big.adp"), {1, 2147483647});
  try {
    SetBookAdp("big.adp", "big.adp", 3);
    FAIL() << "no overflow";
  } catch (const vb::AutomationError& e) {
    EXPECT_EQ(e.number(), vb::kOverflow);
  }
  EXPECT_EQ(ReadPool(work_.Host("big.adp")), (std::vector<int32_t>{1, 2147483647}));
}

TEST_F(RequestPoolTest, BookPoolsAreCutAtTheStopValuesAlone) {
  WriteBookTable({{1, 500},
                  {501, 900},
                  {901, 900},
                  {901, 899},
                  {0, 903},
                  {0, 903},
                  {0, 903},
                  {0, 903},
                  {0, 903},
                  {0, 903},
                  {0, 903},
                  {0, 905}});
  MakeBookAdp();
  std::vector<int32_t> first = ReadPool(work_.Host("sid9_book1.adp"));
  ASSERT_EQ(first.size(), 501u);
  EXPECT_EQ(first.front(), 0);
  EXPECT_EQ(first.back(), 500);
  std::vector<int32_t> second = ReadPool(work_.Host("sid9_book2.adp"));
  ASSERT_EQ(second.size(), 400u);
  EXPECT_EQ(second.front(), 501);
  EXPECT_EQ(second.back(), 900);
  EXPECT_TRUE(ReadPool(work_.Host("sid9_book3.adp")).empty());  // theStop does not rise
  EXPECT_TRUE(ReadPool(work_.Host("sid9_book4.adp")).empty());
  EXPECT_EQ(ReadPool(work_.Host("sid9_book5.adp")), (std::vector<int32_t>{901, 902, 903}));
  EXPECT_EQ(ReadPool(work_.Host("sid9_book12.adp")), (std::vector<int32_t>{904, 905}));
}

TEST_F(RequestPoolTest, AMissingOrShortBookTableFailsTheRequest) {
  try {
    GetBookTop();
    FAIL();
  } catch (const vb::AutomationError& e) {
    EXPECT_EQ(e.number(), vb::kFileNotFound);
  }
  EXPECT_FALSE(test_support::Exists(data_.Host("wout/Rec.tbl")));
  WriteBookTable({{1, 5}, {6, 9}});
  try {
    MakeBookAdp();
    FAIL();
  } catch (const vb::AutomationError& e) {
    EXPECT_EQ(e.number(), vb::kInputPastEndOfFile);
  }
}

TEST_F(RequestPoolTest, AdpSortInsideARequestUsesTheRequestsScratchFile) {
  test_support::WritePool(work_.Host("a.adp"), {5, 9, 12, 20});
  test_support::WritePool(work_.Host("all.adp"), {20, 12, 9, 5});
  Sort("a.adp", "all.adp");
  EXPECT_EQ(ReadPool(work_.Host("a.adp")), (std::vector<int32_t>{5, 9, 12, 20}));
  EXPECT_TRUE(test_support::Exists(work_.Host("sid9_tmpSort0.tmp")));  // empty: left for cleanup

  test_support::WritePool(work_.Host("b.adp"), {12, 5});
  Sort("a.adp", "b.adp");
  EXPECT_EQ(ReadPool(work_.Host("a.adp")), (std::vector<int32_t>{12, 5, 9, 20}));
  EXPECT_FALSE(test_support::Exists(work_.Host("sid9_tmpSort0.tmp")));
}

}  // namespace mirvale
