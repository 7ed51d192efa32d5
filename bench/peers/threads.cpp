// std::thread with a latch for the start; the first failure of any thread is rethrown.
#include "bench/peers/threads.h"

#include <atomic>
#include <chrono>
#include <exception>
#include <latch>
#include <mutex>
#include <thread>

namespace peers_bench {

ThreadRun RunOnThreads(int threads, int passes,
                       const std::function<std::unique_ptr<SearchClient>(int)>& make,
                       const std::vector<const Query*>& queries,
                       const std::vector<const Answer*>& reference) {
  std::latch ready(threads), start(1);
  std::atomic<int> mismatches{0};
  std::mutex failureLock;
  std::exception_ptr failure;
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) {
    pool.emplace_back([&, t] {
      std::unique_ptr<SearchClient> client;
      try {
        client = make(t);
      } catch (...) {
        std::lock_guard<std::mutex> lock(failureLock);
        if (!failure) failure = std::current_exception();
      }
      ready.count_down();
      start.wait();
      if (!client) return;
      const size_t n = queries.size(), offset = n * size_t(t) / size_t(threads);
      try {
        for (int pass = 0; pass < passes; ++pass) {
          for (size_t i = 0; i < n; ++i) {
            size_t q = (offset + i) % n;
            Answer answer = client->Run(*queries[q]);
            if (answer.hits != reference[q]->hits || answer.records != reference[q]->records) {
              ++mismatches;
            }
          }
        }
      } catch (...) {
        std::lock_guard<std::mutex> lock(failureLock);
        if (!failure) failure = std::current_exception();
      }
    });
  }
  ready.wait();
  auto begin = std::chrono::steady_clock::now();
  start.count_down();
  for (std::thread& thread : pool) thread.join();
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  if (failure) std::rethrow_exception(failure);
  ThreadRun run;
  run.searches = long(threads) * passes * long(queries.size());
  run.perSecond = seconds > 0 ? double(run.searches) / seconds : 0;
  run.mismatches = mismatches.load();
  return run;
}

}  // namespace peers_bench
