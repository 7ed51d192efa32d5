// Files by Windows-style path: positioning, short reads, failures and their last error.
#include "platform/win32/file.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "platform/win32/last_error.h"
#include "tests/support/test_support.h"

namespace win32 {
namespace {

using test_support::TempDir;

TEST(FileTest, PositionedWritesAndShortReadsAtTheEnd) {
  TempDir dir;
  std::u16string path = dir.Windows() + u"a.bin";
  File file = File::Open(path, Access::kReadWrite, Disposition::kCreateAlways);
  ASSERT_TRUE(file.IsOpen());
  ASSERT_TRUE(file.WriteAt(4, "WXYZ", 4));
  ASSERT_TRUE(file.WriteAt(0, "abcd", 4));
  uint64_t length = 0;
  ASSERT_TRUE(file.Length(&length));
  EXPECT_EQ(length, 8u);

  char buffer[8];
  size_t done = 0;
  ASSERT_TRUE(file.ReadAt(6, buffer, sizeof buffer, &done));
  EXPECT_EQ(std::string(buffer, done), "YZ");
  ASSERT_TRUE(file.ReadAt(100, buffer, sizeof buffer, &done));
  EXPECT_EQ(done, 0u);
  EXPECT_TRUE(file.Close());
  EXPECT_EQ(test_support::ReadFile(dir.Host("a.bin")), "abcdWXYZ");
}

TEST(FileTest, BackslashesSeparateAndShiftJisTrailBytesDoNot) {
  TempDir dir;
  test_support::WriteFile(dir.Host("\xE8\xA1\xA8.txt"), "table");  // 表 is 95 5C in Shift-JIS
  File file = File::OpenA(std::string(dir.path()) + "\\\x95\x5C.txt", Access::kRead,
                          Disposition::kOpenExisting);
  ASSERT_TRUE(file.IsOpen());
  char buffer[5];
  size_t done = 0;
  ASSERT_TRUE(file.Read(buffer, 5, &done));
  EXPECT_EQ(std::string(buffer, done), "table");
}

TEST(FileTest, FailuresSetTheLastError) {
  TempDir dir;
  struct Case {
    std::u16string path;
    uint32_t error;
  } cases[] = {
      {dir.Windows() + u"missing.bin", ENOENT},
      {dir.Windows() + u"no\\such\\dir\\x.bin", ENOENT},
      {dir.Windows() + std::u16string(u"a\0b", 3), EINVAL},
      {dir.Windows(), EISDIR},
  };
  for (const Case& c : cases) {
    SetLastError(0);
    File file = File::Open(c.path, Access::kRead, Disposition::kOpenExisting);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(GetLastError(), c.error);
  }
}

}  // namespace
}  // namespace win32
