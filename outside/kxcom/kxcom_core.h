// The conversions of Kxcom as C++ functions over Shift-JIS strings without a length limit:
// what the exports do, for the data-set builder, which normalises whole texts through the
// very same code that turns a search word into a key. Thread-safe; the scrambling keeps the
// keystream of the last key, shared under a lock.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kxcom {

std::string HanToZen(std::string_view source);
void ZenHiraToZenKata(std::string& text);
void ZenLowerToZenUpper(std::string& text);
void ZenYosokuToSeion(std::string& text);
std::string ZenDakuonToSeion(std::string_view source);

// XORs `count` bytes with the keystream of `key`; the same call scrambles and unscrambles.
void Scramble(const unsigned char* source, size_t count, std::string_view key,
              unsigned char* output);

// True where the processor has AVX2 (and POPCNT, which every such processor has), for the
// library's vector paths; checked once.
bool HasAvx2();

}  // namespace kxcom
