// Damaged index files: every changed byte and every truncation is refused as corrupt, and files
// whose checksum was recomputed after the damage (so that only the structural checks stand
// between them and the lookups) never make a lookup read outside the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "outside/fulltext/crc32c.h"
#include "outside/fulltext/index_reader.h"
#include "outside/fulltext/test_fixtures.h"
#include "tests/support/test_support.h"

namespace fulltext {
namespace {

using testing::Sjis;
using testing::TestRecord;

const char* const kWords[] = {"頭痛", "腹部",   "の", "痛み", "発熱", "を", "伴う",
                              "症状", "関節炎", "、", "。",   "投与", "錠"};

std::string ValidIndex() {
  std::mt19937 random(99);
  std::vector<TestRecord> records;
  for (int32_t number = 1; number <= 400; ++number) {
    std::string headword = Sjis(kWords[random() % 13]), body;
    for (int w = static_cast<int>(random() % 12); w > 0; --w) body += Sjis(kWords[random() % 13]);
    records.push_back({number * 3, {{headword, body}, {headword}}});
  }
  test_support::TempDir directory;
  testing::WriteIndex(directory.Host("i.fti"), 2, records);
  return test_support::ReadFile(directory.Host("i.fti"));
}

Status OpenCopy(const std::string& bytes, Index* index) {
  return index->Open(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

void Reseal(std::string* bytes) {
  uint32_t crc = Crc32c(bytes->data(), bytes->size() - 4);
  std::memcpy(bytes->data() + bytes->size() - 4, &crc, 4);
}

TEST(FullTextCorruptIndex, EveryChangedByteIsRefused) {
  const std::string valid = ValidIndex();
  Index index;
  ASSERT_EQ(OpenCopy(valid, &index), kOk);
  std::mt19937 random(5);
  for (size_t at = 0; at < valid.size(); ++at) {
    std::string bad = valid;
    bad[at] ^= static_cast<char>(1 + random() % 255);
    EXPECT_EQ(OpenCopy(bad, &index), kCorruptIndex) << "byte " << at;
  }
}

TEST(FullTextCorruptIndex, EveryTruncationIsRefused) {
  const std::string valid = ValidIndex();
  Index index;
  for (size_t size = 0; size < valid.size(); size += size < 512 ? 1 : 37) {
    std::string bad = valid.substr(0, size);  // its own buffer, so that overreads are caught
    EXPECT_EQ(OpenCopy(bad, &index), kCorruptIndex) << "size " << size;
  }
}

TEST(FullTextCorruptIndex, ResealedDamageNeverLeadsOutsideTheFile) {
  const std::string valid = ValidIndex();
  std::vector<std::string> keys;
  for (const char* k : {"痛", "頭痛", "痛み", "頭痛の", "腹部の痛み", "∈頭", "∈頭痛", "∈関節炎",
                        "錠。", "伴う症状", "を"}) {
    keys.push_back(Sjis(k));
  }
  std::mt19937 random(11);
  int opened = 0;
  for (int trial = 0; trial < 4000; ++trial) {
    std::string bad = valid;
    int changes = 1 + static_cast<int>(random() % 4);
    for (int c = 0; c < changes; ++c) {
      // Half of the damage goes to the header and section table, where it is most harmful.
      size_t at = trial % 2 == 0 ? random() % std::min<size_t>(bad.size(), 64 + 17 * 16)
                                 : random() % bad.size();
      bad[at] ^= static_cast<char>(1 + random() % 255);
    }
    if (trial % 7 == 0) bad.resize(random() % bad.size() + 4);
    Reseal(&bad);
    Index index;
    if (OpenCopy(bad, &index) != kOk) continue;
    ++opened;
    for (int mode = 1; mode <= 2; ++mode) {
      for (const std::string& key : keys) {
        std::vector<int32_t> hits;
        Status status = index.Find(mode, key, &hits);
        ASSERT_TRUE(status == kOk || status == kCorruptIndex) << status;
        if (status == kOk) {
          EXPECT_TRUE(std::adjacent_find(hits.begin(), hits.end(), std::greater_equal<>()) ==
                      hits.end());
        }
      }
    }
  }
  EXPECT_GT(opened, 100);  // damage that passed the open checks reached the lookups
}

}  // namespace
}  // namespace fulltext
