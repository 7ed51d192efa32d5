// The content scrambling: a fixed keystream (pinned by bytes computed independently of this
// code, since data sets scrambled by one build are read by another), round trips of every
// length around the 8-byte steps, a fresh keystream per call (kept from call to call or not),
// and the refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bindings/kxcom.h"
#include "outside/kxcom/kxcom_core.h"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes Of(const std::string& text) {
  return Bytes(text.begin(), text.end());
}

using Export = int32_t (*)(const unsigned char*, int32_t, const char*, unsigned char*);

// Runs `scramble` over `data`; the buffers have a byte more, so that they exist for no data.
Bytes Run(Export scramble, const Bytes& data, const char* key) {
  Bytes in = data, out(data.size() + 1, 0);
  in.push_back(0);
  auto count = static_cast<int32_t>(data.size());
  EXPECT_EQ(scramble(in.data(), count, key, out.data()), count);
  out.pop_back();
  return out;
}

Bytes On(const Bytes& data, const char* key) {
  return Run(KxScrambleOnPlus, data, key);
}

Bytes Off(const Bytes& data, const char* key) {
  return Run(KxScrambleOffPlus, data, key);
}

TEST(Scramble, KeystreamIsFixed) {
  // FNV-1a 64 of "K7pQ2xZa" seeding SplitMix64, each output least significant byte first.
  EXPECT_EQ(On(Of("Medical reference"), "K7pQ2xZa"),
            Of("\x0E\x25\x50\xF5\x91\xE8\x84\xAD\x3A\x5A\xFD\x9F\xC1\x5B\xC2\x49\xA4"));
}

TEST(Scramble, RoundTripsEveryLength) {
  for (size_t length : {0, 1, 7, 8, 9, 15, 16, 17, 1000}) {
    Bytes data(length);
    for (size_t i = 0; i < length; ++i) data[i] = static_cast<unsigned char>(i * 37 + 11);
    Bytes scrambled = On(data, "ABCDEFGH");
    EXPECT_EQ(Off(scrambled, "ABCDEFGH"), data) << length;
    EXPECT_EQ(On(data, "ABCDEFGH"), scrambled) << length;
    if (length >= 8) {
      EXPECT_NE(scrambled, data) << length;
    }
  }
}

TEST(Scramble, EveryLengthGetsTheSameKeystream) {
  // Long data is scrambled many outputs at a time, the rest one at a time: every prefix of a
  // long scramble is the scramble of the prefix, in place as into a copy.
  Bytes data(1200);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>(i * 131 + 7);
  const Bytes whole = On(data, "K7pQ2xZa");
  for (size_t length = 0; length <= data.size(); ++length) {
    Bytes prefix(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(length));
    ASSERT_EQ(On(prefix, "K7pQ2xZa"),
              Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length)))
        << length;
    kxcom::Scramble(prefix.data(), prefix.size(), "K7pQ2xZa", prefix.data());
    ASSERT_EQ(prefix, Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length)))
        << length;
  }
}

TEST(Scramble, EachCallStartsTheKeystreamAfresh) {
  Bytes data = Of("The first entry, then the second entry.");
  Bytes whole = On(data, "ABCDEFGH");
  Bytes head = On(Bytes(data.begin(), data.begin() + 5), "ABCDEFGH");
  EXPECT_EQ(head, Bytes(whole.begin(), whole.begin() + 5));
  EXPECT_NE(On(data, "ABCDEFGI"), whole);
}

// The keystream drawn one output after the other, as the pinned bytes above define it.
Bytes DrawnKeystream(const std::string& key, size_t count) {
  uint64_t state = 0xCBF29CE484222325ull;
  for (char c : key) state = (state ^ static_cast<unsigned char>(c)) * 0x100000001B3ull;
  Bytes stream;
  while (stream.size() < count) {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    for (int b = 0; b < 8 && stream.size() < count; ++b) stream.push_back((z >> (8 * b)) & 0xFF);
  }
  return stream;
}

TEST(Scramble, LongDataGetsTheDrawnKeystreamWhateverCameBefore) {
  // Long data is XORed with a keystream kept from an earlier call when there is one of its
  // key and long enough: in every order of keys and lengths (shorter, longer, past the most
  // that is kept, another key in between), each call gives the keystream drawn afresh.
  struct Case {
    const char* key;
    size_t length;
  };
  const Case cases[] = {{"K7pQ2xZa", 100000},  {"K7pQ2xZa", 70000},   {"K7pQ2xZa", 65537},
                        {"K7pQ2xZa", 300001},  {"ABCDEFGH", 100003},  {"K7pQ2xZa", 100000},
                        {"ABCDEFGH", 4194305}, {"ABCDEFGH", 4194400}, {"ABCDEFGH", 511},
                        {"ABCDEFGH", 512},     {"K7pQ2xZa", 513}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.length));
    const Bytes zeros(c.length, 0);
    ASSERT_EQ(On(zeros, c.key), DrawnKeystream(c.key, c.length));
  }
}

TEST(Scramble, InPlaceMatchesCopy) {
  Bytes data = Of("scrambled where it lies");
  Bytes copy = On(data, "ABCDEFGH");
  kxcom::Scramble(data.data(), data.size(), "ABCDEFGH", data.data());
  EXPECT_EQ(data, copy);
}

TEST(Scramble, RefusesNullAndNegativeCounts) {
  unsigned char source[4] = {1, 2, 3, 4};
  unsigned char output[4] = {9, 9, 9, 9};
  EXPECT_LT(KxScrambleOnPlus(source, -1, "ABCDEFGH", output), 0);
  EXPECT_LT(KxScrambleOffPlus(nullptr, 4, "ABCDEFGH", output), 0);
  EXPECT_LT(KxScrambleOffPlus(source, 4, nullptr, output), 0);
  EXPECT_LT(KxScrambleOffPlus(source, 4, "ABCDEFGH", nullptr), 0);
  EXPECT_EQ(std::memcmp(output, "\x09\x09\x09\x09", 4), 0);
}

}  // namespace
