// Per-key timing: the number of runs follows from the warm-up run, so that a key costs about
// the same wall time however fast its lookup is.
#include "bench/engine/key_timing.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>

#include "bench/support/bench_support.h"
#include "platform/win32/code_page.h"

namespace engine_bench {
namespace {

constexpr double kBudgetMs = 500;  // per key and side
constexpr int kMinRuns = 5;
constexpr int kMaxRuns = 51;

template <class Body>
double TimeOnce(Body&& body) {
  auto start = std::chrono::steady_clock::now();
  body();
  auto stop = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::milli>(stop - start).count();
}

// An odd number of runs that fits the budget, from the warm-up run's time.
int RunsFor(double warmUpMs) {
  double fit = kBudgetMs / std::max(warmUpMs, 1e-3);
  int runs = static_cast<int>(std::clamp(fit, double(kMinRuns), double(kMaxRuns)));
  return runs | 1;
}

// The median time of `body` after one warm-up run; *runs receives the number of timed runs.
template <class Body>
double WarmMedianMs(Body&& body, int* runs) {
  *runs = RunsFor(TimeOnce(body));
  return bench::MedianMs(*runs, body);
}

std::string Utf8(const std::string& sjis) {
  return win32::ToUtf8(win32::FromCp932(sjis));
}

void Compare(const ChosenKey& key, const std::vector<int32_t>& ours,
             const std::vector<int64_t>& fts5) {
  std::vector<int64_t> sorted = fts5;
  std::sort(sorted.begin(), sorted.end());
  auto [a, b] = std::mismatch(ours.begin(), ours.end(), sorted.begin(), sorted.end(),
                              [](int32_t x, int64_t y) { return int64_t{x} == y; });
  std::string name = "key " + Utf8(key.sjis);
  if (a != ours.end() || b != sorted.end()) {
    std::string where = a == ours.end()     ? "FTS5 alone finds record " + std::to_string(*b)
                        : b == sorted.end() ? "ours alone finds record " + std::to_string(*a)
                        : *a < *b           ? "ours alone finds record " + std::to_string(*a)
                                            : "FTS5 alone finds record " + std::to_string(*b);
    throw MismatchError(name + ": " + std::to_string(ours.size()) + " records ours, " +
                        std::to_string(sorted.size()) + " FTS5; " + where);
  }
  if (ours.size() != key.hits) {
    throw MismatchError(name + ": " + std::to_string(ours.size()) + " records found, " +
                        std::to_string(key.hits) + " counted when it was chosen");
  }
}

}  // namespace

double ClassTiming::OursMs() const {
  double sum = 0;
  for (const KeyTiming& k : keys) sum += k.oursMs;
  return sum / double(keys.size());
}

double ClassTiming::Fts5Ms() const {
  double sum = 0;
  for (const KeyTiming& k : keys) sum += k.fts5Ms;
  return sum / double(keys.size());
}

double ClassTiming::Hits() const {
  double sum = 0;
  for (const KeyTiming& k : keys) sum += double(k.key.hits);
  return sum / double(keys.size());
}

KeyTiming TimeKey(EngineClient& ours, Fts5Index& fts5, const ChosenKey& key) {
  KeyTiming timing{key};
  long hits = 0;
  timing.oursMs = WarmMedianMs([&] { hits = ours.Find(key.sjis); }, &timing.oursRuns);
  std::vector<int32_t> pool = ours.LastPool();
  if (static_cast<size_t>(hits) != pool.size()) {
    throw MismatchError("key " + Utf8(key.sjis) + ": FindWord counts " + std::to_string(hits) +
                        " hits, its pool holds " + std::to_string(pool.size()));
  }
  std::string utf8 = Utf8(key.sjis);
  timing.fts5Scans = key.sjis.size() / 2 < 3;  // no trigram to look up
  std::vector<int64_t> rowids;
  timing.fts5Ms =
      WarmMedianMs([&] { timing.fts5Scans ? fts5.Scan(utf8, &rowids) : fts5.Match(utf8, &rowids); },
                   &timing.fts5Runs);
  Compare(key, pool, rowids);
  return timing;
}

}  // namespace engine_bench
