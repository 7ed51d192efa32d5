// Address pools: files of signed 32-bit little-endian record numbers, 4 bytes each, with no
// header; the length divided by 4 is the hit count, the order is the display order. These
// helpers read and write a whole pool in one operation each. A trailing partial element of a
// malformed pool is ignored: no more than the file's bytes are ever read.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace mirvale {

// The records of the pool at `path` (Windows-style), read with one read. A missing pool is
// run-time error 53.
std::vector<int32_t> ReadPool(const std::u16string& path);
// Appends the records of the pool at `path` to `records`, read with one read.
void AppendPool(const std::u16string& path, std::vector<int32_t>& records);

// Replaces the pool at `path` with `records`, written with one write through a temporary file
// beside it that is renamed into place.
void ReplacePool(const std::u16string& path, std::span<const int32_t> records);

}  // namespace mirvale
