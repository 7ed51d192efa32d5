// The index writer: the exact bytes of a small file, the separators of interior pages, the
// keys and page sizes it refuses, and writing through a temporary file.
#include "outside/kxsrch32/btree_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "outside/kxsrch32/btree_format.h"
#include "outside/kxsrch32/btree_reader.h"
#include "outside/kxsrch32/tree_page.h"
#include "tests/support/test_support.h"

namespace kxsrch32 {
namespace {

using test_support::TempDir;

std::string Le32(uint32_t v) {
  std::string bytes;
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>(v >> (8 * i)));
  return bytes;
}

size_t FilesIn(const std::string& directory) {
  size_t count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    (void)entry;
    ++count;
  }
  return count;
}

TEST(Crc32Test, MatchesTheStandardCheckValue) {
  EXPECT_EQ(Crc32(reinterpret_cast<const unsigned char*>("123456789"), 9), 0xCBF43926u);
}

TEST(BTreeWriterTest, WritesTheDocumentedBytes) {
  TempDir dir;
  BTreeWriter writer(256);
  writer.Add("B", 2);
  writer.Add("A", -1);
  std::string error;
  ASSERT_TRUE(writer.Write(dir.Host("index"), &error)) << error;
  std::string file = test_support::ReadFile(dir.Host("index"));
  ASSERT_EQ(file.size(), 512u);

  std::string header = std::string("KXSRCH32") + Le32(1) + Le32(256) + Le32(2) + Le32(1) + Le32(2) +
                       Le32(1) + Le32(1) + Le32(1) + Le32(1) + std::string(60, '\0');
  header += Le32(Crc32(reinterpret_cast<const unsigned char*>(header.data()), header.size()));
  EXPECT_EQ(file.substr(0, 108), header);
  EXPECT_EQ(file.substr(108, 148), std::string(148, '\0'));

  // Leaf: kind 1, level 0, two entries, no next leaf; slots 249 and 242; entries from the end.
  std::string leaf =
      std::string("\x01\x00\x02\x00", 4) + Le32(0) + std::string("\xF9\x00\xF2\x00", 4);
  leaf += std::string(242 - leaf.size(), '\0');
  leaf += std::string(
              "\x01\x00"
              "B",
              3) +
          Le32(2) +
          std::string(
              "\x01\x00"
              "A",
              3) +
          Le32(-1);
  EXPECT_EQ(file.substr(256), leaf);
}

// Interior entries of the root of an index of `entries` in pages of 256 bytes.
std::vector<std::string> RootSeparators(const std::vector<std::pair<std::string, int32_t>>& entries,
                                        const TempDir& dir) {
  BTreeWriter writer(256);
  for (const auto& [key, record] : entries) writer.Add(key, record);
  std::string error;
  EXPECT_TRUE(writer.Write(dir.Host("index"), &error)) << error;
  std::unique_ptr<BTreeIndex> index;
  EXPECT_EQ(BTreeIndex::Open(dir.Host("index"), &index), kOk);
  std::string file = test_support::ReadFile(dir.Host("index"));
  const Header& header = index->header();
  EXPECT_EQ(header.height, 2u);
  TreePage root;
  EXPECT_TRUE(root.Load(reinterpret_cast<const unsigned char*>(file.data()), header,
                        header.rootPage, kInteriorKind, 1));
  std::vector<std::string> separators;
  for (size_t i = 0; i < root.count(); ++i) separators.emplace_back(root.Key(i));
  return separators;
}

TEST(BTreeWriterTest, SeparatorsAreTheShortestDistinguishingPrefixes) {
  // Entries of 50-byte keys take 58 bytes with their slots: four to a leaf.
  TempDir dir;
  const std::string x48(48, 'x');
  std::vector<std::pair<std::string, int32_t>> entries;
  for (std::string first : {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"}) {
    entries.emplace_back(first + "x" + x48, 0);
  }
  entries.emplace_back("d" + x48 + "y", 1);  // starts leaf 2
  entries.emplace_back("dxxy" + std::string(46, 'q'), 2);
  entries.emplace_back("fz" + x48, 3);  // starts leaf 3
  EXPECT_EQ(RootSeparators(entries, dir), (std::vector<std::string>{"d" + x48 + "y", "fz", "j"}));
}

TEST(BTreeWriterTest, ARunOfDuplicatesAcrossLeavesIsSeparatedByTheWholeKey) {
  TempDir dir;
  std::string key(50, 'k');
  std::vector<std::pair<std::string, int32_t>> entries;
  for (int32_t i = 0; i < 12; ++i) entries.emplace_back(key, i);
  EXPECT_EQ(RootSeparators(entries, dir), (std::vector<std::string>{key, key}));
}

TEST(BTreeWriterTest, ALastInteriorPageTakesAChildFromThePageBefore) {
  // 93 keys of 50 bytes fill 24 leaves, the last with one key. Their 3-byte separators take 11
  // bytes: 22 to a page, so greedy filling would leave the 24th leaf alone on a second page.
  TempDir dir;
  BTreeWriter writer(256);
  std::vector<int32_t> all;
  for (int32_t i = 0; i < 93; ++i) {
    char prefix[4];
    std::snprintf(prefix, sizeof prefix, "%03d", static_cast<int>(i));
    writer.Add(prefix + std::string(47, 'x'), i);
    all.push_back(i);
  }
  std::string error;
  ASSERT_TRUE(writer.Write(dir.Host("index"), &error)) << error;
  std::unique_ptr<BTreeIndex> index;
  ASSERT_EQ(BTreeIndex::Open(dir.Host("index"), &index), kOk);
  const Header& header = index->header();
  ASSERT_EQ(header.height, 3u);
  EXPECT_EQ(header.levelPages[0], 24u);
  EXPECT_EQ(header.levelPages[1], 2u);
  std::string file = test_support::ReadFile(dir.Host("index"));
  TreePage page;
  const auto* bytes = reinterpret_cast<const unsigned char*>(file.data());
  ASSERT_TRUE(page.Load(bytes, header, 25, kInteriorKind, 1));
  EXPECT_EQ(page.count(), 21u);
  ASSERT_TRUE(page.Load(bytes, header, 26, kInteriorKind, 1));
  EXPECT_EQ(page.count(), 1u);
  EXPECT_EQ(page.link(), 23u);
  std::vector<int32_t> records;
  ASSERT_EQ(index->Search("", Match::kPrefix, 1000, &records), kOk);
  EXPECT_EQ(records, all);
}

TEST(BTreeWriterTest, RefusesKeysLongerThanAPageHolds) {
  struct Case {
    uint32_t pageSize;
    uint32_t longest;
  };
  for (Case c :
       {Case{256, 54}, Case{512, 118}, Case{4096, 1014}, Case{8192, 1024}, Case{65536, 1024}}) {
    SCOPED_TRACE("page size " + std::to_string(c.pageSize));
    EXPECT_EQ(MaxKeyLength(c.pageSize), c.longest);
    TempDir dir;
    std::string key(c.longest, '\x83');
    BTreeWriter fits(c.pageSize);
    for (int i = 0; i < 9; ++i) fits.Add(key, i);
    std::string error;
    ASSERT_TRUE(fits.Write(dir.Host("index"), &error)) << error;
    std::unique_ptr<BTreeIndex> index;
    ASSERT_EQ(BTreeIndex::Open(dir.Host("index"), &index), kOk);
    std::vector<int32_t> records;
    ASSERT_EQ(index->Search(key, Match::kExact, 100, &records), kOk);
    EXPECT_EQ(records, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8}));

    test_support::WriteFile(dir.Host("index"), "old");
    BTreeWriter tooLong(c.pageSize);
    tooLong.Add("A", 1);
    tooLong.Add(key + "A", 2);
    EXPECT_FALSE(tooLong.Write(dir.Host("index"), &error));
    EXPECT_NE(error.find(std::to_string(c.longest + 1) + " bytes"), std::string::npos) << error;
    EXPECT_EQ(test_support::ReadFile(dir.Host("index")), "old");
    EXPECT_EQ(FilesIn(dir.path()), 1u);
  }
}

TEST(BTreeWriterTest, RefusesBadPageSizesAndNulBytes) {
  TempDir dir;
  std::string error;
  for (uint32_t pageSize : {0u, 128u, 255u, 300u, 4095u, 131072u}) {
    BTreeWriter writer(pageSize);
    writer.Add("A", 1);
    EXPECT_FALSE(writer.Write(dir.Host("index"), &error)) << pageSize;
  }
  BTreeWriter writer(4096);
  writer.Add(std::string("A\0B", 3), 1);
  EXPECT_FALSE(writer.Write(dir.Host("index"), &error));
  EXPECT_NE(error.find("NUL"), std::string::npos) << error;
  EXPECT_EQ(FilesIn(dir.path()), 0u);
}

TEST(BTreeWriterTest, ReplacesAnExistingFileAndFailsInAMissingFolder) {
  TempDir dir;
  test_support::WriteFile(dir.Host("index"), "old");
  BTreeWriter writer(256);
  writer.Add("A", 1);
  std::string error;
  ASSERT_TRUE(writer.Write(dir.Host("index"), &error)) << error;
  std::unique_ptr<BTreeIndex> index;
  EXPECT_EQ(BTreeIndex::Open(dir.Host("index"), &index), kOk);
  EXPECT_EQ(FilesIn(dir.path()), 1u);
  EXPECT_FALSE(writer.Write(dir.Host("missing/index"), &error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace kxsrch32
