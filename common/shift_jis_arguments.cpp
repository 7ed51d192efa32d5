// Fixed-length strings and string arguments over code page 932.
#include "common/shift_jis_arguments.h"

#include <algorithm>
#include <cstring>

#include "platform/win32/code_page.h"

namespace vb {

std::string FixedLengthString::Bytes() const {
  if (!bytesCurrent_) {
    bytes_ = win32::ToCp932(text_);
    bytesCurrent_ = true;
  }
  return bytes_;
}

// Code page 932 decodes a NUL, which is never the second byte of a character, and every other
// byte below 0x80 to the same unit, and gives each of them back as that byte; so bytes whose
// text before the first NUL gives back its own bytes, and whose rest is ASCII, give back
// themselves.
void FixedLengthString::Store(const std::string& bytes) {
  const size_t nul = std::min(bytes.find('\0'), bytes.size());
  const win32::Cp932Measure head = win32::MeasureCp932(std::string_view(bytes).substr(0, nul));
  unsigned char restBits = 0;  // a plain loop, which the compiler vectorises
  for (size_t at = nul; at < bytes.size(); ++at) restBits |= static_cast<unsigned char>(bytes[at]);
  const bool restAscii = restBits < 0x80;
  if (head.roundTrips && restAscii && head.units + (bytes.size() - nul) == length_) {
    bytes_ = bytes;
    bytesCurrent_ = true;
    textCurrent_ = false;
    return;
  }
  text_ = win32::FromCp932(bytes);
  text_.resize(length_, u' ');
  textCurrent_ = true;
  bytesCurrent_ = false;
}

const std::u16string& FixedLengthString::text() const {
  if (!textCurrent_) {
    text_ = win32::FromCp932(bytes_);
    textCurrent_ = true;
  }
  return text_;
}

StringArgument::StringArgument(const std::u16string& text) : bytes_(win32::ToCp932(text)) {}

std::u16string StringArgument::Text() const {
  return win32::FromCp932(bytes_.c_str());
}

std::string StringArgument::TakeShiftJis() {
  bytes_.resize(std::strlen(bytes_.c_str()));
  return std::move(bytes_);
}

}  // namespace vb
