// Address pool files: the record numbers of a search's hits as signed 32-bit little-endian
// numbers, 4 bytes each, no header. Thread-safe: each call writes its own temporary file.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace kxsrch32 {

// Writes `records` as the pool at the Shift-JIS Windows-style path `ansiPath` through a
// temporary file renamed onto it, replacing an existing file. False when the path is empty or
// the file cannot be written; an existing pool is then left as it was.
bool WritePoolFile(std::string_view ansiPath, const std::vector<int32_t>& records);

}  // namespace kxsrch32
