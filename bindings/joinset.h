// The export of the outside library Joinset: AND and OR of address pools (files of signed
// 32-bit little-endian record numbers, no header). Strings are NUL-terminated Shift-JIS.
#pragma once

#include <cstdint>

#define JOINSET_EXPORT extern "C" __attribute__((visibility("default")))

// Combines the pools named in `fileList` (one to twelve bare file names in `directory`, joined
// by `separator`) with `operation` 2 (AND: records in every pool) or 3 (OR: records in any
// pool) into the pool file `output` (a full path), ascending and without duplicates; a list of
// one name copies. Returns the number of records written, or a negative status.
JOINSET_EXPORT int32_t KxStdAddressX(int32_t operation, const char* directory, const char* fileList,
                                     const char* separator, const char* output,
                                     const char* directory2);
