// The export of the outside library Qecom32 that builds search keys. Strings are
// NUL-terminated Shift-JIS; buffers belong to the caller.
#pragma once

#include <cstdint>

#define QE_EXPORT extern "C" __attribute__((visibility("default")))

// Writes `source` into `destination` without every character (single- or double-byte) that
// occurs in `table`; the remaining characters keep their order. Never longer than the source.
QE_EXPORT int32_t QEKeyTableDelete(const char* source, char* destination, const char* table);
