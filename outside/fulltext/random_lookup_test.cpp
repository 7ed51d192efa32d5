// Lookups compared with a naive search: a few thousand random records over a small, skewed
// alphabet (so that posting lists of every kind, skip blocks and odd-offset look-alikes occur)
// and random keys of one to five characters, anchored and not, in both modes.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "outside/fulltext/full_width.h"
#include "outside/fulltext/index_reader.h"
#include "outside/fulltext/test_fixtures.h"
#include "tests/support/test_support.h"

namespace fulltext {
namespace {

using testing::TestRecord;

// Characters whose trail bytes are also lead bytes (89 8x, 8A 9x) mixed with ordinary ones, so
// that misaligned byte runs spell valid keys.
const char* const kAlphabet[] = {"\x89\x91", "\x89\x92", "\x91\x89", "\x92\x89",
                                 "\x8A\x93", "\x93\x8A", "\x82\xA0", "\x82\xA2",
                                 "\x83\x41", "\x88\x9F", "\x81\x42", "\x81\xB8"};
constexpr size_t kAlphabetSize = sizeof kAlphabet / sizeof kAlphabet[0];

class RandomText {
 public:
  explicit RandomText(uint32_t seed) : random_(seed) {}

  // A text of `length` characters drawn with weights 1/(rank + 1).
  std::string Text(size_t length) {
    std::string text;
    for (size_t i = 0; i < length; ++i) text += kAlphabet[Character()];
    return text;
  }
  size_t Uniform(size_t below) {
    return std::uniform_int_distribution<size_t>(0, below - 1)(random_);
  }

 private:
  size_t Character() {
    static const std::vector<double> weights = [] {
      std::vector<double> w;
      for (size_t i = 0; i < kAlphabetSize; ++i) w.push_back(1.0 / static_cast<double>(i + 1));
      return w;
    }();
    return std::discrete_distribution<size_t>(weights.begin(), weights.end())(random_);
  }
  std::mt19937 random_;
};

std::vector<TestRecord> RandomRecords(RandomText& random, size_t count) {
  std::vector<TestRecord> records;
  int32_t number = 0;
  for (size_t i = 0; i < count; ++i) {
    number += 1 + static_cast<int32_t>(random.Uniform(3));
    std::string headword = random.Text(random.Uniform(6));
    std::string body = random.Text(random.Uniform(40));
    records.push_back({number, {{headword, body}, {headword}}});
  }
  return records;
}

TEST(FullTextRandomLookup, AgreesWithNaiveSearch) {
  RandomText random(20240611);
  std::vector<TestRecord> records = RandomRecords(random, 3000);
  test_support::TempDir directory;
  testing::WriteIndex(directory.Host("random.fti"), 2, records);
  std::string bytes = test_support::ReadFile(directory.Host("random.fti"));
  Index index;
  ASSERT_EQ(index.Open(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()), kOk);

  size_t nonEmpty = 0;
  for (int trial = 0; trial < 3000; ++trial) {
    size_t length = 1 + random.Uniform(5);
    std::string key;
    if (trial % 2 == 0) {
      key = random.Text(length);
    } else {  // a piece of a record's body, often at a misaligned start
      const std::string& body = records[random.Uniform(records.size())].modes[0][1];
      if (body.size() < 2 * length + 1) continue;
      size_t at = random.Uniform(body.size() - 2 * length);
      key = body.substr(at, 2 * length);
      if (at % 2 == 1) key = random.Text(1) + key.substr(2);
      if (!IsFullWidth(key)) continue;
    }
    bool anchored = trial % 5 == 0;
    std::string lookup = anchored ? "\x81\xB8" + key : key;
    // An unanchored key that starts with the anchor character is anchored.
    bool naiveAnchored = anchored || key.compare(0, 2, "\x81\xB8") == 0;
    std::string naiveKey = (naiveAnchored && !anchored) ? key.substr(2) : key;
    if (naiveKey.empty()) continue;
    std::vector<int32_t> modeHits[2];
    for (int mode = 1; mode <= 2; ++mode) {
      ASSERT_EQ(index.Find(mode, lookup, &modeHits[mode - 1]), kOk);
      EXPECT_EQ(modeHits[mode - 1], testing::NaiveHits(records, mode, naiveKey, naiveAnchored))
          << "mode " << mode << " trial " << trial;
    }
    EXPECT_TRUE(std::includes(modeHits[0].begin(), modeHits[0].end(), modeHits[1].begin(),
                              modeHits[1].end()));
    if (!modeHits[0].empty()) ++nonEmpty;
  }
  EXPECT_GT(nonEmpty, 1000u);  // the comparison is not all about absent keys
}

}  // namespace
}  // namespace fulltext
