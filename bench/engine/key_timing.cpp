// Interleaved timing: one flat list of (class, key) entries, shuffled per round with a fixed
// seed, so that runs are reproducible and every key follows every other now and then (a rare
// key's pool write after a common key's large one among them).
#include "bench/engine/key_timing.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <string>

#include "bench/support/bench_support.h"
#include "platform/win32/code_page.h"

namespace engine_bench {
namespace {

using bench::TimeOnce;

void Compare(const ChosenKey& key, const std::vector<int32_t>& ours,
             const std::vector<int64_t>& fts5) {
  std::vector<int64_t> sorted = fts5;
  std::sort(sorted.begin(), sorted.end());
  auto [a, b] = std::mismatch(ours.begin(), ours.end(), sorted.begin(), sorted.end(),
                              [](int32_t x, int64_t y) { return int64_t{x} == y; });
  std::string name = "key " + key.word;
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

struct Entry {
  size_t group;
  size_t key;
};

// Runs one key on the three sides in the order `order` gives (a rotation of 0, 1, 2).
void RunKey(Sides sides, KeyTiming* timing, const std::string& utf8, int order, bool fts5,
            bool record) {
  std::vector<int64_t> rowids;
  for (int i = 0; i < 3; ++i) {
    int side = (order + i) % 3;
    if (side == 0) {
      double ms = TimeOnce([&] { sides.ours.Find(timing->key.sjis); });
      if (record) timing->oursMs.push_back(ms);
    } else if (side == 1) {
      double ms = TimeOnce([&] { sides.lookup(timing->key.sjis); });
      if (record) timing->lookupMs.push_back(ms);
    } else if (fts5) {
      double ms = TimeOnce([&] {
        timing->fts5Scans ? sides.fts5.Scan(utf8, &rowids) : sides.fts5.Match(utf8, &rowids);
      });
      if (record) timing->fts5Ms.push_back(ms);
    }
  }
}

double MeanOf(const std::vector<KeyTiming>& keys, double (*pick)(const KeyTiming&)) {
  double sum = 0;
  for (const KeyTiming& k : keys) sum += pick(k);
  return keys.empty() ? NAN : sum / double(keys.size());
}

}  // namespace

double P50(std::vector<double> times) {
  if (times.empty()) return NAN;
  std::sort(times.begin(), times.end());
  return times[(times.size() - 1) / 2];
}

double P90(std::vector<double> times) {
  if (times.empty()) return NAN;
  std::sort(times.begin(), times.end());
  size_t rank = static_cast<size_t>(std::ceil(0.9 * double(times.size())));
  return times[std::max<size_t>(rank, 1) - 1];
}

double ClassTiming::OursP50() const {
  return MeanOf(keys, [](const KeyTiming& k) { return P50(k.oursMs); });
}
double ClassTiming::OursP90() const {
  return MeanOf(keys, [](const KeyTiming& k) { return P90(k.oursMs); });
}
double ClassTiming::LookupP50() const {
  return MeanOf(keys, [](const KeyTiming& k) { return P50(k.lookupMs); });
}
double ClassTiming::Fts5P50() const {
  return MeanOf(keys, [](const KeyTiming& k) { return P50(k.fts5Ms); });
}
double ClassTiming::Fts5P90() const {
  return MeanOf(keys, [](const KeyTiming& k) { return P90(k.fts5Ms); });
}
double ClassTiming::Hits() const {
  return MeanOf(keys, [](const KeyTiming& k) { return double(k.key.hits); });
}

std::vector<ClassTiming> TimeInterleaved(const std::vector<KeyGroup>& groups, Sides sides,
                                         int rounds, int scanRounds) {
  std::vector<ClassTiming> classes;
  std::vector<Entry> entries;
  for (size_t g = 0; g < groups.size(); ++g) {
    ClassTiming timing{groups[g].keyClass, {}};
    for (size_t k = 0; k < groups[g].keys.size(); ++k) {
      KeyTiming key;
      key.key = groups[g].keys[k];
      key.fts5Scans = !groups[g].keyClass.Fts5Indexed();
      timing.keys.push_back(key);
      entries.push_back({g, k});
    }
    classes.push_back(std::move(timing));
  }
  // The warm-up round checks the answers.
  for (const Entry& e : entries) {
    KeyTiming& k = classes[e.group].keys[e.key];
    std::string keyUtf8 = win32::ToUtf8(win32::FromCp932(k.key.sjis));
    long hits = sides.ours.Find(k.key.sjis);
    std::vector<int32_t> pool = sides.ours.LastPool();
    if (static_cast<size_t>(hits) != pool.size() || sides.lookup(k.key.sjis) != pool.size()) {
      throw MismatchError("key " + k.key.word + ": FindWord counts " + std::to_string(hits) +
                          " hits, its pool holds " + std::to_string(pool.size()));
    }
    std::vector<int64_t> rowids;
    k.fts5Scans ? sides.fts5.Scan(keyUtf8, &rowids) : sides.fts5.Match(keyUtf8, &rowids);
    Compare(k.key, pool, rowids);
  }
  std::mt19937 random(20241222);
  for (int round = 0; round < rounds; ++round) {
    std::shuffle(entries.begin(), entries.end(), random);
    for (const Entry& e : entries) {
      KeyTiming& k = classes[e.group].keys[e.key];
      std::string keyUtf8 = win32::ToUtf8(win32::FromCp932(k.key.sjis));
      RunKey(sides, &k, keyUtf8, round % 3, !k.fts5Scans || round < scanRounds, true);
    }
  }
  return classes;
}

}  // namespace engine_bench
