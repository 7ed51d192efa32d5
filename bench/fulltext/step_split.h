// One search's time split into its steps: the steps of SearchTessaraI, SearchTessaraI0,
// SearchTessaraI2 or SearchBTreeI run one by one, in the method's order, on a request opened
// through the probe (in-process, the same work directory and data set as the late-bound calls),
// each step timed on its own. Not thread-safe.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bench/support/late_call.h"

namespace fulltext_bench {

struct StepTime {
  std::string step;
  double ms = 0;  // median over the runs
};

struct StepSplit {
  std::vector<StepTime> steps;
  // The request's work files just before the epilogue deletes them: what its steps wrote.
  size_t workFiles = 0;
  uint64_t workBytes = 0;
};

// The steps of `method` for `query`, each the median of `runs` runs; their sum is next to the
// whole call's median in the report. `workDir` is the deployed server's, Windows-style.
StepSplit SplitIntoSteps(const char16_t* method, const bench::Query& query,
                         const std::u16string& workDir, int runs);

// SubMakeBookAdp alone on a request of its own (the twelve book pools that SubAdrBook1 writes
// when not every book is ticked), next to writing the same bytes with one write per pool.
std::vector<StepTime> BookPoolSteps(const bench::SearchArguments& query,
                                    const std::u16string& workDir, int runs);

}  // namespace fulltext_bench
