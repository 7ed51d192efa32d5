// The request workspace: the prologue's write-back of thePath, the work-file names, the
// session-id check, the deletions of the epilogue and of SubAllAdpDelete, and ItoStr.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>

#include "common/automation_error.h"
#include "platform/win32/code_page.h"
#include "search/search_probe.h"
#include "tests/support/test_support.h"

namespace mirvale {

// Looks at one request's members in-process through the probe.
class WorkspaceTest : public ::testing::Test {
 protected:
  void Prologue(com::Variant path, com::Variant sid) { probe_.Begin(path, sid); }
  // A member of the workspace by its name.
  const std::u16string& Member(std::string_view name) { return probe_.Text(name); }
  const std::u16string& BookWordAdp(int flat) { return probe_.BookWordAdp(flat); }
  const std::u16string& BookWordAdp2(int flat) { return probe_.BookWordAdp2(flat); }
  const std::u16string& BookCode(int k) { return probe_.BookCode(k); }
  static size_t Slot(int b, int m) { return SearchProbe::BookSlot(b, m); }

  SearchProbe probe_;
};

TEST_F(WorkspaceTest, WorkFileNamesForASessionIdGivenAsANumberOrAsText) {
  for (com::Variant sid : {com::Variant(LONG{123}), com::Variant(u"123")}) {
    Prologue(com::Variant(u"D:\\data"), sid);
    struct Case {
      const char* member;
      const char16_t* value;
    } cases[] = {
        {"mPath", u"D:\\data\\"},
        {"mWordAdp1", u"sid123_tmp1.adp"},
        {"mWordAdp6", u"sid123_tmp6.adp"},
        {"mTempAdp", u"sid123_tmpTemp.adp"},
        {"mWordsAdp", u"sid123_tmpWord.adp"},
        {"mBooksAdp", u"sid123_tmpBook.adp"},
        {"mResultAdp", u"sid123.adp"},
        {"mSortTmp", u"sid123_tmpSort0.tmp"},
        {"mWordsAdp0", u"sid123_tmpWord0.adp"},
        {"mBooksAdp0", u"sid123_tmpBook0.adp"},
        {"mResultAdp0", u"sid123_0.adp"},
        {"mTmpPrefix", u"sid123_tmp"},
        {"mBookPrefix", u"sid123_book"},
        {"mAdpExt", u".adp"},
        {"mSep", u","},
        {"mZenDir", u"D:\\data\\wout\\tsr\\zen\\"},
        {"mEijiDir", u"D:\\data\\wout\\tsr\\eiji\\"},
        {"mRecTbl", u"D:\\data\\wout\\Rec.tbl"},
        {"mSikibetuInf", u"D:\\data\\wout\\LST\\Sikibetu.inf"},
        {"mYakkou2Lst", u"D:\\data\\wout\\LST\\Yakkou2.lst"},
        {"mYakuhinIdx", u"D:\\data\\wout\\tsr\\idx\\Yakuhin.idx"},
    };
    for (const Case& c : cases) EXPECT_EQ(Member(c.member), c.value) << c.member;
    EXPECT_EQ(BookWordAdp(Slot(7, 4)), u"sid123_tmp07_4.adp");
    EXPECT_EQ(Slot(10, 3), 33u);
    EXPECT_EQ(BookWordAdp(33), u"sid123_tmp10_3.adp");
    EXPECT_EQ(BookWordAdp(0), u"sid123_tmp01_1.adp");
    EXPECT_EQ(BookWordAdp(12), u"sid123_tmp01_2.adp");
    EXPECT_EQ(BookWordAdp(71), u"sid123_tmp12_6.adp");
    EXPECT_EQ(BookWordAdp2(Slot(12, 6)), u"sid123_2tmp12_6.adp");
    for (int b = 1; b <= 12; ++b) {
      for (int m = 1; m <= 6; ++m) {
        const std::u16string digits =
            (b < 10 ? u"0" : u"") + win32::FromUtf8(std::to_string(b) + "_" + std::to_string(m));
        EXPECT_EQ(BookWordAdp(Slot(b, m)), u"sid123_tmp" + digits + u".adp");
        EXPECT_EQ(BookWordAdp2(Slot(b, m)), u"sid123_2tmp" + digits + u".adp");
      }
    }
    EXPECT_EQ(BookCode(0), u"TSR_B01");
    EXPECT_EQ(BookCode(11), u"TSR_B12");
    ASSERT_FALSE(Member("mWorkDir").empty());
    EXPECT_EQ(Member("mWorkDir").back(), u'\\');
  }
}

TEST_F(WorkspaceTest, ItoStrPadsInFrontOfTheWholeTextOrFails) {
  struct Case {
    SHORT i, keta;
    const char16_t* text;  // nullptr: fails
  } cases[] = {{7, 2, u"07"},     {12, 2, u"12"},  {3, 1, u"3"},    {9, 2, u"09"},
               {10, 2, u"10"},    {0, 3, u"000"},  {-5, 3, u"0-5"}, {5, 0, nullptr},
               {100, 2, nullptr}, {-5, 1, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.i << "," << c.keta);
    if (c.text != nullptr) {
      EXPECT_EQ(Search::ItoStr(c.i, c.keta), c.text);
    } else {
      EXPECT_THROW(Search::ItoStr(c.i, c.keta), vb::AutomationError);
    }
  }
}

class DeployedSearchTest : public ::testing::Test {
 protected:
  DeployedSearchTest() : server_("libMirvale.so", u"Mirvale.Search") {}
  std::string Work(const std::string& name) const { return server_.directory().Host(name); }
  void Touch(std::initializer_list<const char*> names) const {
    for (const char* name : names) test_support::WriteFile(Work(name), "x");
  }
  // The files of the work directory other than the deployed libraries, sorted.
  std::vector<std::string> WorkFiles() const {
    std::vector<std::string> files;
    for (std::string& name : test_support::FileNames(server_.directory().path())) {
      if (name.rfind("lib", 0) != 0) files.push_back(std::move(name));
    }
    return files;
  }

  // SearchAlphaI(thePath, theSID, theWord): the smallest search method, for the frame.
  com::Variant Alpha(com::Variant path, com::Variant sid, com::Variant* pathAfter = nullptr) {
    auto search = server_.Create();
    std::vector<com::Variant> args{path, sid, com::Variant()};
    com::Variant result;
    EXPECT_EQ(test_support::InvokeByName(search.get(), u"SearchAlphaI", args, &result), S_OK);
    if (pathAfter != nullptr) *pathAfter = args[0];
    return result;
  }

  test_support::DeployedServer server_;
};

TEST_F(DeployedSearchTest, ThePathGetsItsFinalBackslashInTheCallersVariable) {
  struct Case {
    com::Variant path;
    const char16_t* after;
  } cases[] = {{com::Variant(u"D:\\data"), u"D:\\data\\"},
               {com::Variant(u"D:\\data\\"), u"D:\\data\\"},
               {com::Variant(u""), u"\\"},
               {com::Variant(), u"\\"}};
  for (Case& c : cases) {
    com::Variant after;
    Alpha(c.path, com::Variant(u"1"), &after);
    EXPECT_EQ(after.vt, VT_BSTR);
    EXPECT_EQ(after.text(), c.after);
  }
}

// Session 1 must not delete the files of session 12, whose names begin with its own; nor
// session "a" those of session "A", whose names differ from its own only in case (the file
// system keeps both).
TEST_F(DeployedSearchTest, TheEpilogueDeletesOnlyThisSessionsOwnFiles) {
  struct Case {
    const char16_t* sid;
    std::vector<std::string> own, others;
  } cases[] = {
      {u"1",
       {"sid1.adp", "sid1_tmp1.adp", "sid1_tmpSort0.tmp"},
       {"sid12.adp", "sid12_tmp1.adp", "sid1x"}},
      {u"a",
       {"sida.adp", "sida_tmp1.adp", "sida_tmpSort0.tmp"},
       {"sidA.adp", "sidA_tmp1.adp", "SIDa.adp"}},
      {u"A", {"sidA.adp", "sidA_tmp1.adp"}, {"sida.adp", "sida_tmp1.adp", "sida_tmpSort0.tmp"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(win32::ToUtf8(c.sid));
    for (const std::string& name : c.own) Touch({name.c_str()});
    for (const std::string& name : c.others) Touch({name.c_str()});
    Alpha(com::Variant(u"D:\\nowhere"), com::Variant(c.sid));
    std::vector<std::string> others = c.others;
    std::sort(others.begin(), others.end());
    EXPECT_EQ(WorkFiles(), others);
    for (const std::string& name : c.others) std::filesystem::remove(Work(name));
  }
}

TEST_F(DeployedSearchTest, RefusedSessionIdsTouchNoFileAndGiveTheFailureText) {
  Touch({"sid1.adp", "sid1_tmp1.adp"});
  for (const char16_t* sid :
       {u"1*", u"?", u"..\\1", u"a/b", u"C:", u"\"", u"<", u">", u"|", u"1_0", u"_"}) {
    EXPECT_EQ(Alpha(com::Variant(u"D:\\data"), com::Variant(sid)).text(),
              u"Invalid procedure call or argument(5)0");
  }
  EXPECT_TRUE(test_support::Exists(Work("sid1.adp")));
  EXPECT_TRUE(test_support::Exists(Work("sid1_tmp1.adp")));
}

TEST_F(DeployedSearchTest, ConversionFailuresOfTheArgumentsGiveTheFailureText) {
  auto search = server_.Create();
  std::vector<com::Variant> args{com::Variant(u"D:\\data"), com::Variant(),    com::Variant(u"ten"),
                                 com::Variant(LONG{1}),     com::Variant(),    com::Variant(u"7"),
                                 com::Variant(LONG{1}),     com::Variant(u"X")};
  com::Variant result;
  ASSERT_EQ(test_support::InvokeByName(search.get(), u"SearchBTreeI", args, &result), S_OK);
  EXPECT_EQ(result.text(), u"Type mismatch(13)0");
  EXPECT_EQ(Alpha(com::Variant::Null(), com::Variant(u"1")).text(), u"Invalid use of Null(94)0");
}

TEST_F(DeployedSearchTest, SubAllAdpDeleteRemovesThePoolsOfEverySession) {
  Touch({"sid5.adp", "sid77_tmp1.adp", "sid77_tmpSort0.tmp", "other.adp"});
  auto search = server_.Create();
  std::vector<com::Variant> none;
  com::Variant result;
  ASSERT_EQ(test_support::InvokeByName(search.get(), u"SubAllAdpDelete", none, &result), S_OK);
  EXPECT_FALSE(test_support::Exists(Work("sid5.adp")));
  EXPECT_FALSE(test_support::Exists(Work("sid77_tmp1.adp")));
  EXPECT_TRUE(test_support::Exists(Work("sid77_tmpSort0.tmp")));
  EXPECT_TRUE(test_support::Exists(Work("other.adp")));
  ASSERT_EQ(test_support::InvokeByName(search.get(), u"SubAllAdpDelete", none, &result), S_OK);
}

TEST_F(DeployedSearchTest, ItoStrRaisesItsFailureToTheCaller) {
  auto search = server_.Create();
  std::vector<com::Variant> args{com::Variant(SHORT{7}), com::Variant(u"2")};
  com::Variant result;
  ASSERT_EQ(test_support::InvokeByName(search.get(), u"itostr", args, &result), S_OK);
  EXPECT_EQ(result.text(), u"07");
  std::vector<com::Variant> bad{com::Variant(SHORT{100}), com::Variant(SHORT{2})};
  EXCEPINFO info{};
  EXPECT_EQ(test_support::InvokeByName(search.get(), u"ItoStr", bad, &result, &info),
            DISP_E_EXCEPTION);
  EXPECT_EQ(info.scode, VbErrorHresult(5));
  EXPECT_EQ(com::BstrView(info.bstrDescription), u"Invalid procedure call or argument");
  ClearExcepInfo(&info);
}

}  // namespace mirvale
