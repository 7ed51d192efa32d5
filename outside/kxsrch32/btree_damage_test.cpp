// Damaged and foreign index files through the exports: each gives a negative status, never a
// crash nor a read outside the file (run under the sanitizer build as well).
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <random>

#include "outside/kxsrch32/btree_format.h"
#include "outside/kxsrch32/kxsrch32_api.h"
#include "tests/support/test_support.h"

namespace kxsrch32_test {
namespace {

using test_support::TempDir;
constexpr uint32_t kPage = 256;

// Sixty entries of four-byte keys (20 to a leaf): leaves 1-3 and the root, page 4.
Entries SixtyKeys(bool duplicates) {
  Entries entries;
  for (int32_t i = 0; i < 60; ++i) {
    char key[8];
    std::snprintf(key, sizeof key, "K%03d", duplicates ? 0 : static_cast<int>(i));
    entries.emplace_back(key, i);
  }
  return entries;
}

std::string IndexBytes(const Entries& entries, const TempDir& dir) {
  WriteIndex(dir.Host("source"), entries, kPage);
  return test_support::ReadFile(dir.Host("source"));
}

void Put16(std::string& file, size_t at, uint16_t v) {
  kxsrch32::Store16(reinterpret_cast<unsigned char*>(&file[at]), v);
}
void Put32(std::string& file, size_t at, uint32_t v) {
  kxsrch32::Store32(reinterpret_cast<unsigned char*>(&file[at]), v);
}
uint16_t Get16(const std::string& file, size_t at) {
  return kxsrch32::Load16(reinterpret_cast<const unsigned char*>(&file[at]));
}
// Recomputes the header checksum, so that the header's fields themselves are checked.
void Reseal(std::string& file) {
  Put32(file, kxsrch32::kHeaderChecksumOffset,
        kxsrch32::Crc32(reinterpret_cast<const unsigned char*>(file.data()),
                        kxsrch32::kHeaderChecksumOffset));
}
size_t At(uint32_t page, size_t offset) {
  return page * kPage + offset;
}
void SwapSlots(std::string& file, uint32_t page) {
  uint16_t first = Get16(file, At(page, 8));
  Put16(file, At(page, 8), Get16(file, At(page, 10)));
  Put16(file, At(page, 10), first);
}

TEST(DamagedIndexTest, PathsThatNameNoIndexFile) {
  TempDir dir;
  std::filesystem::create_directory(dir.Host("folder"));
  for (const std::string& path : {dir.Host("missing"), std::string(), dir.Host("folder")}) {
    OpenedIndex index = OpenIndex(path);
    EXPECT_EQ(index.status, -1) << path;
    EXPECT_EQ(index.search.ifh, 0);
  }
  KXBTREE tree{};
  BTSEARCH search = ServerSearchBlock();
  EXPECT_EQ(Api().open(&tree, &search, nullptr), -1);
}

TEST(DamagedIndexTest, FilesThatAreNoIndex) {
  struct Case {
    const char* name;
    std::function<void(std::string&)> damage;
  };
  const Case cases[] = {
      {"zero length", [](std::string& f) { f.clear(); }},
      {"text", [](std::string& f) { f = "KXSRCH32 is not an index"; }},
      {"bad magic", [](std::string& f) { f[7] = '3'; }},
      {"header checksum", [](std::string& f) { f[24] ^= 1; }},
      {"truncated by a page", [](std::string& f) { f.resize(f.size() - kPage); }},
      {"truncated by a byte", [](std::string& f) { f.pop_back(); }},
      {"a byte appended", [](std::string& f) { f.push_back('\0'); }},
      {"version 2", [](std::string& f) { Put32(f, 8, 2), Reseal(f); }},
      {"page size 300", [](std::string& f) { Put32(f, 12, 300), Reseal(f); }},
      {"page count", [](std::string& f) { Put32(f, 16, 4), Reseal(f); }},
      {"root out of range", [](std::string& f) { Put32(f, 20, 5), Reseal(f); }},
      {"no keys", [](std::string& f) { Put32(f, 24, 0), Reseal(f); }},
      {"height 17", [](std::string& f) { Put32(f, 28, 17), Reseal(f); }},
      {"height 3", [](std::string& f) { Put32(f, 28, 3), Reseal(f); }},
      {"key length", [](std::string& f) { Put32(f, 32, 55), Reseal(f); }},
      {"first leaf 0", [](std::string& f) { Put32(f, 36, 0), Reseal(f); }},
      {"level pages", [](std::string& f) { Put32(f, 40, 4), Reseal(f); }},
  };
  TempDir dir;
  const std::string good = IndexBytes(SixtyKeys(false), dir);
  ASSERT_EQ(good.size(), 5 * kPage);
  for (const Case& c : cases) {
    std::string file = good;
    c.damage(file);
    test_support::WriteFile(dir.Host("index"), file);
    OpenedIndex index = OpenIndex(dir.Host("index"));
    EXPECT_EQ(index.status, -2) << c.name;
    EXPECT_EQ(index.search.ifh, 0) << c.name;
  }
}

TEST(DamagedIndexTest, DamagedPagesFailTheSearch) {
  struct Case {
    const char* name;
    bool duplicates;
    std::function<void(std::string&)> damage;
  };
  // Leaves are pages 1-3, the root page 4 of 5.
  const Case cases[] = {
      {"child past the end", false, [](std::string& f) { Put32(f, At(4, 4), 5); }},
      {"child is the header", false, [](std::string& f) { Put32(f, At(4, 4), 0); }},
      {"child is the root", false, [](std::string& f) { Put32(f, At(4, 4), 4); }},
      {"root of leaf kind", false, [](std::string& f) { f[At(4, 0)] = 1; }},
      {"separator too long", false,
       [](std::string& f) { Put16(f, At(4, Get16(f, At(4, 8))), 300); }},
      {"separators out of order", false, [](std::string& f) { SwapSlots(f, 4); }},
      {"leaf without entries", false, [](std::string& f) { Put16(f, At(1, 2), 0); }},
      {"slots past the page", false, [](std::string& f) { Put16(f, At(1, 2), 200); }},
      {"slots fill the page", false, [](std::string& f) { Put16(f, At(1, 2), 124); }},
      {"entry among the slots", false, [](std::string& f) { Put16(f, At(1, 8), 4); }},
      {"entry past the page", false, [](std::string& f) { Put16(f, At(1, 8), 252); }},
      {"key longer than the longest", false,
       [](std::string& f) { Put16(f, At(1, Get16(f, At(1, 8))), 5); }},
      {"key past the page", false,
       [](std::string& f) {
         Put32(f, 32, 54), Reseal(f);
         Put16(f, At(1, Get16(f, At(1, 8))), 20);
       }},
      {"keys out of order", false, [](std::string& f) { SwapSlots(f, 1); }},
      {"leaf on level 1", false, [](std::string& f) { f[At(1, 1)] = 1; }},
      {"chain goes back", false, [](std::string& f) { Put32(f, At(2, 4), 1); }},
      {"chain past the end", false, [](std::string& f) { Put32(f, At(2, 4), 9999); }},
      {"chain to the root", false, [](std::string& f) { Put32(f, At(2, 4), 4); }},
      {"chain loops over equal keys", true, [](std::string& f) { Put32(f, At(2, 4), 1); }},
  };
  TempDir dir;
  for (const Case& c : cases) {
    std::string file = IndexBytes(SixtyKeys(c.duplicates), dir);
    c.damage(file);
    test_support::WriteFile(dir.Host("index"), file);
    OpenedIndex index = OpenIndex(dir.Host("index"));
    ASSERT_EQ(index.status, 0) << c.name;
    SearchOutcome outcome = SearchIndex(index, "", dir.Host("pool"));
    EXPECT_EQ(outcome.status, -3) << c.name;
    EXPECT_EQ(outcome.count, 0) << c.name;
    EXPECT_FALSE(test_support::Exists(dir.Host("pool"))) << c.name;
    Api().close(&index.search);
  }
}

TEST(DamagedIndexTest, RandomlyCorruptedBytesNeverCrash) {
  std::mt19937 random(77);
  Entries entries;
  for (int32_t i = 0; i < 150; ++i) {
    std::string key;
    for (int n = 1 + i % 5; n > 0; --n) key += "\x83" + std::string(1, char(0x40 + random() % 4));
    entries.emplace_back(key, i);
  }
  TempDir dir;
  const std::string good = IndexBytes(entries, dir);
  const std::string keys[] = {"", "\x83", "\x83\x41", "\x83\x42\x83\x43", "\x83\x43\x83\x40"};
  std::uniform_int_distribution<size_t> anyByte(0, good.size() - 1);
  std::uniform_int_distribution<size_t> pageByte(kPage, good.size() - 1);
  int corrupt = 0;
  int found = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string file = good;
    bool header = round % 10 == 0;
    for (int n = 1 + round % 6; n > 0; --n) {
      file[header ? anyByte(random) : pageByte(random)] = static_cast<char>(random());
    }
    test_support::WriteFile(dir.Host("index"), file);
    OpenedIndex index = OpenIndex(dir.Host("index"));
    if (!header) {
      ASSERT_EQ(index.status, 0) << round;
    }
    if (index.status != 0) {
      ASSERT_EQ(index.status, -2) << round;
      continue;
    }
    for (const std::string& key : keys) {
      SearchOutcome outcome = SearchIndex(index, key, dir.Host("pool"));
      ASSERT_TRUE(outcome.status == 0 || outcome.status == -3) << round;
      ASSERT_EQ(outcome.pool.size(), outcome.status == 0 ? 4u * outcome.count : 0u) << round;
      corrupt += outcome.status == -3;
      found += outcome.status == 0 && outcome.count > 0;
    }
    Api().close(&index.search);
  }
  // The loop met both damage that the checks caught and damage that left searches working.
  EXPECT_GT(corrupt, 0);
  EXPECT_GT(found, 0);
}

}  // namespace
}  // namespace kxsrch32_test
