// The list of pool names that KxStdAddressX receives: bare file names joined by a separator
// string, split at character boundaries of the Shift-JIS text. Pure functions; thread-safe.
#pragma once

#include <string_view>
#include <vector>

namespace joinset {

// The names of `list` between the occurrences of `separator` that begin at a character
// boundary, in order; empty names are kept, so "a,,b" gives three. An empty separator splits
// nothing.
std::vector<std::string_view> SplitFileList(std::string_view list, std::string_view separator);

// True for a non-empty name without a "\" or "/" character (a trail byte 5C, as in 表, is
// part of a double-byte character and no separator).
bool IsBareName(std::string_view name);

}  // namespace joinset
