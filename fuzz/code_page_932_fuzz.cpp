// Fuzz target of code page 932 both ways. The input's bytes are decoded (from their start and
// from their second byte, so that block decoders meet every alignment), and its byte pairs
// taken as UTF-16 units are encoded. It aborts when any decoder of the machine (each of
// code_page_932_kernels.h, FromCp932, DecodeCp932) gives another text than a plain walk over the
// table of byte pairs, writes past the room of one unit a byte, or measures another length or
// round trip; when a decoded text does not come back from encoding it; when appending converts
// otherwise than converting; or when an encoded text decodes to anything but its characters one
// for one, each one itself or the "?" of a character the code page lacks.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "platform/win32/code_page.h"
#include "platform/win32/code_page_932_kernels.h"
#include "platform/win32/code_page_932_table_walk.h"

namespace {

using fuzz::Require;
using win32::cp932::Decoder;
using win32::table_walk::TableDecode;

// a == b by one memcmp: comparing unit by unit would be traced at every unit.
bool Same(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) == 0;
}

// What `decode` leaves in room of exactly one unit a byte, on the heap, so that a write past it
// is seen.
template <class Decode>
std::u16string DecodedInto(std::string_view bytes, Decode decode) {
  std::unique_ptr<char16_t[]> room(new char16_t[bytes.size() > 0 ? bytes.size() : 1]);
  size_t units = decode(bytes, room.get());
  Require(units <= bytes.size());
  return std::u16string(room.get(), units);
}

void CheckDecoders(std::string_view bytes) {
  const std::u16string expected = TableDecode(bytes);
  const bool roundTrips = win32::ToCp932(expected) == bytes;
  for (Decoder decoder : {Decoder::kScalar, Decoder::kAvx2}) {
    if (!win32::cp932::Available(decoder)) continue;
    auto with = [decoder](std::string_view b, char16_t* out) {
      return win32::cp932::DecodeWith(decoder, b, out);
    };
    Require(Same(DecodedInto(bytes, with), expected));
    const win32::Cp932Measure measure = win32::cp932::MeasureWith(decoder, bytes);
    Require(measure.units == expected.size() && measure.roundTrips == roundTrips);
  }
  Require(Same(win32::FromCp932(bytes), expected));
  Require(Same(DecodedInto(bytes, win32::DecodeCp932), expected));
  const win32::Cp932Measure measure = win32::MeasureCp932(bytes);
  Require(measure.units == expected.size() && measure.roundTrips == roundTrips);
}

constexpr bool IsHighSurrogate(char16_t c) {
  return c >= 0xD800 && c <= 0xDBFF;
}
constexpr bool IsLowSurrogate(char16_t c) {
  return c >= 0xDC00 && c <= 0xDFFF;
}

void CheckDecoding(std::string_view bytes) {
  const std::u16string text = win32::FromCp932(bytes);
  Require(text.size() <= bytes.size());
  Require(Same(win32::FromCp932(win32::ToCp932(text)), text));
  std::u16string appended = u"\u3042";
  win32::AppendFromCp932(bytes, appended);
  Require(appended[0] == u'\u3042' && Same(std::u16string_view(appended).substr(1), text));
}

void CheckEncoding(std::u16string_view text) {
  const std::string bytes = win32::ToCp932(text);
  const std::u16string back = win32::FromCp932(bytes);
  size_t k = 0;
  for (size_t i = 0; i < text.size(); ++i, ++k) {
    Require(k < back.size());
    const char16_t c = text[i];
    if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      Require(back[k] == u'?');  // outside the code page's plane
      ++i;
      continue;
    }
    if (back[k] == c) continue;
    Require(back[k] == u'?' && win32::ToCp932(std::u16string_view(&c, 1)) == "?");
  }
  Require(k == back.size());
  std::string appended = "x";
  win32::AppendCp932(text, appended);
  Require(appended == "x" + bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  CheckDecoders(bytes);
  if (!bytes.empty()) CheckDecoders(bytes.substr(1));
  CheckDecoding(bytes);
  CheckEncoding(fuzz::Utf16Units(bytes));
  return 0;
}
