// Timing one key on both sides: our FindWord through the COM interface (pool written) and
// FTS5 collecting its rowids, each the median of repeated warm runs; and the check that both
// found exactly the same records. Not thread-safe (the two sides are not).
#pragma once

#include <stdexcept>
#include <vector>

#include "bench/engine/engine_client.h"
#include "bench/engine/fts5_index.h"
#include "bench/engine/key_mix.h"

namespace engine_bench {

class MismatchError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct KeyTiming {
  ChosenKey key;
  double oursMs = 0;
  double fts5Ms = 0;
  int oursRuns = 0;
  int fts5Runs = 0;
  bool fts5Scans = false;  // FTS5 read every row (keys shorter than a trigram)
};

struct ClassTiming {
  KeyClass keyClass;
  std::vector<KeyTiming> keys;

  // Means over the class's keys of their medians and hit counts.
  double OursMs() const;
  double Fts5Ms() const;
  double Hits() const;
  double Ratio() const { return Fts5Ms() / OursMs(); }
};

// Times `key` on both sides after one warm-up run each. Throws MismatchError, naming the
// first differing record, when the two sides or the chosen hit count disagree; EngineError or
// Fts5Error when a side fails.
KeyTiming TimeKey(EngineClient& ours, Fts5Index& fts5, const ChosenKey& key);

}  // namespace engine_bench
