// KxStdAddressX over pool files that the test writes: AND and OR of one to twelve random pools
// (sorted or not, with duplicates, of equal and of very different sizes) against std::set,
// missing pools as empty ones, names with a trail byte 5C, and every negative status, after
// which neither the output nor a temporary file is left.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "bindings/joinset.h"
#include "platform/win32/code_page.h"
#include "platform/win32/last_error.h"
#include "tests/support/test_support.h"

namespace {

using Records = std::vector<int32_t>;
using test_support::ReadPool;
using test_support::WritePool;

constexpr int32_t kAnd = 2, kOr = 3;

class KxStdAddressXTest : public ::testing::Test {
 protected:
  std::string Directory() const { return win32::ToCp932(dir_.Windows()); }
  std::string Output() const { return Directory() + "result"; }
  std::string Host(const std::string& name) const { return dir_.Host(name); }
  std::set<std::string> Files() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }
  int32_t Run(int32_t operation, const std::string& list) {
    std::string directory = Directory();
    return KxStdAddressX(operation, directory.c_str(), list.c_str(), ",", Output().c_str(),
                         directory.c_str());
  }

  test_support::TempDir dir_;
};

Records Reference(int32_t operation, const std::vector<Records>& pools) {
  std::set<int32_t> result(pools[0].begin(), pools[0].end());
  for (size_t p = 1; p < pools.size(); ++p) {
    std::set<int32_t> pool(pools[p].begin(), pools[p].end());
    if (operation == kOr) {
      result.insert(pool.begin(), pool.end());
    } else {
      std::erase_if(result, [&](int32_t r) { return !pool.contains(r); });
    }
  }
  return Records(result.begin(), result.end());
}

struct Interval {
  int32_t low, high;
};

TEST_F(KxStdAddressXTest, MatchesASetReferenceOnRandomPools) {
  constexpr int32_t kMin = INT32_MIN, kMax = INT32_MAX;
  std::mt19937 random(2024);
  // Dense pools are combined through a bitmap, sparse ones by merging; clusters far apart
  // make the bitmap skip empty stretches, and the extremes test the ends of the int32 range.
  // Pools of runs of consecutive records (books) are intersected run by run, and pools whose
  // ranges do not overlap are united one after the other.
  enum Kind { kScattered, kRuns, kApart };  // kApart: pool p within interval p only
  const struct {
    size_t pools;
    std::vector<size_t> sizes;  // cycled through the pools
    std::vector<Interval> intervals;
    bool sorted;
    Kind kind = kScattered;
  } shapes[] = {
      {1, {500}, {{-300, 300}}, true},
      {1, {500}, {{-300, 300}}, false},
      {2, {2000}, {{0, 4000}}, true},
      {2, {2000}, {{0, 4000}}, false},
      {2, {30, 60000}, {{-200000, 200000}}, true},
      {3, {1000, 5, 3000}, {{0, 2000}}, true},
      {12, {800}, {{0, 5000}}, true},
      {12, {800}, {{0, 5000}}, false},
      {12, {10, 4000, 600}, {{-3000, 3000}}, true},
      {5, {0, 300}, {{0, 1000}}, true},
      {4, {2000}, {{0, 50}}, true},
      {12, {20000}, {{0, 100000}, {30000000, 30100000}, {60000000, 60001000}}, true},
      {3, {3000}, {{kMax - 5000, kMax}, {kMin, kMin + 5000}}, true},
      {2, {100}, {{kMin, kMax}}, true},
      {3, {1000, 5, 3000}, {{kMin, kMax}}, true},
      {12, {300}, {{kMin, kMax}}, false},
      {12, {300}, {{kMin, kMin + 10}, {kMax - 10, kMax}}, true},
      {2, {3000, 200000}, {{0, 1000000}}, true, kRuns},
      {3, {4000, 5000, 3000}, {{0, 100000}, {kMax - 9000, kMax}}, true, kRuns},
      {2, {3000, 100000}, {{0, 1000000}}, false, kRuns},
      {4, {1000}, {{0, 999}, {1000, 1999}, {5000, 9999}, {2000, 4999}}, true, kApart},
      {3, {1000}, {{0, 999}, {999, 1999}, {kMax - 999, kMax}}, true, kApart},
      {12, {500, 0}, {{kMin, kMin + 499}, {0, 600}, {700, 900}, {kMax - 499, kMax}}, false, kApart},
      {6,
       {500, 0},
       {{kMin, kMin + 499}, {0, 600}, {700, 900}, {1000, 1500}, {2000, 2600}, {kMax - 499, kMax}},
       false,
       kApart},
  };
  for (const auto& shape : shapes) {
    std::uniform_int_distribution<size_t> pick(0, shape.intervals.size() - 1);
    std::vector<Records> pools;
    std::string list;
    for (size_t p = 0; p < shape.pools; ++p) {
      Records pool(shape.sizes[p % shape.sizes.size()]);
      if (shape.kind == kRuns) {
        // Runs of up to 1000 consecutive records, some of them twice.
        for (size_t i = 0; i < pool.size();) {
          Interval in = shape.intervals[pick(random)];
          int32_t start = std::uniform_int_distribution<int32_t>(in.low, in.high)(random);
          size_t length = std::min<size_t>(pool.size() - i, 1 + random() % 1000);
          for (size_t k = 0; k < length; ++k, ++i) {
            pool[i] = start;
            if (start < in.high && random() % 8 != 0) ++start;
          }
        }
      } else {
        for (int32_t& r : pool) {
          Interval in =
              shape.intervals[shape.kind == kApart ? p % shape.intervals.size() : pick(random)];
          r = std::uniform_int_distribution<int32_t>(in.low, in.high)(random);
        }
      }
      if (shape.sorted) std::sort(pool.begin(), pool.end());
      std::string name = "pool" + std::to_string(p) + ".adr";
      WritePool(Host(name), pool);
      pools.push_back(pool);
      list += (p > 0 ? "," : "") + name;
    }
    for (int32_t operation : {kAnd, kOr}) {
      Records expected = Reference(operation, pools);
      EXPECT_EQ(Run(operation, list), static_cast<int32_t>(expected.size()))
          << operation << " of " << list;
      EXPECT_EQ(win32::GetLastError(), 0u);
      EXPECT_EQ(ReadPool(Host("result")), expected) << operation << " of " << list;
    }
  }
}

TEST_F(KxStdAddressXTest, MissingPoolsAreEmpty) {
  WritePool(Host("a"), {3, 1, 2, 3});
  EXPECT_EQ(Run(kOr, "a,missing"), 3);
  EXPECT_EQ(ReadPool(Host("result")), (Records{1, 2, 3}));
  EXPECT_EQ(Run(kAnd, "a,missing"), 0);
  EXPECT_TRUE(test_support::Exists(Host("result")));
  EXPECT_EQ(ReadPool(Host("result")), Records{});
  EXPECT_EQ(Run(kOr, "missing"), 0);
  EXPECT_EQ(Files(), (std::set<std::string>{"a", "result"}));
}

TEST_F(KxStdAddressXTest, NamesAreSplitAndCheckedByCharacter) {
  // 表 is 95 5C: its trail byte is the code of "\" but the name is bare.
  std::string name = win32::ToCp932(u"表");
  WritePool(Host("\xE8\xA1\xA8"), {5, 6});  // the UTF-8 of 表, as the host names the file
  WritePool(Host("b"), {6, 7});
  EXPECT_EQ(Run(kAnd, name + ",b"), 1);
  EXPECT_EQ(ReadPool(Host("result")), Records{6});
}

TEST_F(KxStdAddressXTest, FailuresLeaveNoOutputNorTemporary) {
  WritePool(Host("a"), {1, 2});
  test_support::WriteFile(Host("odd"), "123456");
  std::filesystem::create_directory(Host("folder"));
  std::string thirteen = "a";
  for (int i = 0; i < 12; ++i) thirteen += ",a";
  const struct {
    int32_t operation;
    std::string list;
    std::string output;
    int32_t status;
    uint32_t error;
  } cases[] = {
      {1, "a", "result", -1, EINVAL},
      {4, "a", "result", -1, EINVAL},
      {0, "a", "result", -1, EINVAL},
      {kOr, "", "result", -2, EINVAL},
      {kOr, thirteen, "result", -2, EINVAL},
      {kOr, "a,", "result", -2, EINVAL},
      {kOr, ",a", "result", -2, EINVAL},
      {kOr, "a,,a", "result", -2, EINVAL},
      {kOr, "folder\\a", "result", -2, EINVAL},
      {kOr, "folder/a", "result", -2, EINVAL},
      {kAnd, "a,odd", "result", -3, EINVAL},
      {kOr, "folder,a", "result", -4, EISDIR},
      {kOr, "a", "nowhere\\result", -5, ENOENT},
      {kOr, "a", "folder", -5, EISDIR},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(Host("result"));
    if (c.output == "result") test_support::WriteFile(Host("result"), "stale result");
    std::string directory = Directory(), output = Directory() + c.output;
    EXPECT_EQ(KxStdAddressX(c.operation, directory.c_str(), c.list.c_str(), ",", output.c_str(),
                            directory.c_str()),
              c.status)
        << c.operation << " " << c.list << " " << c.output;
    EXPECT_EQ(win32::GetLastError(), c.error) << c.list << " " << c.output;
    EXPECT_EQ(Files(), (std::set<std::string>{"a", "odd", "folder"})) << c.list;
  }
  std::string directory = Directory(), output = Output();
  EXPECT_EQ(Run(kOr, "a"), 2);  // the twelve-name limit itself is allowed
  std::string twelve = thirteen.substr(2);
  EXPECT_EQ(Run(kOr, twelve), 2);
  EXPECT_EQ(KxStdAddressX(kOr, directory.c_str(), "a", "", output.c_str(), nullptr), -2);
  test_support::WriteFile(Host("result"), "stale result");
  EXPECT_EQ(KxStdAddressX(kOr, nullptr, "a", ",", output.c_str(), nullptr), -6);
  EXPECT_FALSE(test_support::Exists(Host("result")));
  EXPECT_EQ(KxStdAddressX(kOr, directory.c_str(), nullptr, ",", output.c_str(), nullptr), -6);
  EXPECT_EQ(KxStdAddressX(kOr, directory.c_str(), "a", nullptr, output.c_str(), nullptr), -6);
  EXPECT_EQ(KxStdAddressX(kOr, directory.c_str(), "a", ",", nullptr, nullptr), -6);
  EXPECT_EQ(KxStdAddressX(kOr, directory.c_str(), "a", ",", "", nullptr), -6);
  EXPECT_FALSE(test_support::Exists(Host("result")));
}

}  // namespace
