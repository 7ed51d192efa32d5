// The plain decoding of code page 932 that the fast decoders are held against, in the tests and
// the fuzz target alike: one byte after the other, straight from the generated double-byte
// table. Slow on purpose and never linked into a server. Thread-safe.
#pragma once

#include <string>
#include <string_view>

#include "platform/win32/code_page.h"

namespace win32::table_walk {

#include "platform/win32/code_page_932_table.inc"

// The text of `bytes` by the rules of code_page.h.
inline std::u16string TableDecode(std::string_view bytes) {
  std::u16string text;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b < 0x80) {
      text += static_cast<char16_t>(b);
    } else if (b >= 0xA1 && b <= 0xDF) {
      text += static_cast<char16_t>(b - 0xA1 + 0xFF61);
    } else if (IsCp932LeadByte(b) && i + 1 < bytes.size() &&
               IsCp932TrailByte(static_cast<unsigned char>(bytes[i + 1]))) {
      const unsigned row = b < 0xA0 ? b - 0x81 : b - 0xE0 + 31;
      const char16_t c = kCp932DoubleByte[row][static_cast<unsigned char>(bytes[++i]) - 0x40];
      text += c != 0 ? c : u'\u30FB';
    } else {
      text += u'\u30FB';
    }
  }
  return text;
}

}  // namespace win32::table_walk
