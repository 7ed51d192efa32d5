// Host paths of code page 932 path texts: ASCII paths are turned without the decoder, and must
// come out exactly as through it.
#include <gtest/gtest.h>

#include <string>

#include "platform/win32/code_page.h"
#include "platform/win32/last_error.h"
#include "platform/win32/path.h"

namespace win32 {
namespace {

TEST(PathTest, AnAnsiPathComesOutAsItsDecodedText) {
  struct Case {
    const char* name;
    std::string ansi;
  };
  const Case cases[] = {
      {"empty", ""},
      {"ASCII with separators", "D:\\data\\wout\\tsr\\zen\\tessara.fti"},
      {"ASCII host path", "/tmp/work/sid1_0.adp"},
      {"every ASCII byte but NUL",
       [] {
         std::string all;
         for (int c = 1; c < 0x80; ++c) all += static_cast<char>(c);
         return all;
       }()},
      // 0x95 0x5C is one character whose trail byte is "\": no separator.
      {"a trail byte 0x5C", "D:\\\x95\x5C\\x"},
      {"half-width katakana", "D:\\\xB1\xB2\\x"},
      {"a lead byte at the end", "D:\\x\x81"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string fast, plain;
    ASSERT_TRUE(HostPathA(c.ansi, &fast));
    ASSERT_TRUE(HostPath(FromCp932(c.ansi), &plain));
    EXPECT_EQ(fast, plain);
  }
  std::string host;
  SetLastError(0);
  EXPECT_FALSE(HostPathA(std::string("D:\\a\0b", 6), &host));
  EXPECT_EQ(GetLastError(), static_cast<uint32_t>(EINVAL));
}

}  // namespace
}  // namespace win32
