// Fixed-length strings held against the plain conversion they stand for: whatever a call
// leaves in the buffer, the text is the bytes decoded, cut or blank-filled to the length, and
// the bytes an outside call next receives are that text encoded.
#include "common/shift_jis_arguments.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/win32/code_page.h"

namespace vb {
namespace {

// What a fixed-length string of `length` holds after a call left `bytes` in it.
std::u16string PlainText(const std::string& bytes, size_t length) {
  std::u16string text = win32::FromCp932(bytes);
  text.resize(length, u' ');
  return text;
}

TEST(FixedLengthStringTest, HoldsWhatThePlainConversionGivesWhateverACallLeaves) {
  // Pieces a call may leave: NULs, ASCII, blanks, characters of two bytes, a half-width
  // katakana, a lead byte alone, bytes that do not decode, and codes that encode to another
  // code (NEC-selected IBM extensions, the NEC row-13 duplicates of JIS X 0208 symbols).
  const std::vector<std::string> pieces = {std::string(1, '\0'),
                                           std::string(5, '\0'),
                                           "A",
                                           "  ",
                                           "\x83\x41",
                                           "\x82\xA0",
                                           "\x88\x9F",
                                           "\xB1",
                                           "\x83",
                                           "\x80",
                                           "\xA0",
                                           "\xFD",
                                           "\xED\x40",
                                           "\x87\x90",
                                           "\x81\x45",
                                           "\x5C",
                                           "\x7F"};
  constexpr size_t kLength = 16;
  std::mt19937 random(7);
  for (int trial = 0; trial < 4000; ++trial) {
    FixedLengthString string(kLength);
    std::u16string plain(kLength, u'\0');
    for (int call = 0; call < 4; ++call) {
      // Most calls leave what they were given, changed in place; some leave a buffer of
      // their own, shorter or longer.
      std::string bytes;
      if (random() % 3 != 0) {
        bytes = string.Bytes();
        ASSERT_EQ(bytes, win32::ToCp932(plain));
        for (unsigned change = random() % 3; change > 0 && !bytes.empty(); --change) {
          bytes[random() % bytes.size()] = pieces[random() % pieces.size()][0];
        }
      } else {
        const size_t count = kLength - 4 + random() % 8;
        while (win32::FromCp932(bytes).size() < count) bytes += pieces[random() % pieces.size()];
      }
      string.Store(bytes);
      plain = PlainText(bytes, kLength);
      SCOPED_TRACE(::testing::Message() << "trial " << trial << " call " << call);
      if (random() % 2 == 0) {
        ASSERT_EQ(string.text(), plain);
        ASSERT_EQ(string.Bytes(), win32::ToCp932(plain));
      } else {
        ASSERT_EQ(string.Bytes(), win32::ToCp932(plain));
        ASSERT_EQ(string.text(), plain);
      }
    }
  }
}

}  // namespace
}  // namespace vb
