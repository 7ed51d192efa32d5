// Joinset's set algebra in memory against the standard library's set operations on random
// pools shaped for each way a union is done (flags, a bitmap or merges over windows of the
// values) and each way an intersection is done: dense pools of like size (flags over
// windows of the values, also across the ends of the int32 range), sparse ones (a merge), one
// pool 16 to 128 times larger (a scan in blocks, with tails of every length) or more (galloping),
// runs of consecutive records (run by run), each with and without duplicates; and the ascending
// check of MakeAscending with one record out of place at every position of its blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <limits>
#include <random>
#include <vector>

#include "outside/joinset/pool_algebra.h"

namespace {

using Vector = std::vector<int32_t>;
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

Vector Plain(Vector pool) {
  std::sort(pool.begin(), pool.end());
  pool.erase(std::unique(pool.begin(), pool.end()), pool.end());
  return pool;
}

Vector PlainIntersection(const std::vector<Vector>& pools) {
  Vector result = Plain(pools[0]);
  for (size_t p = 1; p < pools.size(); ++p) {
    Vector next, other = Plain(pools[p]);
    std::set_intersection(result.begin(), result.end(), other.begin(), other.end(),
                          std::back_inserter(next));
    result = std::move(next);
  }
  return result;
}

Vector AsVector(const joinset::Pool& pool) {
  return Vector(pool.records().begin(), pool.records().end());
}

// `count` ascending records drawn from low..high, with about one in `duplicateEvery` twice
// (none when 0).
Vector Scattered(std::mt19937& random, size_t count, int32_t low, int32_t high,
                 unsigned duplicateEvery) {
  std::uniform_int_distribution<int32_t> pick(low, high);
  Vector pool;
  while (pool.size() < count) {
    pool.push_back(pick(random));
    if (duplicateEvery != 0 && random() % duplicateEvery == 0) pool.push_back(pool.back());
  }
  pool.resize(count);
  std::sort(pool.begin(), pool.end());
  if (duplicateEvery == 0) pool.erase(std::unique(pool.begin(), pool.end()), pool.end());
  return pool;
}

// `runs` runs of consecutive records of up to `length` each within low..high, ascending; one
// record twice when `duplicate`.
Vector Runs(std::mt19937& random, size_t runs, int32_t length, int32_t low, int32_t high,
            bool duplicate) {
  Vector pool;
  for (size_t r = 0; r < runs; ++r) {
    int32_t start = std::uniform_int_distribution<int32_t>(low, high - length)(random);
    for (int32_t k = 0; k < length; ++k) pool.push_back(start + k);
  }
  pool = Plain(pool);
  if (duplicate && !pool.empty())
    pool.insert(pool.begin() + pool.size() / 2, pool[pool.size() / 2]);
  return pool;
}

TEST(PoolAlgebra, IntersectionMatchesThePlainOneOnEveryShape) {
  std::mt19937 random(14);
  struct Case {
    const char* shape;
    size_t small, large;
    int32_t low, high;
    unsigned duplicateEvery;
  };
  const Case cases[] = {
      {"dense, like sizes", 20000, 30000, 0, 100000, 0},
      {"dense, like sizes, duplicates", 20000, 30000, 0, 100000, 5},
      {"dense across many windows", 50000, 50000, -1000000, 1000000, 0},
      {"dense at the low end of int32", 3000, 4000, kMin, kMin + 20000, 0},
      {"dense at the high end of int32", 3000, 4000, kMax - 20000, kMax, 3},
      {"dense over the whole of int32 (sparse then)", 3000, 4000, kMin, kMax, 0},
      {"sparse, like sizes", 2000, 3000, 0, 1 << 30, 0},
      {"sparse, like sizes, duplicates", 2000, 3000, 0, 1 << 30, 4},
      {"16 times larger", 1000, 16000, 0, 200000, 0},
      {"40 times larger, duplicates", 1000, 40003, 0, 200000, 6},
      {"127 times larger", 300, 38107, kMax - 100000, kMax, 0},
      {"600 times larger", 50, 30001, 0, 100000, 0},
      {"600 times larger, duplicates", 50, 30001, kMin, kMin + 100000, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shape);
    for (int round = 0; round < 4; ++round) {
      std::vector<Vector> pools = {
          Scattered(random, c.small, c.low, c.high, c.duplicateEvery),
          Scattered(random, c.large, c.low, c.high, round % 2 == 0 ? 0 : c.duplicateEvery)};
      // a larger pool whose last whole block of eight is cut anywhere
      if (c.large > 15 * c.small) pools[1].resize(pools[1].size() - round);
      if (round == 3) std::swap(pools[0], pools[1]);  // the order given does not matter
      std::vector<joinset::Records> spans(pools.begin(), pools.end());
      EXPECT_EQ(AsVector(joinset::Intersection(spans)), PlainIntersection(pools));
    }
  }
}

TEST(PoolAlgebra, IntersectionOfRunsMatchesThePlainOne) {
  std::mt19937 random(2);
  for (bool duplicate : {false, true}) {
    SCOPED_TRACE(duplicate ? "runs with a duplicate" : "runs");
    for (int round = 0; round < 6; ++round) {
      // a book or two against a word's pool; a run at either end of int32
      std::vector<Vector> pools = {Runs(random, 1 + round % 3, 5000, 0, 200000, duplicate),
                                   Scattered(random, 6000 + 3000 * round, 0, 200000, round % 3)};
      if (round == 4) pools.push_back(Runs(random, 2, 3000, kMax - 10000, kMax, false));
      if (round == 5) pools[0] = Runs(random, 1, 3000, kMin, kMin + 3000, duplicate);
      std::vector<joinset::Records> spans(pools.begin(), pools.end());
      EXPECT_EQ(AsVector(joinset::Intersection(spans)), PlainIntersection(pools));
    }
  }
  // a whole range of int32 at its top, which ends at the largest record
  std::vector<Vector> pools = {Vector{kMax - 2, kMax - 1, kMax},
                               Vector{kMax - 5, kMax - 1, kMax - 1, kMax}};
  std::vector<joinset::Records> spans(pools.begin(), pools.end());
  EXPECT_EQ(AsVector(joinset::Intersection(spans)), (Vector{kMax - 1, kMax}));
}

TEST(PoolAlgebra, UnionMatchesThePlainOneOnEveryShape) {
  std::mt19937 random(3);
  struct Case {
    const char* shape;
    size_t pools, size;
    int32_t low, high;
    unsigned duplicateEvery;
  };
  const Case cases[] = {
      {"dense (flags)", 2, 40000, 0, 200000, 0},
      {"dense (flags), duplicates", 3, 20000, -100000, 100000, 3},
      {"dense (flags) at the low end of int32", 2, 5000, kMin, kMin + 50000, 0},
      {"dense (flags) at the high end of int32", 12, 2000, kMax - 100000, kMax, 5},
      {"a record for every few hundred values (a bitmap)", 4, 2000, 0, 1000000, 0},
      {"a record for every few hundred values, duplicates", 4, 2000, kMax - 1000000, kMax, 2},
      {"sparse (merges)", 5, 1000, kMin, kMax, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shape);
    std::vector<Vector> pools;
    for (size_t p = 0; p < c.pools; ++p) {
      pools.push_back(Scattered(random, c.size, c.low, c.high, c.duplicateEvery));
    }
    Vector expected;
    for (const Vector& pool : pools) expected.insert(expected.end(), pool.begin(), pool.end());
    std::vector<joinset::Records> spans(pools.begin(), pools.end());
    EXPECT_EQ(AsVector(joinset::Union(spans)), Plain(expected));
  }
}

TEST(PoolAlgebra, MakeAscendingFindsARecordOutOfPlaceAnywhere) {
  for (size_t size : {2u, 31u, 33u, 64u, 65u, 100u}) {
    Vector sorted(size);
    for (size_t k = 0; k < size; ++k) sorted[k] = static_cast<int32_t>(k * 3) - 50;
    for (size_t at = 0; at + 1 < size; ++at) {
      SCOPED_TRACE(testing::Message() << size << " records, out of place at " << at);
      joinset::Pool pool(size);
      std::copy(sorted.begin(), sorted.end(), pool.data());
      pool.Resize(size);
      std::swap(pool.data()[at], pool.data()[at + 1]);
      joinset::MakeAscending(pool);
      EXPECT_EQ(AsVector(pool), sorted);
    }
  }
}

}  // namespace
