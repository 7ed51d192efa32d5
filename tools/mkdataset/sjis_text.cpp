// UTF-8 to code page 932 with the offending character found, over the platform's tables.
#include "tools/mkdataset/sjis_text.h"

#include <algorithm>
#include <cstdio>

#include "platform/win32/code_page.h"

namespace mkdataset {
namespace {

void AppendUtf16(char32_t c, std::u16string* out) {
  if (c < 0x10000) {
    out->push_back(static_cast<char16_t>(c));
  } else {
    c -= 0x10000;
    out->push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
    out->push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
  }
}

// The first code point of `text` that code page 932 lacks; the caller knows there is one.
char32_t FirstUnencodable(std::u16string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    }
    std::string ignored;
    if (!AppendCodePoint(c, &ignored)) return c;
  }
  return 0;
}

}  // namespace

bool AppendCodePoint(char32_t c, std::string* out) {
  if (c == 0 || c > 0x10FFFF) return false;
  std::u16string utf16;
  AppendUtf16(c, &utf16);
  std::string bytes = win32::ToCp932(utf16);
  if (bytes == "?" && c != U'?') return false;
  out->append(bytes);
  return true;
}

bool Utf8ToShiftJis(std::string_view utf8, std::string* sjis, char32_t* bad) {
  std::u16string utf16 = win32::FromUtf8(utf8);
  *sjis = win32::ToCp932(utf16);
  // Each character that code page 932 lacks becomes one "?"; a surplus of "?" finds them.
  auto questionMarks = std::count(utf16.begin(), utf16.end(), u'?');
  bool hasNul = sjis->find('\0') != std::string::npos;
  if (!hasNul && std::count(sjis->begin(), sjis->end(), '?') == questionMarks) return true;
  *bad = FirstUnencodable(utf16);
  return false;
}

std::string ShiftJisToUtf8(std::string_view sjis) {
  return win32::ToUtf8(win32::FromCp932(sjis));
}

std::string CodePointName(char32_t c) {
  char name[16];
  std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(c));
  return name;
}

}  // namespace mkdataset
