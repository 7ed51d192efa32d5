// Tests of the code page 932 conversion: every byte pair and every BMP character against
// glibc's iconv "CP932" converter, which follows the Windows mapping, plus the failure rules and
// the fixed points that tell Windows' mapping apart from other Shift-JIS variants; and every
// decoder of the machine against a plain decoder of the double-byte table, on every byte pair
// at every place of a block and on random bytes.
#include <iconv.h>

#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/win32/code_page.h"
#include "platform/win32/code_page_932_kernels.h"
#include "platform/win32/code_page_932_table_walk.h"

namespace win32 {
namespace {

using table_walk::TableDecode;

// One iconv conversion of a whole input; nullopt where iconv refuses any of it.
class Iconv {
 public:
  Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Iconv() {
    if (ok()) iconv_close(cd_);
  }
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;

  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  std::optional<std::string> Convert(std::string in) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char out[16];
    char* in_p = in.data();
    size_t in_left = in.size();
    char* out_p = out;
    size_t out_left = sizeof out;
    if (iconv(cd_, &in_p, &in_left, &out_p, &out_left) == static_cast<size_t>(-1) || in_left) {
      return std::nullopt;
    }
    return std::string(out, out_p);
  }

 private:
  iconv_t cd_;
};

std::string Utf16LeBytes(std::u16string_view text) {
  std::string bytes;
  for (char16_t c : text) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  return bytes;
}

std::u16string FromUtf16LeBytes(std::string_view bytes) {
  std::u16string text;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                  static_cast<unsigned char>(bytes[i + 1]) << 8);
  }
  return text;
}

std::string Hex(std::string_view bytes) {
  std::string hex;
  for (unsigned char b : bytes) {
    char buf[4];
    std::snprintf(buf, sizeof buf, "%02X ", b);
    hex += buf;
  }
  return hex;
}

std::string Hex(std::u16string_view text) {
  std::string hex;
  for (char16_t c : text) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "U+%04X ", static_cast<unsigned>(c));
    hex += buf;
  }
  return hex;
}

class Cp932VersusIconv : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(decoder_.ok() && encoder_.ok()) << "glibc iconv has no CP932 converter";
  }

  std::optional<std::u16string> IconvDecode(std::string bytes) {
    auto out = decoder_.Convert(std::move(bytes));
    if (!out) return std::nullopt;
    return FromUtf16LeBytes(*out);
  }

  // iconv's decoding of one byte taken alone, or U+30FB where iconv refuses it.
  std::u16string DecodeAlone(unsigned char b) {
    return IconvDecode(std::string(1, static_cast<char>(b))).value_or(u"\u30FB");
  }

  Iconv decoder_{"UTF-16LE", "CP932"};
  Iconv encoder_{"CP932", "UTF-16LE"};
};

constexpr int kMaxReported = 10;

TEST_F(Cp932VersusIconv, DecodesEveryOneAndTwoByteInputAsIconv) {
  int failures = 0;
  for (unsigned first = 0; first < 0x100; ++first) {
    const std::string one(1, static_cast<char>(first));
    const std::u16string expected = DecodeAlone(static_cast<unsigned char>(first));
    const std::u16string got = FromCp932(one);
    if (got != expected && ++failures <= kMaxReported) {
      ADD_FAILURE() << Hex(one) << "gave " << Hex(got) << "expected " << Hex(expected);
    }
  }
  for (unsigned first = 0x80; first < 0x100; ++first) {
    for (unsigned second = 0; second < 0x100; ++second) {
      const std::string two{static_cast<char>(first), static_cast<char>(second)};
      std::u16string expected;
      if (auto decoded = IconvDecode(two)) {
        expected = *decoded;
      } else if (IsCp932LeadByte(static_cast<unsigned char>(first)) && second >= 0x40 &&
                 second <= 0xFC && second != 0x7F) {
        expected = u"\u30FB";  // an unassigned code: one U+30FB for both bytes
      } else {
        expected = DecodeAlone(static_cast<unsigned char>(first)) +
                   DecodeAlone(static_cast<unsigned char>(second));
      }
      const std::u16string got = FromCp932(two);
      if (got != expected && ++failures <= kMaxReported) {
        ADD_FAILURE() << Hex(two) << "gave " << Hex(got) << "expected " << Hex(expected);
      }
    }
  }
  EXPECT_EQ(failures, 0);
}

TEST_F(Cp932VersusIconv, EncodesEveryBmpCharacterAsIconv) {
  int failures = 0;
  int one_way = 0;
  for (char32_t c = 0; c < 0x10000; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    const std::u16string text(1, static_cast<char16_t>(c));
    std::string expected = "?";
    if (auto encoded = encoder_.Convert(Utf16LeBytes(text))) {
      // glibc also encodes a few characters to a look-alike that decodes to something else
      // (U+00A5 to 5C, for one); those are best-fit substitutes, which Windows does not make.
      if (IconvDecode(*encoded) == text) {
        expected = *encoded;
      } else {
        ++one_way;
      }
    }
    const std::string got = ToCp932(text);
    if (got != expected && ++failures <= kMaxReported) {
      ADD_FAILURE() << Hex(text) << "gave " << Hex(got) << "expected " << Hex(expected);
    }
  }
  EXPECT_EQ(failures, 0);
  // The nine in Cp932.EncodesFixedPointsAndFailures; a different count means an iconv that
  // this comparison does not know, to be looked at rather than passed.
  EXPECT_EQ(one_way, 9);
}

struct TextAndBytes {
  std::u16string text;
  std::string bytes;
};

TEST(Cp932, EncodesFixedPointsAndFailures) {
  const std::vector<TextAndBytes> cases = {
      {u"\uFF5E", "\x81\x60"},
      {u"\uFF61", "\xA1"},
      {u"\u3000", "\x81\x40"},
      {u"\u2015", "\x81\x5C"},
      {u"\uFF0D", "\x81\x7C"},
      {u"\\~", "\\~"},
      // Characters with two or three codes.
      {u"\u2170", "\xFA\x40"},
      {u"\u7E8A", "\xFA\x5C"},
      {u"\u2160", "\x87\x54"},
      {u"\u2252", "\x81\xE0"},
      {u"\uFFE2", "\x81\xCA"},
      {u"\u2235", "\x81\xE6"},
      {u"\uE000\uE757", "\xF0\x40\xF9\xFC"},
      // No best fit.
      {u"\u00A5\u203E\u00A2\u00A3\u00AC\u2014\u2016\u2212\u301C", "?????????"},
      // One '?' per code point: a pair, then unpaired, reversed and trailing surrogates.
      {u"a\U0001F600b", "a?b"},
      {{0xD800, u'A'}, "?A"},
      {{u'A', 0xDC00}, "A?"},
      {{0xDC00, 0xD800}, "??"},
      {{u'A', 0xD800}, "A?"},
  };
  for (const auto& [text, bytes] : cases) {
    EXPECT_EQ(Hex(ToCp932(text)), Hex(bytes)) << Hex(text);
  }
}

TEST(Cp932, DecodesFixedPointsAndFailures) {
  const std::vector<TextAndBytes> cases = {
      {u"\uFF5E\u2015\uFF0D", "\x81\x60\x81\x5C\x81\x7C"},
      {u"\\~\uFF61\uFF9F", "\\~\xA1\xDF"},
      {u"\u7E8A\u7E8A\u2160\u2160", "\xED\x40\xFA\x5C\x87\x54\xFA\x4A"},
      {u"\uE000\uE757", "\xF0\x40\xF9\xFC"},
      {u"\u30FB\u30FB\u30FB\u30FB\u30FB", "\x80\xA0\xFD\xFE\xFF"},
      {u"A\u30FB", "A\x81"},                       // lead byte at the end
      {u"\u30FB\x7F\u30FB ", "\x81\x7F\xFC\x20"},  // the byte after the lead decodes alone
      {u"\u30FB\u30FB", "\x81\xFD"},
      {u"\uFF1D@", "\x81\x81\x40"},  // a lead byte is also a trail byte
      {u"\u2252\u30FB", "\x81\xE0\x81"},
      {u"\u30FBA", "\x85\x40\x41"},  // unassigned: one U+30FB for both bytes
      {u"\u30FBA", "\xEF\xFC\x41"},
  };
  for (const auto& [text, bytes] : cases) {
    EXPECT_EQ(Hex(FromCp932(bytes)), Hex(text)) << Hex(bytes);
  }
  // The input ends at the lead byte even though a trail byte follows it in memory.
  const std::string_view lead_then_trail = "\x88\x9F";
  EXPECT_EQ(Hex(FromCp932(lead_then_trail.substr(0, 1))), Hex(u"\u30FB"));
}

TEST(Cp932, RoundTripsAndAppends) {
  const std::u16string text =
      u"abc \u30A2\u30EB\u30C4\u30CF\u30A4\u30DE\u30FC\u75C5 \uFF71\uFF99 \u2460\u2170\u7E8A\uE100";
  const std::string bytes = ToCp932(text);
  EXPECT_EQ(FromCp932(bytes), text);

  std::string out = "head:";
  AppendCp932(text, out);
  EXPECT_EQ(out, "head:" + bytes);
  std::u16string back = u"head:";
  AppendFromCp932(bytes, back);
  EXPECT_EQ(back, u"head:" + text);

  EXPECT_EQ(ToCp932(u""), "");
  EXPECT_EQ(FromCp932(""), u"");
}

const char* NameOf(cp932::Decoder decoder) {
  switch (decoder) {
    case cp932::Decoder::kScalar:
      return "scalar";
    case cp932::Decoder::kAvx2:
      return "AVX2";
  }
  return "?";
}

class Cp932Decoders : public ::testing::Test {
 protected:
  // Every decoder of the machine gives what the table decoder gives, and measures it (its
  // length, and whether encoding gives back the bytes); false after the first that does not,
  // with a failure that names the decoder and the first unit that differs.
  bool AllDecodeAsTheTable(const std::string& bytes) {
    const std::u16string expected = TableDecode(bytes);
    const bool roundTrips = ToCp932(expected) == bytes;
    for (cp932::Decoder decoder : decoders_) {
      const Cp932Measure measure = cp932::MeasureWith(decoder, bytes);
      if (measure.units != expected.size() || measure.roundTrips != roundTrips) {
        ADD_FAILURE() << NameOf(decoder) << " measures " << measure.units << " units "
                      << (measure.roundTrips ? "that" : "that do not") << " round-trip in "
                      << Hex(std::string_view(bytes).substr(0, 16)) << "(" << bytes.size()
                      << " bytes): " << expected.size()
                      << (roundTrips ? " that do" : " that do not");
        return false;
      }
      std::u16string got(bytes.size(), u'\0');
      got.resize(cp932::DecodeWith(decoder, bytes, got.data()));
      if (got == expected) continue;
      size_t at = 0;
      while (at < got.size() && at < expected.size() && got[at] == expected[at]) ++at;
      ADD_FAILURE() << NameOf(decoder) << " on " << bytes.size() << " bytes: unit " << at << " of "
                    << expected.size() << " is " << Hex(std::u16string_view(got).substr(at, 1))
                    << "expected " << Hex(std::u16string_view(expected).substr(at, 1))
                    << "after the bytes "
                    << Hex(std::string_view(bytes).substr(at > 4 ? at - 4 : 0, 8));
      return false;
    }
    return true;
  }

  void SetUp() override {
    for (auto decoder : {cp932::Decoder::kScalar, cp932::Decoder::kAvx2}) {
      if (cp932::Available(decoder)) decoders_.push_back(decoder);
    }
  }

  std::vector<cp932::Decoder> decoders_;
};

TEST_F(Cp932Decoders, DecodeEveryByteAndPairAsTheTableDecoder) {
  // Alone: the one-byte and two-byte inputs, and every lead byte at the very end.
  for (unsigned first = 0; first < 0x100; ++first) {
    ASSERT_TRUE(AllDecodeAsTheTable(std::string(1, static_cast<char>(first))));
    for (unsigned second = 0; second < 0x100; ++second) {
      ASSERT_TRUE(AllDecodeAsTheTable({static_cast<char>(first), static_cast<char>(second)}));
    }
  }
  // In long texts, where the block decoders take them: every pair after a byte that ends any
  // character before it, 3 bytes apart so that each pair meets every place of a 64-byte block
  // (and the boundary between two), and every pair run together with the next.
  for (int shift = 0; shift < 3; ++shift) {
    std::string apart(static_cast<size_t>(shift), 'A'), together = apart;
    for (unsigned code = 0; code < 0x10000; ++code) {
      const char pair[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
      apart.append(pair, 2);
      apart += '\n';
      together.append(pair, 2);
    }
    ASSERT_TRUE(AllDecodeAsTheTable(apart)) << "shift " << shift;
    ASSERT_TRUE(AllDecodeAsTheTable(together)) << "shift " << shift;
  }
}

TEST_F(Cp932Decoders, DecodeRandomBytesAsTheTableDecoder) {
  // Byte mixes that stress the boundaries: any byte; lead bytes and trail bytes that are also
  // lead bytes in long runs; mostly Japanese text with ASCII runs; and the bytes that never
  // decode (80, A0, FD-FF), all ending anywhere, a lone lead byte at the end included.
  const std::vector<std::vector<unsigned char>> alphabets = {
      {},
      {0x81, 0x82, 0x88, 0x9F, 0xE0, 0xFC, 0x40, 0x7F},
      {0x88, 0x9F, 0x82, 0xA0, 0x83, 0x41, 0x3C, 0x50, 0x3E, 0x20, 0xB1},
      {0x80, 0xA0, 0xFD, 0xFE, 0xFF, 0x81, 0x40, 0x00, 0xFC, 0x7E},
  };
  std::mt19937 random(932);
  for (int round = 0; round < 4000; ++round) {
    const auto& alphabet = alphabets[static_cast<size_t>(round) % alphabets.size()];
    const size_t length = round % 10 == 0 ? 1000 + random() % 3000 : random() % 300;
    std::string bytes(length, '\0');
    for (char& b : bytes) {
      const unsigned r = random();
      b = static_cast<char>(alphabet.empty() ? r : alphabet[r % alphabet.size()]);
    }
    // Long runs of ASCII or of double-byte text between the random bytes.
    if (round % 3 == 0 && length > 200) {
      bytes.replace(random() % (length - 130), 130, 130, 'x');
    } else if (round % 3 == 1 && length > 200) {
      for (size_t i = random() % 100, end = i + 100; i < end; i += 2)
        bytes.replace(i, 2, "\x88\x9F");
    }
    ASSERT_TRUE(AllDecodeAsTheTable(bytes)) << "round " << round;
    ASSERT_EQ(Hex(FromCp932(bytes)), Hex(TableDecode(bytes))) << "round " << round;
  }
}

TEST_F(Cp932Decoders, MeasureTellsTheBytesThatEncodingGivesBack) {
  // Long texts as the encoder writes them come back; one character that does not, anywhere,
  // makes the whole text one that does not.
  const std::u16string characters =
      u"\u3042\u30A2\u4E9C\u8840\u2460\u2252\u3000\uFF71\uE000\u30FB<>/ aZ\uFF5E\u7E8A\u2170";
  const std::vector<std::string> strays = {"\x80",     "\xA0",     "\xFD",     "\xFF",
                                           "\x81\x20", "\x85\x40", "\xED\x40", "\x87\x90",
                                           "\xFA\x54", "\x81"};
  std::mt19937 random(932);
  for (int round = 0; round < 300; ++round) {
    std::u16string text;
    for (size_t n = 1 + random() % 800; n > 0; --n)
      text += characters[random() % characters.size()];
    const std::string bytes = ToCp932(text);
    ASSERT_TRUE(AllDecodeAsTheTable(bytes));
    ASSERT_EQ(MeasureCp932(bytes).units, text.size());
    ASSERT_TRUE(MeasureCp932(bytes).roundTrips);
    // At a character boundary: after the encoded form of a prefix of the text.
    const std::string& stray = strays[static_cast<size_t>(round) % strays.size()];
    const size_t at = stray == "\x81"
                          ? bytes.size()
                          : ToCp932(text.substr(0, random() % (text.size() + 1))).size();
    const std::string spoilt = bytes.substr(0, at) + stray + bytes.substr(at);
    ASSERT_TRUE(AllDecodeAsTheTable(spoilt)) << "round " << round;
    ASSERT_FALSE(MeasureCp932(spoilt).roundTrips) << "round " << round;
  }
}

TEST(Cp932, EncodesATextAsItsCharactersOneByOne) {
  // The single characters are held against iconv above; a text of them mixed, surrogates
  // among them, is their codes one after another.
  std::mt19937 random(932);
  const std::u16string pieces[] = {u"a",      u"\u3042",     u"\u7E8A", u"\uFF71",
                                   u"\u2160", u"\U0001F600", u"\uE000", u"\u00A5",
                                   {0xD800},  {0xDC00},      u"<B>"};
  for (int round = 0; round < 200; ++round) {
    std::u16string text;
    std::string expected;
    for (size_t n = random() % 400; n > 0; --n) {
      const std::u16string& piece = pieces[random() % std::size(pieces)];
      // A lone high surrogate followed by a lone low one would make a pair.
      if (piece.size() == 1 && piece[0] == 0xDC00 && !text.empty() && text.back() == 0xD800) {
        continue;
      }
      text += piece;
      expected += ToCp932(piece);
    }
    ASSERT_EQ(Hex(ToCp932(text)), Hex(expected)) << "round " << round;
  }
}

}  // namespace
}  // namespace win32
