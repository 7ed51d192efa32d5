// GUID text form.
#include <cstdio>

#include "platform/com/types.h"

std::string GuidToString(const GUID& g) {
  char text[39];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1,
                g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4],
                g.Data4[5], g.Data4[6], g.Data4[7]);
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
