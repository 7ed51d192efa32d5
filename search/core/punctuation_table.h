// The characters that the last step of key normalisation deletes, as the Shift-JIS table
// passed to QEKeyTableDelete: ideographic space, ideographic comma, ideographic full stop,
// full-width full stop, katakana middle dot, prolonged sound mark, horizontal bar, full-width
// hyphen-minus, hyphen, full-width solidus and music flat sign, with one NUL appended.
#pragma once

namespace mirvale {

inline constexpr char kPunctuationTable[] =
    "\x81\x40\x81\x41\x81\x42\x81\x44\x81\x45\x81\x5B\x81\x5C\x81\x7C\x81\x5D\x81\x5E\x81\xF3";

}  // namespace mirvale
