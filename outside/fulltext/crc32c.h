// CRC-32C (Castagnoli polynomial 0x1EDC6F41, reflected, initial value and final xor 0xFFFFFFFF),
// the checksum of index files. Uses the processor's CRC32 instruction when it has one.
// Thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fulltext {

// The CRC-32C of `size` bytes at `data`, continuing from `crc`, the CRC-32C of the bytes before
// them (0 for none): Crc32c(b, n2, Crc32c(a, n1)) is the checksum of a followed by b.
uint32_t Crc32c(const void* data, size_t size, uint32_t crc = 0);
// The same, a byte at a time by table: what Crc32c does on a processor without the instruction,
// and what tests hold it against.
uint32_t Crc32cByTable(const void* data, size_t size, uint32_t crc = 0);

}  // namespace fulltext
