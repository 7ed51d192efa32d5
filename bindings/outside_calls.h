// The outside functions as the servers call them: each wrapper finds its export on first use
// (outside_library.h), calls it, and records the thread's last error right after the call for
// the failure text. Strings go out as NUL-terminated Shift-JIS byte strings in buffers that
// the caller owns; the declarations of the exports, with their contracts, are in
// kxcom.h, qecom32.h, joinset.h, kxsrch32.h and kxhlkywd.h. Thread-safe.
#pragma once

#include <cstdint>

#include "bindings/kxsrch32.h"

namespace bindings {

// Kxcom
int32_t KxHanToZen(const char* source, char* destination, int32_t mode);
int32_t KxZenHiraToZenKata(char* text);
int32_t KxZenLowerToZenUpper(char* text);
int32_t KxZenYosokuToSeion(char* text);
int32_t KxZenDakuonToSeion(const char* source, char* destination);
int32_t KxNotAddress(const char* a, const char* b, const char* output);
int32_t KxScrambleOffPlus(const unsigned char* source, int32_t count, const char* key,
                          unsigned char* output);
// Qecom32
int32_t QEKeyTableDelete(const char* source, char* destination, const char* table);
// Joinset
int32_t KxStdAddressX(int32_t operation, const char* directory, const char* fileList,
                      const char* separator, const char* output, const char* directory2);
// KXSRCH32
int16_t kxbtopen(KXBTREE* tree, BTSEARCH* search, const char* indexPath);
int16_t kxbtsrch(KXBTREE* tree, BTSEARCH* search, const char* key, const char* poolPath);
int16_t kxbtclos(BTSEARCH* search);
// Kxhlkywd
int32_t HighlightKeywordA(const char* text, const char* keyword, const char* openTag,
                          const char* closeTag, char* output, int32_t* capacity);

}  // namespace bindings
