// Text handed to outside functions as Visual Basic hands it: a fixed-length string
// (String * N) that goes out as a fresh NUL-terminated Shift-JIS copy and takes back what the
// call left there, left-aligned and blank-filled; and a fresh Shift-JIS copy of a variable
// string argument, read back once the call is over. Used by both servers around every outside
// call that takes or fills a string. Not thread-safe per object.
#pragma once

#include <cstddef>
#include <string>
#include <utility>

namespace vb {

class FixedLengthString {
 public:
  // `length` characters, all NUL.
  explicit FixedLengthString(size_t length)
      : length_(length), text_(length, u'\0'), bytes_(length, '\0') {}

  // The string as the Shift-JIS bytes an outside call receives, NUL-terminated.
  std::string Bytes() const;
  // Stores what a call left in `bytes` (the whole buffer, NULs included), left-aligned and
  // blank-filled or cut to the string's length, as assigning to a fixed-length string does.
  void Store(const std::string& bytes);
  const std::u16string& text() const;

 private:
  // The string is held as text, as bytes, or both; at least one is current. Bytes stored by a
  // call are kept as they are, and not decoded, when they are exactly what the text they
  // decode to gives back and that text is exactly `length_` characters long: then they are
  // the string's Bytes(). A key chain that hands one buffer from call to call converts it
  // once, not twice a call.
  size_t length_;
  mutable std::u16string text_;
  mutable bool textCurrent_ = true;
  mutable std::string bytes_;
  mutable bool bytesCurrent_ = true;
};

class StringArgument {
 public:
  explicit StringArgument(const std::u16string& text);
  // An output buffer of `bytes` NUL bytes, as String(n, vbNullChar) passes one.
  static StringArgument Buffer(size_t bytes) { return StringArgument(std::string(bytes, '\0')); }
  // The copy of a text whose Shift-JIS the caller holds already, `bytes` being exactly what
  // converting the text gives (win32::MeasureCp932 tells).
  static StringArgument OfShiftJis(std::string bytes) { return StringArgument(std::move(bytes)); }
  char* data() { return bytes_.data(); }
  // The text before the first NUL of what the call left.
  std::u16string Text() const;
  // The same as Shift-JIS bytes, taken out of the argument.
  std::string TakeShiftJis();

 private:
  explicit StringArgument(std::string bytes) : bytes_(std::move(bytes)) {}
  std::string bytes_;
};

}  // namespace vb
