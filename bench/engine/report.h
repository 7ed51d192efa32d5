// The printed results: a line per key class with a line per key under it, then the goals with
// the figures they are judged on. Writes to stdout; not thread-safe.
#pragma once

#include <cstdint>
#include <vector>

#include "bench/engine/key_timing.h"

namespace engine_bench {

struct BuildFigures {
  double oursMs = 0;
  double fts5Ms = 0;
  uint64_t oursBytes = 0;
  uint64_t fts5Bytes = 0;
};

void PrintClasses(const std::vector<ClassTiming>& classes);

// Prints each goal with its figures and "met" or "MISSED"; returns the number missed.
int PrintGoals(const std::vector<ClassTiming>& classes, const BuildFigures& build);

}  // namespace engine_bench
