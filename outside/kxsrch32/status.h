// The statuses that the KXSRCH32 exports return (see kxsrch32_exports.cpp for their meaning
// at each call) and that its reader reports. Values are part of the exports' contract.
#pragma once

#include <cstdint>

namespace kxsrch32 {

enum Status : int16_t {
  kOk = 0,
  kNoIndexFile = -1,         // index path missing or empty, or the file cannot be opened
  kNotAnIndex = -2,          // not an index file: size, magic, version, checksum or header
  kCorruptPage = -3,         // a damaged page met during a search
  kBadHandle = -4,           // search->ifh names no open index
  kUnsupportedControl = -5,  // method, Search or max outside what is supported
  kPoolNotWritten = -6,      // the pool path is missing or empty, or the pool cannot be written
  kOutOfMemory = -7,         // memory ran out
  kInvalidArgument = -8,     // a null record or key pointer
  kTooManyOpenIndexes = -9,  // the handle table is full
  kInternalError = -10,      // any other failure inside the library
};

}  // namespace kxsrch32
