// Copy, delete and the wildcard deletion of the file-system object.
#include "platform/win32/file_system.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/win32/last_error.h"
#include "tests/support/test_support.h"

namespace win32 {
namespace {

using test_support::Exists;
using test_support::TempDir;
using test_support::WriteFile;

TEST(FileSystemTest, CopyReplacesTheTargetAndLengthMeasures) {
  TempDir dir;
  WriteFile(dir.Host("from"), "12345");
  WriteFile(dir.Host("to"), "old content that is longer");
  ASSERT_TRUE(CopyFile(dir.Windows() + u"from", dir.Windows() + u"to"));
  EXPECT_EQ(test_support::ReadFile(dir.Host("to")), "12345");
  uint64_t length = 0;
  ASSERT_TRUE(GetFileLength(dir.Windows() + u"to", &length));
  EXPECT_EQ(length, 5u);
  EXPECT_FALSE(CopyFile(dir.Windows() + u"missing", dir.Windows() + u"to"));
  EXPECT_EQ(GetLastError(), uint32_t{ENOENT});
  EXPECT_EQ(test_support::ReadFile(dir.Host("to")), "12345");
}

TEST(FileSystemTest, WildcardsMatchLikeTheFileSystemObject) {
  struct Case {
    const char16_t* name;
    const char16_t* pattern;
    bool matches;
  } cases[] = {
      {u"sid5.adp", u"sid*.adp", true},
      {u"sid77_tmp1.adp", u"sid*.adp", true},
      {u"sid77_tmpSort0.tmp", u"sid*.adp", false},
      {u"SID5.ADP", u"sid*.adp", false},  // names keep their case on this file system
      {u"sidA_tmp1.adp", u"sida_*", false},
      {u"sid1_tmp1.adp", u"sid1_*", true},
      {u"sid12_tmp1.adp", u"sid1_*", false},
      {u"sid1.adp", u"sid1_*", false},
      {u"abc", u"a?c", true},
      {u"ac", u"a?c", false},
      {u"", u"*", true},
      {u"x.adp.bak", u"*.adp", false},
      {u"aXbXc", u"a*b*c", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchesWildcard(c.name, c.pattern), c.matches)
        << std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name));
  }
}

TEST(FileSystemTest, DeleteMatchingLeavesReadOnlyFilesAndReportsNoMatch) {
  TempDir dir;
  for (const char* name : {"sid1_a.adp", "sid1_b.tmp", "sid12_a.adp", "sid1_ro.adp"}) {
    WriteFile(dir.Host(name), "x");
  }
  ::chmod(dir.Host("sid1_ro.adp").c_str(), 0444);

  EXPECT_FALSE(DeleteMatchingFiles(dir.Windows() + u"sid1_*", false));
  EXPECT_EQ(GetLastError(), uint32_t{EACCES});
  EXPECT_FALSE(Exists(dir.Host("sid1_a.adp")));
  EXPECT_FALSE(Exists(dir.Host("sid1_b.tmp")));
  EXPECT_TRUE(Exists(dir.Host("sid1_ro.adp")));
  EXPECT_TRUE(Exists(dir.Host("sid12_a.adp")));

  EXPECT_FALSE(DeleteMatchingFiles(dir.Windows() + u"nothing*", false));
  EXPECT_EQ(GetLastError(), uint32_t{ENOENT});
  EXPECT_TRUE(DeleteMatchingFiles(dir.Windows() + u"sid1_ro.adp", true));
  EXPECT_FALSE(Exists(dir.Host("sid1_ro.adp")));
}

TEST(FileSystemTest, DeleteMatchingInOneDirectoryTakesEveryPatternsFiles) {
  TempDir dir;
  const char* names[] = {"sid1_a.adp",        "sid1.adp",      "sid12.adp", "sid1x.adp",
                         "sid\xC3\xA9_a.adp", "sid\xFF_a.adp", "other"};
  for (const char* name : names) WriteFile(dir.Host(name), "x");
  EXPECT_TRUE(
      DeleteMatchingFilesIn(dir.Windows(), {u"sid1_*", u"sid1.adp", u"sid\u00E9_*"}, false));
  for (const char* name : names) {
    const std::string n = name;
    SCOPED_TRACE(n);
    const bool deleted = n == "sid1_a.adp" || n == "sid1.adp" || n == "sid\xC3\xA9_a.adp";
    EXPECT_EQ(Exists(dir.Host(name)), !deleted);
  }
  EXPECT_FALSE(DeleteMatchingFilesIn(dir.Windows(), {u"sid1_*", u"sid1.adp"}, false));
  EXPECT_EQ(GetLastError(), uint32_t{ENOENT});
}

}  // namespace
}  // namespace win32
