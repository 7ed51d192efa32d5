// KxNotAddress over pool files that the test writes: a table of small cases (sorted, unsorted,
// duplicates, empty pools, the extremes of int32), random pools of very different sizes
// against std::set, and the failures, which leave no output file and no temporary behind.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "bindings/kxcom.h"
#include "platform/win32/code_page.h"
#include "platform/win32/last_error.h"
#include "tests/support/test_support.h"

namespace {

using Records = std::vector<int32_t>;
using test_support::ReadPool;
using test_support::WritePool;

class KxNotAddressTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const {
    return win32::ToCp932(dir_.Windows() + win32::FromUtf8(name));
  }
  std::string Host(const std::string& name) const { return dir_.Host(name); }
  std::set<std::string> Files() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }
  int32_t Subtract(const Records& a, const Records& b) {
    WritePool(Host("a"), a);
    WritePool(Host("b"), b);
    return KxNotAddress(Path("a").c_str(), Path("b").c_str(), Path("out").c_str());
  }

  test_support::TempDir dir_;
};

TEST_F(KxNotAddressTest, WritesTheRecordsOfAThatAreNotInB) {
  constexpr int32_t kMin = INT32_MIN, kMax = INT32_MAX;
  const struct {
    Records a, b, expected;
  } cases[] = {
      {{1, 2, 3, 4, 5}, {2, 4}, {1, 3, 5}}, {{5, 3, 1, 4, 2}, {4, 2}, {1, 3, 5}},
      {{1, 1, 2, 2, 3, 3}, {2, 2}, {1, 3}}, {{9, 1, 9, 1, 7}, {8, 9, 8}, {1, 7}},
      {{1, 2, 3}, {}, {1, 2, 3}},           {{}, {1, 2}, {}},
      {{1, 2, 3}, {3, 2, 1, 0}, {}},        {{kMax, -1, kMin, 0}, {0}, {kMin, -1, kMax}},
      {{kMin, kMax}, {kMax, kMin}, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Subtract(c.a, c.b), static_cast<int32_t>(c.expected.size()));
    EXPECT_EQ(win32::GetLastError(), 0u);
    ASSERT_TRUE(test_support::Exists(Host("out")));
    EXPECT_EQ(ReadPool(Host("out")), c.expected);
  }
  EXPECT_EQ(Files(), (std::set<std::string>{"a", "b", "out"}));
}

TEST_F(KxNotAddressTest, MatchesASetReferenceOnRandomPools) {
  std::mt19937 random(12345);
  const struct {
    size_t sizeA, sizeB;
    int32_t range;
    bool sorted;
  } shapes[] = {{1000, 1000, 3000, true},
                {1000, 1000, 3000, false},
                {20, 50000, 100000, true},
                {50000, 20, 100000, true},
                {20, 50000, 100000, false},
                {3000, 3000, 10, true},
                // a tenth of A first, as the per-book search sorts; sizes that are no whole
                // number of blocks of eight
                {100003, 10000, 200000, false},
                {1005, 503, 2000, false},
                {9, 4, 8, true}};
  for (const auto& shape : shapes) {
    std::uniform_int_distribution<int32_t> record(-shape.range, shape.range);
    Records a(shape.sizeA), b(shape.sizeB);
    for (int32_t& r : a) r = record(random);
    for (int32_t& r : b) r = record(random);
    if (shape.sorted) {
      std::sort(a.begin(), a.end());
      std::sort(b.begin(), b.end());
    }
    std::set<int32_t> expected(a.begin(), a.end());
    for (int32_t r : b) expected.erase(r);
    EXPECT_EQ(Subtract(a, b), static_cast<int32_t>(expected.size()));
    EXPECT_EQ(ReadPool(Host("out")), Records(expected.begin(), expected.end()));
  }
}

TEST_F(KxNotAddressTest, FailuresLeaveNoOutput) {
  WritePool(Host("a"), {1, 2, 3});
  WritePool(Host("b"), {2});
  test_support::WriteFile(Host("odd"), "12345");
  std::filesystem::create_directory(Host("folder"));
  const struct {
    std::string a, b, output;
    int32_t status;
    uint32_t error;
  } cases[] = {
      {"missing", "b", "out", -2, ENOENT},   {"a", "missing", "out", -2, ENOENT},
      {"odd", "b", "out", -3, EINVAL},       {"a", "odd", "out", -3, EINVAL},
      {"folder", "b", "out", -4, EISDIR},    {"a", "folder", "out", -4, EISDIR},
      {"a", "b", "nowhere/out", -5, ENOENT}, {"a", "b", "folder", -5, EISDIR},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(Host("out"));
    if (c.output == "out") test_support::WriteFile(Host("out"), "stale result");
    EXPECT_EQ(KxNotAddress(Path(c.a).c_str(), Path(c.b).c_str(), Path(c.output).c_str()), c.status)
        << c.a << " " << c.b << " " << c.output;
    EXPECT_EQ(win32::GetLastError(), c.error) << c.a << " " << c.b << " " << c.output;
    EXPECT_EQ(Files(), (std::set<std::string>{"a", "b", "odd", "folder"}));
  }
  test_support::WriteFile(Host("out"), "stale result");
  EXPECT_EQ(KxNotAddress(nullptr, Path("b").c_str(), Path("out").c_str()), -1);
  EXPECT_FALSE(test_support::Exists(Host("out")));
  EXPECT_EQ(KxNotAddress(Path("a").c_str(), "", Path("out").c_str()), -1);
}

TEST_F(KxNotAddressTest, OutputNamedLikeAnInputIsNotRemovedOnFailure) {
  WritePool(Host("a"), {1, 2, 3});
  EXPECT_EQ(KxNotAddress(Path("a").c_str(), Path("missing").c_str(), Path("a").c_str()), -2);
  EXPECT_EQ(ReadPool(Host("a")), (Records{1, 2, 3}));
}

}  // namespace
