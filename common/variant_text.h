// VARIANT to text and numbers as Visual Basic converts them, raising the run-time errors it
// raises: Null is error 94, a value that does not convert error 13, a number out of range
// error 6. The rules themselves are the automation runtime's (platform/com/variant.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/com/variant.h"

namespace vb {

// CStr: Empty is "", numbers plain decimal, booleans "True"/"False".
std::u16string CStr(const VARIANT& value);
// CLng and CInt: numeric text is accepted, halves round to even.
int32_t CLng(const VARIANT& value);
int16_t CInt(const VARIANT& value);

// `value = text` in Visual Basic, where text is a string: the comparison of value's text
// with `text`. Null compares as not equal.
bool TextEquals(const VARIANT& value, std::u16string_view text);

// True when the value equals the empty string: Empty or "" (Null and numbers are not).
bool IsEmptyString(const VARIANT& value);

// The text of a word argument joined to more text: Empty gives "", a string itself; Null is
// error 94 and anything else error 13, as "word + text" is in Visual Basic.
std::u16string WordText(const VARIANT& value);

// Plain decimal digits with a leading "-" for negative values.
std::u16string DecimalText(int64_t value);

// Replaces the caller's VARIANT with a string.
void AssignString(VARIANT* target, std::u16string_view text);

}  // namespace vb
