// Searches on several threads at once, as a site's serving threads run them: each thread has
// its own client (ours: its own session id, and a fresh object per search), runs the same
// fixed list of queries a fixed number of times from its own starting point, and checks every
// answer. Thread-safe in that each client is used by the thread that made it.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "bench/peers/search_client.h"

namespace peers_bench {

struct ThreadRun {
  double perSecond = 0;  // searches per second over all threads
  long searches = 0;
  int mismatches = 0;  // answers that differ from the reference
};

// Makes `threads` clients with `make` (given the thread's number from 0, on the thread that
// will use it), then releases all threads at once; each runs `passes` times over `queries`,
// starting at its own offset, and compares each answer with `reference` (same index). The
// time runs from the release to the end of the last thread. Throws BenchError when a search
// fails on any thread.
ThreadRun RunOnThreads(int threads, int passes,
                       const std::function<std::unique_ptr<SearchClient>(int)>& make,
                       const std::vector<const Query*>& queries,
                       const std::vector<const Answer*>& reference);

}  // namespace peers_bench
