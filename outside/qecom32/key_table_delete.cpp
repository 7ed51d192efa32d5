// qecom32::KeyTableDelete: character-wise deletion over Shift-JIS text. Both the text and the
// table are walked character by character, so a double-byte character of the table never
// matches a trail byte of the text, nor a single byte half of one.
#include <algorithm>
#include <vector>

#include "outside/kxcom/sjis_chars.h"
#include "outside/qecom32/qecom32_core.h"

namespace qecom32 {
namespace {

// The code of the character at text[i] of `length` bytes: the byte, or lead << 8 | trail.
unsigned CodeAt(std::string_view text, size_t i, size_t length) {
  auto lead = static_cast<unsigned char>(text[i]);
  return length == 1 ? lead : sjis::DoubleByteCode(lead, static_cast<unsigned char>(text[i + 1]));
}

std::vector<unsigned> TableCodes(std::string_view table) {
  std::vector<unsigned> codes;
  for (size_t i = 0; i < table.size();) {
    size_t length = sjis::CharLength(table, i);
    codes.push_back(CodeAt(table, i, length));
    i += length;
  }
  std::sort(codes.begin(), codes.end());
  return codes;
}

}  // namespace

std::string KeyTableDelete(std::string_view source, std::string_view table) {
  const std::vector<unsigned> codes = TableCodes(table);
  std::string out;
  out.reserve(source.size());
  for (size_t i = 0; i < source.size();) {
    size_t length = sjis::CharLength(source, i);
    if (!std::binary_search(codes.begin(), codes.end(), CodeAt(source, i, length))) {
      out.append(source.substr(i, length));
    }
    i += length;
  }
  return out;
}

}  // namespace qecom32
