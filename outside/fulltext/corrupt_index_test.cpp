// Damaged index files: every changed byte is refused, when the file is opened or when the chunk
// that holds it is checked, and no lookup answers differently from the undamaged file without
// refusing (a lookup may pass damage its answer does not rest on); every truncation is refused when
// the file is opened; and files whose checksums were recomputed after the damage (so that only the
// structural checks stand between them and the lookups) never make a lookup read outside the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "outside/fulltext/chunk_checksums.h"
#include "outside/fulltext/index_format.h"
#include "outside/fulltext/index_reader.h"
#include "outside/fulltext/test_fixtures.h"
#include "tests/support/test_support.h"

namespace fulltext {
namespace {

using testing::Sjis;
using testing::TestRecord;

const char* const kWords[] = {"頭痛", "腹部",   "の", "痛み", "発熱", "を", "伴う",
                              "症状", "関節炎", "、", "。",   "投与", "錠"};

std::vector<std::string> Keys() {
  std::vector<std::string> keys;
  for (const char* k : {"痛", "頭痛", "痛み", "頭痛の", "腹部の痛み", "∈頭", "∈頭痛", "∈関節炎",
                        "錠。", "伴う症状", "を", "の痛みを伴う"}) {
    keys.push_back(Sjis(k));
  }
  return keys;
}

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

// The hits of every key in both modes, or the status of a lookup that failed.
std::vector<std::vector<int32_t>> Answers(const Index& index) {
  std::vector<std::vector<int32_t>> answers;
  for (int mode = 1; mode <= 2; ++mode) {
    for (const std::string& key : Keys()) {
      std::vector<int32_t> hits;
      Status status = index.Find(mode, key, &hits);
      answers.push_back(status == kOk ? hits : std::vector<int32_t>{status});
    }
  }
  return answers;
}

TEST(FullTextCorruptIndex, EveryChangedByteIsRefused) {
  const std::string valid = ValidIndex();
  ASSERT_GT(valid.size(), 4 * format::kChunkSize);  // damage in one chunk leaves others readable
  Index index;
  ASSERT_EQ(OpenCopy(valid, &index), kOk);
  const std::vector<std::vector<int32_t>> expected = Answers(index);
  std::mt19937 random(5);
  for (size_t at = 0; at < valid.size(); ++at) {
    std::string bad = valid;
    bad[at] ^= static_cast<char>(1 + random() % 255);
    Index damaged;
    if (OpenCopy(bad, &damaged) != kOk) continue;
    EXPECT_EQ(damaged.VerifyAll(), kCorruptIndex) << "byte " << at;
    if (at % 5 != 0) continue;
    // A fresh Index, since VerifyAll has found the intact chunks already.
    ASSERT_EQ(OpenCopy(bad, &damaged), kOk);
    std::vector<std::vector<int32_t>> answers = Answers(damaged);
    for (size_t k = 0; k < answers.size(); ++k) {
      if (answers[k] != std::vector<int32_t>{kCorruptIndex}) {
        EXPECT_EQ(answers[k], expected[k]) << "byte " << at << " key " << k;
      }
    }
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
  const std::vector<std::string> keys = Keys();
  std::mt19937 random(11);
  int opened = 0;
  for (int trial = 0; trial < 4000; ++trial) {
    std::string bad = valid;
    int changes = 1 + static_cast<int>(random() % 4);
    for (int c = 0; c < changes; ++c) {
      // Half of the damage goes to the header and section table, where it is most harmful.
      size_t at = trial % 2 == 0
                      ? random() % std::min<size_t>(bad.size(), format::kHeaderSize +
                                                                    format::kSectionEntrySize *
                                                                        format::SectionCount(2))
                      : random() % bad.size();
      bad[at] ^= static_cast<char>(1 + random() % 255);
    }
    if (trial % 7 == 0) bad.resize(random() % bad.size() + 4);
    SealIndexBytes(&bad);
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
