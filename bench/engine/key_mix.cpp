// Choosing keys: substring frequencies in an even sample of the records estimate every
// candidate's hit count; the exact counts of the best few estimates decide.
#include "bench/engine/key_mix.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <string_view>
#include <unordered_map>

namespace engine_bench {
namespace {

constexpr size_t kSampleRecords = 50'000;
constexpr size_t kExactCandidates = 60;  // counted exactly per class

struct Candidate {
  std::string_view key;
  double estimate = 0;
};

// The distinct substrings of `length` characters (two bytes each) of one record, none
// crossing from one segment into the next.
std::vector<std::string_view> RecordSubstrings(const RecordTexts& sjis, size_t i, int length) {
  std::vector<std::string_view> keys;
  size_t bytes = static_cast<size_t>(length) * 2;
  for (const std::string* segment : {&sjis.headwords[i], &sjis.bodies[i]}) {
    for (size_t at = 0; at + bytes <= segment->size(); at += 2) {
      keys.push_back(std::string_view(*segment).substr(at, bytes));
    }
  }
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  return keys;
}

// Every substring of `length` characters in the sample with its estimated hit count.
std::vector<Candidate> SampleCandidates(const RecordTexts& sjis, int length) {
  size_t stride = std::max<size_t>(1, sjis.size() / kSampleRecords);
  size_t sampled = 0;
  std::unordered_map<std::string_view, size_t> frequency;
  for (size_t i = 0; i < sjis.size(); i += stride, ++sampled) {
    for (std::string_view key : RecordSubstrings(sjis, i, length)) ++frequency[key];
  }
  double scale = static_cast<double>(sjis.size()) / static_cast<double>(sampled);
  std::vector<Candidate> candidates;
  candidates.reserve(frequency.size());
  for (const auto& [key, seen] : frequency) {
    candidates.push_back({key, static_cast<double>(seen) * scale});
  }
  return candidates;
}

double Distance(double hits, size_t target) {
  return std::fabs(std::log((hits + 0.5) / (static_cast<double>(target) + 0.5)));
}

// A fixed order among candidates at the same distance that does not favour low codes.
uint64_t Scatter(std::string_view key) {
  uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : key) hash = (hash ^ c) * 1099511628211ull;
  return hash;
}

template <class T, class Hits>
void SortByDistance(std::vector<T>* items, size_t target, Hits hits) {
  std::sort(items->begin(), items->end(), [&](const T& a, const T& b) {
    double da = Distance(hits(a), target), db = Distance(hits(b), target);
    if (da != db) return da < db;
    return Scatter(a.key) < Scatter(b.key);
  });
}

// True when `key` and one of `keys` have a two-character substring in common: most such keys
// are parts of one phrase (ヲ用イ, 用イル) and would find much the same records.
bool Overlaps(std::string_view key, const std::vector<ChosenKey>& keys) {
  for (const ChosenKey& other : keys) {
    for (size_t a = 0; a + 4 <= key.size(); a += 2) {
      for (size_t b = 0; b + 4 <= other.sjis.size(); b += 2) {
        if (key.substr(a, 4) == std::string_view(other.sjis).substr(b, 4)) return true;
      }
    }
  }
  return false;
}

struct Counted {
  std::string_view key;
  size_t hits = 0;
};

KeyGroup ChooseFor(const KeyClass& keyClass, std::vector<Candidate> candidates, int perClass,
                   const CountHits& count, std::set<std::string_view>* taken) {
  SortByDistance(&candidates, keyClass.target, [](const Candidate& c) { return c.estimate; });
  std::vector<Counted> counted;
  for (const Candidate& c : candidates) {
    if (counted.size() == kExactCandidates) break;
    if (!taken->contains(c.key)) counted.push_back({c.key, count(std::string(c.key))});
  }
  SortByDistance(&counted, keyClass.target, [](const Counted& c) { return double(c.hits); });
  KeyGroup group{keyClass, {}};
  for (size_t k = 0; k < counted.size() && group.keys.size() < size_t(perClass); ++k) {
    if (keyClass.length >= 3 && Overlaps(counted[k].key, group.keys)) continue;
    taken->insert(counted[k].key);
    group.keys.push_back({std::string(counted[k].key), counted[k].hits});
  }
  return group;
}

}  // namespace

std::vector<KeyClass> StandardClasses(size_t records) {
  auto share = [records](double fraction) {
    return std::max<size_t>(1, static_cast<size_t>(std::llround(fraction * double(records))));
  };
  const size_t rare = share(30e-6), middling = share(0.012), common = share(0.25),
               universal = share(0.97);
  return {{"3 chars, rare", 3, rare},     {"3 chars, middling", 3, middling},
          {"3 chars, common", 3, common}, {"3 chars, near-universal", 3, universal},
          {"1 char, rare", 1, rare},      {"1 char, common", 1, common},
          {"2 chars, rare", 2, rare},     {"2 chars, common", 2, common},
          {"4 chars, rare", 4, rare},     {"4 chars, common", 4, common}};
}

std::vector<KeyGroup> ChooseKeys(const RecordTexts& sjis, const std::vector<KeyClass>& classes,
                                 int perClass, const CountHits& count) {
  std::vector<KeyGroup> groups;
  std::set<std::string_view> taken;
  std::unordered_map<int, std::vector<Candidate>> byLength;
  for (const KeyClass& keyClass : classes) {
    auto it = byLength.find(keyClass.length);
    if (it == byLength.end()) {
      it = byLength.emplace(keyClass.length, SampleCandidates(sjis, keyClass.length)).first;
    }
    groups.push_back(ChooseFor(keyClass, it->second, perClass, count, &taken));
  }
  return groups;
}

}  // namespace engine_bench
