// UTF-8 conversion of host paths and terminal text.
#include <gtest/gtest.h>

#include "platform/win32/code_page.h"

namespace win32 {
namespace {

TEST(Utf8Test, RoundTripsEveryPlaneAndReplacesInvalidSequences) {
  std::u16string text = u"a\u00E9\u691C\u7D22\U0001F600";
  EXPECT_EQ(ToUtf8(text), "a\xC3\xA9\xE6\xA4\x9C\xE7\xB4\xA2\xF0\x9F\x98\x80");
  EXPECT_EQ(FromUtf8(ToUtf8(text)), text);
  EXPECT_EQ(FromUtf8("a\xFF"
                     "b"),
            u"a\uFFFDb");
  EXPECT_EQ(FromUtf8("\xE6\xA4"), u"\uFFFD");      // cut short
  EXPECT_EQ(FromUtf8("\xC0\xAF"), u"\uFFFD");      // overlong
  EXPECT_EQ(FromUtf8("\xED\xA0\x80"), u"\uFFFD");  // a surrogate
  EXPECT_EQ(ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

}  // namespace
}  // namespace win32
