// The one conversion that can lengthen a text, KxHanToZen, is not told the size of its
// destination: the system, which knows its buffer, cuts the source before the call so that
// the widened form and its NUL always fit. Every character widens to at most two bytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace mirvale {

// The longest leading run of whole characters of the Shift-JIS `source` whose widened form
// takes at most `capacity` - 1 bytes, so that it fits a destination of `capacity` bytes with
// its NUL. The text ends at the first NUL of `source`.
std::string CutForWidening(std::string_view source, size_t capacity);

}  // namespace mirvale
