// KxNotAddress, the export of Kxcom that subtracts one address pool from another (pool files
// as in outside/joinset/pool_file.h). Writes into `output` every record of `a` not in `b`,
// ascending and each once, through a temporary file renamed into place; the output exists
// after every successful call, empty when `b` holds all of `a`. Sorted pools take one pass;
// an unsorted `a` is sorted in the copy read from the file; an unsorted `b` is marked in a
// bitmap over the range of `a` when that bitmap is no larger than `a`, and sorted otherwise.
// Returns the number of records written, or a status after which no output file is there (a file
// left at `output` by an earlier call is removed unless `output` is written as `a` or `b`), so that
// the caller, which measures the output, reports the file as not found:
//   -1  a path is null or empty                                             last error EINVAL
//   -2  `a` or `b` does not exist                                           ENOENT
//   -3  `a` or `b` has a length that is not a multiple of 4                 EINVAL
//   -4  `a` or `b` exists but cannot be read                                the host's error
//   -5  the output cannot be written                                        the host's error
//   -7  anything else, such as memory running out                           ENOMEM or EFAULT
// On success the last error is 0. Thread-safe: calls share nothing.
#include <immintrin.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <new>
#include <string_view>
#include <vector>

#include "bindings/address_pool_format.h"
#include "bindings/kxcom.h"
#include "outside/bit_positions.h"
#include "outside/joinset/pool_algebra.h"
#include "outside/joinset/pool_file.h"
#include "outside/kxcom/kxcom_core.h"
#include "platform/win32/last_error.h"

namespace {

enum Status : int32_t {
  kBadArgument = -1,
  kMissingPool = -2,
  kMalformedPool = address_pool::kMalformedPoolStatus,
  kUnreadablePool = -4,
  kUnwritableOutput = -5,
  kInternalError = -7,
};

// Reads one input, brought into ascending order when `sort` is set.
int32_t ReadInput(std::string_view path, joinset::Pool* pool, bool sort) {
  switch (joinset::ReadPoolFile(path, pool)) {
    case joinset::ReadResult::kRead:
      if (sort) joinset::MakeAscending(*pool);
      return 0;
    case joinset::ReadResult::kMissing:
      return kMissingPool;
    case joinset::ReadResult::kMalformed:
      return kMalformedPool;
    case joinset::ReadResult::kUnreadable:
      break;
  }
  return kUnreadablePool;
}

// Appends the records a[from..] whose bit of `member` (offsets from `low`, 32 to a word) is
// clear to out[n..], each once; returns the new n. The plain loop: each record is stored and
// the output position only advances when it is kept.
size_t KeepUnmarked(joinset::Records a, size_t from, const uint32_t* member, int64_t low,
                    int32_t* out, size_t n) {
  int64_t last = from == 0 ? low - 1 : a[from - 1];
  for (int32_t x : a.subspan(from)) {
    const auto bit = static_cast<uint64_t>(x - low);
    out[n] = x;
    n += (x != last) & !(member[bit / 32] >> (bit % 32) & 1);
    last = x;
  }
  return n;
}

// The same for a[1..] eight records at a time with AVX2: their bits gathered in one
// instruction, the records kept moved together by a permutation from bit_positions' table and
// stored at once. Returns the count appended at out[0..]; *done receives how far into `a` it
// went, the rest being KeepUnmarked's.
__attribute__((target("avx2,popcnt"))) size_t KeepUnmarkedAvx2(joinset::Records a,
                                                               const uint32_t* member, int64_t low,
                                                               int32_t* out, size_t* done) {
  const __m256i base = _mm256_set1_epi32(static_cast<int32_t>(low));
  const __m256i one = _mm256_set1_epi32(1), lowBits = _mm256_set1_epi32(31);
  const int32_t* p = a.data();
  size_t n = 0, k = 1;
  for (; k + 8 <= a.size(); k += 8) {
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + k));
    const __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + k - 1));
    // x - low, below 2^32, wraps into the right unsigned offset
    const __m256i offset = _mm256_sub_epi32(x, base);
    const __m256i words = _mm256_i32gather_epi32(reinterpret_cast<const int*>(member),
                                                 _mm256_srli_epi32(offset, 5), 4);
    const __m256i marked =
        _mm256_and_si256(_mm256_srlv_epi32(words, _mm256_and_si256(offset, lowBits)), one);
    const __m256i drop = _mm256_or_si256(marked, _mm256_cmpeq_epi32(x, before));
    const __m256i keep = _mm256_cmpeq_epi32(_mm256_and_si256(drop, one), _mm256_setzero_si256());
    const auto mask = static_cast<uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(keep)));
    const __m256i lanes = _mm256_load_si256(
        reinterpret_cast<const __m256i*>(bit_positions::kBytePositions.positions[mask]));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + n), _mm256_permutevar8x32_epi32(x, lanes));
    n += static_cast<size_t>(_mm_popcnt_u32(mask));
  }
  *done = k;
  return n;
}

// A - B for an ascending A and a B in any order: B's members within A's range are marked in a
// bitmap, so an unsorted B (the pool of first hits, in display order) needs no sort. Used when
// the bitmap is no larger than A itself; it is a pool's buffer, so that it costs no fresh pages.
bool DifferenceByBitmap(const joinset::Pool& a, const joinset::Pool& b, joinset::Pool* result) {
  if (a.size() == 0) return false;
  const int64_t low = a.records().front(), high = a.records().back();
  const uint64_t span = static_cast<uint64_t>(high - low) + 1;
  if (span / 8 > a.size() * sizeof(int32_t)) return false;
  const size_t words = static_cast<size_t>((span + 31) / 32);
  joinset::Pool bitmap(words);
  // uint32_t may alias the int32_t buffer
  auto* member = reinterpret_cast<uint32_t*>(bitmap.data());
  std::memset(member, 0, words * sizeof(uint32_t));
  for (int32_t x : b.records()) {
    if (x >= low && x <= high) {
      const auto bit = static_cast<uint64_t>(x - low);
      member[bit / 32] |= uint32_t{1} << (bit % 32);
    }
  }
  joinset::Pool out(a.size());
  size_t n = KeepUnmarked(a.records().first(1), 0, member, low, out.data(), 0);
  size_t from = 1;
  if (kxcom::HasAvx2()) n += KeepUnmarkedAvx2(a.records(), member, low, out.data() + n, &from);
  n = KeepUnmarked(a.records(), from, member, low, out.data(), n);
  out.Resize(n);
  *result = std::move(out);
  return true;
}

int32_t Subtract(std::string_view a, std::string_view b, std::string_view output) {
  joinset::Pool poolA, poolB;
  if (int32_t status = ReadInput(a, &poolA, /*sort=*/true); status != 0) return status;
  if (int32_t status = ReadInput(b, &poolB, /*sort=*/false); status != 0) return status;
  joinset::Pool result;
  if (!DifferenceByBitmap(poolA, poolB, &result)) {
    joinset::MakeAscending(poolB);
    result = joinset::Difference(poolA.records(), poolB.records());
  }
  if (result.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
    win32::SetLastError(EFBIG);
    return kUnwritableOutput;
  }
  if (!address_pool::ReplacePoolA(output, result.records())) return kUnwritableOutput;
  win32::SetLastError(0);
  return static_cast<int32_t>(result.size());
}

// True when a failed call is to remove `output`: it names a file, and not one of the inputs.
bool MayRemove(const char* output, const char* a, const char* b) {
  if (output == nullptr || *output == '\0') return false;
  std::string_view out(output);
  return (a == nullptr || out != a) && (b == nullptr || out != b);
}

}  // namespace

KX_EXPORT int32_t KxNotAddress(const char* a, const char* b, const char* output) {
  int32_t result;
  if (a == nullptr || b == nullptr || output == nullptr || !*a || !*b || !*output) {
    win32::SetLastError(EINVAL);
    result = kBadArgument;
  } else {
    try {
      result = Subtract(a, b, output);
    } catch (const std::bad_alloc&) {
      win32::SetLastError(ENOMEM);
      result = kInternalError;
    } catch (...) {
      win32::SetLastError(EFAULT);
      result = kInternalError;
    }
  }
  if (result < 0 && MayRemove(output, a, b)) joinset::RemovePoolFile(output);
  return result;
}
