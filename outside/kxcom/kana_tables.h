// The character tables behind the Kxcom conversions, in Shift-JIS codes. They are built from
// Unicode code points through the code page 932 encoder at first use; each accessor builds its
// table once per process and is thread-safe; the tables are read-only afterwards.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kxcom {

// A replacement for double-byte characters, indexed by the code lead << 8 | trail.
class DoubleByteMap {
 public:
  static constexpr uint16_t kKeep = 0;         // the character stays as it is
  static constexpr uint16_t kDelete = 0xFFFF;  // the character is removed (FF is no lead byte)

  DoubleByteMap();
  // Maps `from` to `to`. Returns false, changing nothing, when either has no double-byte code
  // in code page 932.
  bool Map(char16_t from, char16_t to);
  bool Delete(char16_t from);
  uint16_t operator[](unsigned code) const { return codes_[code]; }

 private:
  std::vector<uint16_t> codes_;
};

// The widening of single bytes: for each byte its full-width bytes (empty: the byte is
// dropped; NUL, the control bytes and DEL become the ideographic space), and for the half-width
// kana bytes the one voiced / semi-voiced kana that the kana and a following ﾞ / ﾟ make (empty
// where code page 932 has none).
struct HalfWidthTable {
  std::array<std::string, 256> wide;
  std::array<std::string, 256> voiced;
  std::array<std::string, 256> semiVoiced;
};

const HalfWidthTable& HalfWidthTables();
const DoubleByteMap& HiraganaToKatakana();
const DoubleByteMap& LowerToUpper();
const DoubleByteMap& SmallToFullSize();
// Voiced and semi-voiced kana to unvoiced; the standalone marks ゛ and ゜ are deleted.
const DoubleByteMap& VoicedToUnvoiced();

// The code page 932 bytes of one character; empty when it has none.
std::string EncodeChar(char16_t c);

}  // namespace kxcom
