// Cutting a source for KxHanToZen at a character boundary.
#include "search/core/widening.h"

#include "platform/win32/code_page.h"

namespace mirvale {

std::string CutForWidening(std::string_view source, size_t capacity) {
  const size_t limit = capacity > 0 ? capacity - 1 : 0;
  size_t end = 0;
  size_t widened = 0;
  while (end < source.size() && source[end] != '\0') {
    size_t length = win32::IsCp932LeadByte(static_cast<unsigned char>(source[end])) &&
                            end + 1 < source.size() && source[end + 1] != '\0'
                        ? 2
                        : 1;
    if (widened + 2 > limit) break;  // a half-width character widens to two bytes
    widened += 2;
    end += length;
  }
  return std::string(source.substr(0, end));
}

}  // namespace mirvale
