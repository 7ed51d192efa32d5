// The one encoder of every value put into a link's query string: the Shift-JIS bytes of the
// text, percent-encoded byte class by byte class, so that the receiving page gets those
// bytes back. A double-byte character is encoded as two escapes whatever its second byte.
#include <string.h>

#include <array>

#include "bindings/outside_calls.h"
#include "common/variant_text.h"
#include "platform/win32/code_page.h"
#include "search/core/widening.h"
#include "search/search.h"

namespace mirvale {
namespace {

constexpr char16_t kHex[] = u"0123456789ABCDEF";

bool IsEncodingLeadByte(unsigned char b) {
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xEF);
}

bool IsPassedThrough(unsigned char b) {
  return (b >= '0' && b <= '9') || (b >= 0x40 && b <= 0x5A) || (b >= 'a' && b <= 'z') || b == '*' ||
         b == '-' || b == '.' || b == '_';
}

void AppendEscape(unsigned char b, std::u16string& out) {
  out += u'%';
  out += kHex[b >> 4];
  out += kHex[b & 0x0F];
}

}  // namespace

std::u16string Search::EncodeURL(std::u16string_view theText) {
  const std::string bytes = win32::ToCp932(theText);
  std::u16string out;
  out.reserve(bytes.size() * 3);
  for (size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (IsEncodingLeadByte(b)) {
      AppendEscape(b, out);
      if (i + 1 < bytes.size()) AppendEscape(static_cast<unsigned char>(bytes[++i]), out);
    } else if (b == ' ') {
      out += u'+';
    } else if (IsPassedThrough(b)) {
      out += static_cast<char16_t>(b);
    } else {
      AppendEscape(b, out);
    }
  }
  return out;
}

// The word's full-width form through KxHanToZen into a 200-byte buffer, then encoded. The
// word is cut first so that its widened form fits the buffer with its NUL.
std::u16string Search::EncodeWord(const VARIANT& theWord) {
  std::array<char, 200> buffer{};
  std::string source = CutForWidening(win32::ToCp932(vb::CStr(theWord)), buffer.size());
  bindings::KxHanToZen(source.c_str(), buffer.data(), 0);
  std::string_view widened(buffer.data(), ::strnlen(buffer.data(), buffer.size()));
  return EncodeURL(win32::FromCp932(widened));
}

}  // namespace mirvale
