// CRC-32C: the three-stream instruction path against the byte-by-byte table, over every length
// around the strides and chunks it splits at and over continued checksums.
#include "outside/fulltext/crc32c.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace fulltext {
namespace {

TEST(Crc32cTest, MatchesTheTableAtEveryLengthAndSplit) {
  EXPECT_EQ(Crc32c("123456789", 9), 0xE3069283u);  // the standard check value
  EXPECT_EQ(Crc32cByTable("123456789", 9), 0xE3069283u);
  std::mt19937 random(7);
  std::string bytes(3 * 4096 + 100, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  for (size_t size = 0; size <= bytes.size(); size += size < 4200 ? 1 : 97) {
    SCOPED_TRACE(size);
    const uint32_t expected = Crc32cByTable(bytes.data(), size);
    ASSERT_EQ(Crc32c(bytes.data(), size), expected);
    size_t split = random() % (size + 1);
    ASSERT_EQ(Crc32c(bytes.data() + split, size - split, Crc32c(bytes.data(), split)), expected);
  }
}

}  // namespace
}  // namespace fulltext
