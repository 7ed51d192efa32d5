// GUID text form.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/com/types.h"

// Written digit by digit: every object creation names its class's registry entry by it.
std::string GuidToString(const GUID& g) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text(38, '-');
  size_t at = 0;
  auto hex = [&](uint64_t value, int digits) {
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
      text[at++] = kDigits[(value >> shift) & 0xF];
  };
  text[at++] = '{';
  hex(g.Data1, 8);
  ++at;
  hex(g.Data2, 4);
  ++at;
  hex(g.Data3, 4);
  ++at;
  hex(g.Data4[0], 2);
  hex(g.Data4[1], 2);
  ++at;
  for (int i = 2; i < 8; ++i) hex(g.Data4[i], 2);
  text[at] = '}';
  return text;
}

bool GuidFromString(std::string_view text, GUID* guid) {
  if (text.size() != 38 || text.front() != '{' || text.back() != '}') return false;
  const char* p = text.data() + 1;
  auto hex = [&](int digits, uint64_t* value) {
    *value = 0;
    for (int i = 0; i < digits; ++i, ++p) {
      char c = *p;
      int d = (c >= '0' && c <= '9')   ? c - '0'
              : (c >= 'a' && c <= 'f') ? c - 'a' + 10
              : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                       : -1;
      if (d < 0) return false;
      *value = *value * 16 + static_cast<uint64_t>(d);
    }
    return true;
  };
  auto dash = [&] { return *p++ == '-'; };
  uint64_t a, b, c, d, e;
  if (!hex(8, &a) || !dash() || !hex(4, &b) || !dash() || !hex(4, &c) || !dash() || !hex(4, &d) ||
      !dash() || !hex(12, &e)) {
    return false;
  }
  guid->Data1 = static_cast<uint32_t>(a);
  guid->Data2 = static_cast<uint16_t>(b);
  guid->Data3 = static_cast<uint16_t>(c);
  guid->Data4[0] = static_cast<uint8_t>(d >> 8);
  guid->Data4[1] = static_cast<uint8_t>(d);
  for (int i = 0; i < 6; ++i) guid->Data4[2 + i] = static_cast<uint8_t>(e >> (8 * (5 - i)));
  return true;
}
