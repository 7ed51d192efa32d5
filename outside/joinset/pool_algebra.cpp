// Merges, scans, flags and bitmaps over ascending pools. The inner loops avoid data-dependent
// branches where the order of two records is unpredictable: a record is always stored and the
// output position only advances when it is kept, with `last` (wider than a record, so it starts
// below them all) dropping duplicates.
#include "outside/joinset/pool_algebra.h"

#include <emmintrin.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <utility>

#include "outside/bit_positions.h"

namespace joinset {
namespace {

constexpr int64_t kBeforeAll = std::numeric_limits<int64_t>::min();

// Appends `from` to out[n..], skipping records equal to the last kept one; returns the new n.
size_t AppendDistinct(Records from, int32_t* out, size_t n, int64_t& last) {
  for (int32_t x : from) {
    out[n] = x;
    n += x != last;
    last = x;
  }
  return n;
}

// The union of two ascending pools into `out` (room for a.size() + b.size()); returns the
// count written, continuing after `n` records already there.
size_t UnionOfTwo(Records a, Records b, int32_t* out, size_t n, int64_t& last) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    int32_t x = a[i], y = b[j];
    int32_t m = std::min(x, y);
    i += x <= y;
    j += y <= x;
    out[n] = m;
    n += m != last;
    last = m;
  }
  n = AppendDistinct(a.subspan(i), out, n, last);
  return AppendDistinct(b.subspan(j), out, n, last);
}

// The first position at or after `from` in ascending `pool` whose record is not below `x`:
// doubling steps, then a binary search in the last step, so a short distance costs little.
size_t GallopTo(Records pool, size_t from, int32_t x) {
  size_t step = 1, low = from, high = from;
  while (high < pool.size() && pool[high] < x) {
    low = high + 1;
    high = from + step;
    step *= 2;
  }
  high = std::min(high, pool.size());
  return std::lower_bound(pool.begin() + low, pool.begin() + high, x) - pool.begin();
}

// Four records side by side, compared lane by lane with the baseline vector instructions.
using Lanes = int32_t __attribute__((vector_size(16)));

Lanes LoadLanes(const int32_t* records) {
  Lanes lanes;
  std::memcpy(&lanes, records, sizeof lanes);
  return lanes;
}

bool AnyLane(Lanes lanes) {
  uint64_t halves[2];
  std::memcpy(halves, &lanes, sizeof halves);
  return (halves[0] | halves[1]) != 0;
}

// True when every record of `pool` is below the next (`strict`) or not above it. Blocks of 32
// records are compared with no branch inside, a block's comparisons as four-lane vectors.
bool Ascends(Records pool, bool strict) {
  const int32_t* p = pool.data();
  const size_t n = pool.size();
  size_t k = 0;
  for (; k + 32 < n; k += 32) {
    Lanes wrong = {0, 0, 0, 0};
    for (size_t q = k; q < k + 32; q += 4) {
      Lanes here = LoadLanes(p + q), next = LoadLanes(p + q + 1);
      wrong |= strict ? here >= next : here > next;
    }
    if (AnyLane(wrong)) return false;
  }
  for (; k + 1 < n; ++k) {
    if (strict ? p[k] >= p[k + 1] : p[k] > p[k + 1]) return false;
  }
  return true;
}

// A pool this many times larger than the other is scanned in blocks, and one this many times
// larger again galloped through.
constexpr size_t kScanRatio = 16;
constexpr size_t kGallopRatio = 128;
// In a difference, a pool this many times larger than the other is galloped through.
constexpr size_t kDifferenceGallopRatio = 16;
// A pool of at most one run of consecutive records for this many records of the other is
// intersected run by run.
constexpr size_t kRunRatio = 32;

// A run: the records low, low + 1, ..., high.
struct Run {
  int32_t low, high;
};

// The runs of `pool` into *runs, when it holds each record once, ascending, in at most `most`
// runs; false otherwise. In such a pool pool[k] - k never falls and stays the same along a
// run, so each run's end is found by galloping; a few adjacent pairs are looked at first, so
// that a pool that is plainly no such thing costs next to nothing.
bool RunsOf(Records pool, size_t most, std::vector<Run>* runs) {
  runs->clear();
  const size_t n = pool.size();
  if (n == 0) return true;
  if (n > 64) {
    size_t consecutive = 0;
    for (size_t s = 0; s < 8; ++s) {
      size_t k = s * (n - 1) / 8;
      consecutive += int64_t{pool[k + 1]} - pool[k] == 1;
    }
    if (consecutive < 4) return false;
  }
  for (size_t i = 0; i < n;) {
    if (runs->size() == most) return false;
    const int64_t shift = int64_t{pool[i]} - static_cast<int64_t>(i);
    auto beyond = [&](size_t k) { return int64_t{pool[k]} - static_cast<int64_t>(k) != shift; };
    // the first k > i beyond the run: doubling steps, then halving
    size_t inside = i, step = 1;
    while (inside + step < n && !beyond(inside + step)) {
      inside += step;
      step *= 2;
    }
    size_t outside = std::min(inside + step, n);  // beyond the run, or the end
    while (outside - inside > 1) {
      size_t middle = inside + (outside - inside) / 2;
      (beyond(middle) ? outside : inside) = middle;
    }
    runs->push_back({pool[i], pool[inside]});
    i = outside;
  }
  // A duplicate or a descent would have fooled the galloping.
  return Ascends(pool, /*strict=*/true);
}

// The records of `pool` inside the runs, ascending and each once: per run, the stretch of the
// pool it spans, found by galloping from the previous one.
size_t IntersectByRuns(const std::vector<Run>& runs, Records pool, int32_t* out) {
  size_t n = 0, j = 0;
  int64_t last = kBeforeAll;
  for (const Run& run : runs) {
    j = GallopTo(pool, j, run.low);
    const size_t end = run.high == std::numeric_limits<int32_t>::max()
                           ? pool.size()
                           : GallopTo(pool, j, run.high + 1);
    // A branch, not AppendDistinct's store ahead: out has room for the records kept only,
    // and duplicates are rare.
    for (int32_t x : pool.subspan(j, end - j)) {
      if (x != last) out[n++] = x;
      last = x;
    }
    j = end;
    if (j == pool.size()) break;
  }
  return n;
}

// The intersection through a flag per value over windows of the values, each window starting
// at the higher of the two pools' next records: the larger pool's records set their flags, then
// each record of the smaller one is kept when its flag is set, and the flags up to the highest
// one set are cleared for the next window. One store per record of the larger pool and one load
// per record of the smaller, and no comparison of one record with another, whose outcome a
// merge cannot predict; a byte per flag, so that no store waits for the one before it.
constexpr int64_t kFlagWindow = int64_t{1} << 15;  // 32 KB, which stay in the first-level cache

// The position in ascending `pool`, at or after `from`, of its first record not below `end`.
size_t EndOf(Records pool, size_t from, int64_t end) {
  return end > std::numeric_limits<int32_t>::max()
             ? pool.size()
             : GallopTo(pool, from, static_cast<int32_t>(end));
}

size_t IntersectByFlags(Records small, Records large, int32_t* out) {
  std::vector<uint8_t> flags(kFlagWindow);
  size_t i = 0, j = 0, n = 0;
  while (i < small.size() && j < large.size()) {
    const int32_t base = std::max(small[i], large[j]);
    // below the other pool's next record, and so in neither window nor result
    i = GallopTo(small, i, base);
    j = GallopTo(large, j, base);
    // Each window's stretches are found first, so that the loops over them are counted and
    // their offsets, below the window's size, are reckoned in 32 bits.
    const int64_t end = int64_t{base} + kFlagWindow;
    const size_t smallEnd = EndOf(small, i, end), largeEnd = EndOf(large, j, end);
    for (size_t k = j; k < largeEnd; ++k) flags[static_cast<uint32_t>(large[k] - base)] = 1;
    int32_t last = i > 0 ? small[i - 1] : ~small[i];  // unlike the window's first record
    for (size_t k = i; k < smallEnd; ++k) {
      const int32_t x = small[k];
      out[n] = x;
      n += flags[static_cast<uint32_t>(x - base)] & (x != last);
      last = x;
    }
    if (largeEnd > j) {
      std::fill_n(flags.begin(), static_cast<uint32_t>(large[largeEnd - 1] - base) + 1, 0);
    }
    i = smallEnd;
    j = largeEnd;
  }
  return n;
}

// True when the flags' cost, a byte cleared for every value where both pools have records,
// stays below a few dozen bytes per record.
bool FlagsPay(Records small, Records large) {
  if (small.empty() || large.empty()) return false;
  const int64_t low = std::max(small.front(), large.front());
  const int64_t high = std::min(small.back(), large.back());
  return high < low || static_cast<uint64_t>(high - low) <= 64 * (small.size() + large.size());
}

// The intersection of a small pool with one many times larger, read in blocks of eight: the
// blocks whose last record is below the small pool's next record are passed over, and that
// record is looked for in the block it may be in with two vector comparisons. The larger
// pool's records beyond its last whole block are galloped through.
size_t IntersectByScan(Records small, Records large, int32_t* out) {
  const size_t blocks = large.size() / 8 * 8;
  size_t i = 0, j = 0, n = 0;
  int64_t last = kBeforeAll;
  for (; i < small.size(); ++i) {
    const int32_t x = small[i];
    while (j < blocks && large[j + 7] < x) j += 8;
    if (j == blocks) break;
    const Lanes wanted = {x, x, x, x};
    const bool found =
        AnyLane((LoadLanes(&large[j]) == wanted) | (LoadLanes(&large[j + 4]) == wanted));
    const bool keep = found && x != last;
    out[n] = x;
    n += keep;
    last = x;
  }
  for (size_t k = blocks; i < small.size() && k < large.size(); ++i) {
    const int32_t x = small[i];
    k = GallopTo(large, k, x);
    if (k == large.size()) break;
    const bool keep = large[k] == x && x != last;
    out[n] = x;
    n += keep;
    last = x;
  }
  return n;
}

size_t IntersectTwo(Records small, Records large, int32_t* out) {
  size_t n = 0;
  int64_t last = kBeforeAll;
  if (large.size() / kScanRatio <= small.size()) {
    // Pools of whole books and other ranges are runs of consecutive records.
    std::vector<Run> runs;
    if (RunsOf(small, large.size() / kRunRatio, &runs)) return IntersectByRuns(runs, large, out);
    if (RunsOf(large, small.size() / kRunRatio, &runs)) return IntersectByRuns(runs, small, out);
    if (FlagsPay(small, large)) return IntersectByFlags(small, large, out);
  } else if (large.size() / kGallopRatio <= small.size()) {
    return IntersectByScan(small, large, out);
  } else {
    size_t j = 0;
    for (int32_t x : small) {
      j = GallopTo(large, j, x);
      if (j == large.size()) break;
      bool keep = large[j] == x && x != last;
      out[n] = x;
      n += keep;
      last = keep ? x : last;
    }
    return n;
  }
  size_t i = 0, j = 0;
  while (i < small.size() && j < large.size()) {
    int32_t x = small[i], y = large[j];
    bool keep = x == y && x != last;
    out[n] = x;
    n += keep;
    last = keep ? x : last;
    i += x <= y;
    j += y <= x;
  }
  return n;
}

// The lowest set bit of a word that is not 0; for 0 a harmless 63, so that no branch is needed.
int LowestBit(uint64_t bits) {
  return std::countr_zero(bits | uint64_t{1} << 63);
}

// Appends `first` + the position of every set bit of `bits` to out[n..] in ascending order and
// returns the new n; out needs room for eight records past the last. Most words of a sparse
// bitmap hold no bit or one, so the first two are stored unconditionally and counted
// arithmetically: a branch on them would be mispredicted often. A word with many bits goes a
// byte at a time: the positions of a byte's bits are stored as one vector of eight, of which
// as many count as the byte has bits.
size_t ReadOutWord(uint64_t bits, int32_t first, int32_t* out, size_t n) {
  // unsigned, since a position stored for nothing may lie past the largest int32_t
  const uint32_t base = static_cast<uint32_t>(first);
  const uint64_t counts = bit_positions::ByteCounts(bits);
  if (bit_positions::TotalOf(counts) > 8) {
    for (uint32_t byte = 0; byte < 8; ++byte) {
      bit_positions::StoreBytePositions(static_cast<uint32_t>(bits >> 8 * byte & 0xFF),
                                        base + 8 * byte, out + n);
      n += bit_positions::CountOfByte(counts, byte);
    }
    return n;
  }
  auto record = [base](uint64_t b) { return static_cast<int32_t>(base + LowestBit(b)); };
  uint64_t second = bits & (bits - 1);
  out[n] = record(bits);
  out[n + 1] = record(second);
  n += static_cast<size_t>(bits != 0) + static_cast<size_t>(second != 0);
  for (uint64_t rest = second & (second - 1); rest != 0; rest &= rest - 1) out[n++] = record(rest);
  return n;
}

// The union over windows of the value space, each starting at the smallest record not yet
// taken (so that empty stretches are skipped): `mark(records, base)` marks each pool's records
// in the window, then `readOut(base, highest, out, n)` appends the marked records up to offset
// `highest` in order, clears the marks and returns the new n. No record is compared with
// another, so the cost is a few operations per record plus a few per 64 values of the windows.
template <typename Mark, typename ReadOut>
size_t UnionByWindows(std::span<const Records> pools, int64_t window, int32_t* out, Mark mark,
                      ReadOut readOut) {
  std::vector<size_t> next(pools.size(), 0);
  size_t n = 0;
  while (true) {
    int64_t base = std::numeric_limits<int64_t>::max();
    for (size_t p = 0; p < pools.size(); ++p) {
      if (next[p] < pools[p].size()) base = std::min<int64_t>(base, pools[p][next[p]]);
    }
    if (base == std::numeric_limits<int64_t>::max()) return n;
    int64_t highest = 0;  // the highest offset marked, which bounds the read-out
    for (size_t p = 0; p < pools.size(); ++p) {
      Records pool = pools[p];
      const size_t from = next[p];
      const size_t end = base + window > std::numeric_limits<int32_t>::max()
                             ? pool.size()
                             : GallopTo(pool, from, static_cast<int32_t>(base + window));
      if (end == from) continue;
      mark(pool.subspan(from, end - from), base);
      highest = std::max<int64_t>(highest, pool[end - 1] - base);
      next[p] = end;
    }
    n = readOut(base, highest, out, n);
  }
}

// A bitmap of 32 KB: a bit per value.
constexpr int64_t kBitWindow = int64_t{1} << 18;

size_t UnionByBitmap(std::span<const Records> pools, int32_t* out) {
  std::vector<uint64_t> bitmap(kBitWindow / 64);
  return UnionByWindows(
      pools, kBitWindow, out,
      [&](Records records, int64_t base) {
        for (int32_t x : records) {
          auto offset = static_cast<uint64_t>(x - base);
          bitmap[offset / 64] |= uint64_t{1} << (offset % 64);
        }
      },
      [&](int64_t base, int64_t highest, int32_t* out, size_t n) {
        for (size_t w = 0; w <= static_cast<size_t>(highest / 64); ++w) {
          n = ReadOutWord(std::exchange(bitmap[w], 0), static_cast<int32_t>(base + int64_t(w) * 64),
                          out, n);
        }
        return n;
      });
}

// Flags of 32 KB: a byte per value, for pools dense enough that a bitmap's stores, each of
// which waits for the one before it when both fall into one word, cost more than reading the
// flags out. The flags of 64 values become one word of bits with four vector comparisons.
constexpr int64_t kUnionFlagWindow = int64_t{1} << 15;

uint64_t FlagBits(const uint8_t* flags) {
  const __m128i unset = _mm_setzero_si128();
  uint64_t clear = 0;
  for (int q = 0; q < 4; ++q) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(flags + 16 * q));
    clear |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, unset)))}
             << (16 * q);
  }
  return ~clear;
}

size_t UnionByFlags(std::span<const Records> pools, int32_t* out) {
  std::vector<uint8_t> flags(kUnionFlagWindow);
  return UnionByWindows(
      pools, kUnionFlagWindow, out,
      [&](Records records, int64_t base) {
        for (int32_t x : records) flags[static_cast<size_t>(x - base)] = 1;
      },
      [&](int64_t base, int64_t highest, int32_t* out, size_t n) {
        const size_t words = static_cast<size_t>(highest / 64) + 1;
        for (size_t w = 0; w < words; ++w) {
          n = ReadOutWord(FlagBits(&flags[64 * w]), static_cast<int32_t>(base + int64_t(w) * 64),
                          out, n);
        }
        std::fill_n(flags.begin(), 64 * words, 0);
        return n;
      });
}

// The union by merging pairs level by level, so that each record passes through log2(k)
// branch-free merges; two buffers of the total size take turns as the output of a level.
Pool UnionByMerging(std::span<const Records> pools, size_t total) {
  std::vector<Records> level(pools.begin(), pools.end());
  Pool buffers[2] = {Pool(total), Pool(total)};
  for (int turn = 0;; turn ^= 1) {
    int32_t* out = buffers[turn].data();
    std::vector<Records> next;
    size_t n = 0;
    for (size_t p = 0; p < level.size(); p += 2) {
      size_t start = n;
      int64_t last = kBeforeAll;
      n = p + 1 < level.size() ? UnionOfTwo(level[p], level[p + 1], out, n, last)
                               : AppendDistinct(level[p], out, n, last);
      next.emplace_back(out + start, n - start);
    }
    if (next.size() == 1) {
      buffers[turn].Resize(n);
      return std::move(buffers[turn]);
    }
    level = std::move(next);
  }
}

// The highest record of the pools less the lowest (0 when all are empty).
uint64_t SpanOf(std::span<const Records> pools) {
  int64_t low = std::numeric_limits<int64_t>::max(), high = std::numeric_limits<int64_t>::min();
  for (Records p : pools) {
    if (p.empty()) continue;
    low = std::min<int64_t>(low, p.front());
    high = std::max<int64_t>(high, p.back());
  }
  return high >= low ? static_cast<uint64_t>(high - low) : 0;
}

// The union of pools whose ranges do not overlap (such as the pools of whole books): each
// pool's records in turn, by the order of their ranges. Returns false, writing nothing, when
// two ranges overlap.
bool UnionOfDisjoint(std::span<const Records> pools, size_t total, Pool* out) {
  std::vector<Records> byStart;
  for (Records p : pools) {
    if (!p.empty()) byStart.push_back(p);
  }
  std::sort(byStart.begin(), byStart.end(),
            [](Records a, Records b) { return a.front() < b.front(); });
  for (size_t i = 1; i < byStart.size(); ++i) {
    if (byStart[i - 1].back() >= byStart[i].front()) return false;
  }
  Pool result(total);
  size_t n = 0;
  int64_t last = kBeforeAll;
  for (Records p : byStart) n = AppendDistinct(p, result.data(), n, last);
  result.Resize(n);
  *out = std::move(result);
  return true;
}

}  // namespace

void MakeAscending(Pool& pool) {
  int32_t* begin = pool.data();
  if (!Ascends(pool.records(), /*strict=*/false)) std::sort(begin, begin + pool.size());
}

Pool Distinct(Records pool) {
  Pool out(pool.size());
  int64_t last = kBeforeAll;
  out.Resize(AppendDistinct(pool, out.data(), 0, last));
  return out;
}

Pool Union(std::span<const Records> pools) {
  if (pools.empty()) return Pool(0);
  if (pools.size() == 1) return Distinct(pools[0]);
  size_t total = 0;
  for (Records p : pools) total += p.size();
  if (Pool disjoint; UnionOfDisjoint(pools, total, &disjoint)) return disjoint;
  const uint64_t span = SpanOf(pools);
  if (span / 64 > total * std::bit_width(pools.size() - 1)) return UnionByMerging(pools, total);
  Pool out(total + 8);  // ReadOutWord stores up to eight records past the last
  // a record for every 16 values or more: the flags' read-out is the lesser cost
  out.Resize(span / 16 <= total ? UnionByFlags(pools, out.data())
                                : UnionByBitmap(pools, out.data()));
  return out;
}

Pool Intersection(std::span<const Records> pools) {
  std::vector<Records> bySize(pools.begin(), pools.end());
  std::sort(bySize.begin(), bySize.end(), [](Records a, Records b) { return a.size() < b.size(); });
  if (bySize.size() == 1) return Distinct(bySize[0]);
  Pool result(bySize[0].size());
  result.Resize(IntersectTwo(bySize[0], bySize[1], result.data()));
  Pool scratch(result.size());
  for (size_t p = 2; p < bySize.size() && result.size() > 0; ++p) {
    // intersecting in place would overwrite records still to be read, so alternate buffers
    scratch.Resize(IntersectTwo(result.records(), bySize[p], scratch.data()));
    std::swap(result, scratch);
  }
  return result;
}

Pool Difference(Records a, Records b) {
  Pool result(a.size());
  int32_t* out = result.data();
  size_t n = 0, j = 0;
  int64_t last = kBeforeAll;
  const bool gallop = b.size() / kDifferenceGallopRatio > a.size();
  for (int32_t x : a) {
    if (gallop) {
      j = GallopTo(b, j, x);
    } else {
      while (j < b.size() && b[j] < x) ++j;
    }
    bool keep = (j == b.size() || b[j] != x) && x != last;
    out[n] = x;
    n += keep;
    last = x;
  }
  result.Resize(n);
  return result;
}

}  // namespace joinset
