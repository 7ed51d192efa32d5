// Worker threads over an atomic work counter, with the caller waiting on a condition variable.
#include "tools/mkdataset/parallel.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

namespace mkdataset {
namespace {

// Runs work(i) for i in [0, count) on worker threads; `weight(i)` is what item i adds to
// the done count reported to `progress`.
void RunIndexed(size_t count, const std::function<void(size_t)>& work,
                const std::function<size_t(size_t)>& weight, const DoneCount& progress) {
  std::atomic<size_t> next{0};
  std::atomic<size_t> done{0};
  std::atomic<bool> failed{false};
  std::exception_ptr error;
  std::mutex mutex;
  std::condition_variable changed;
  size_t running = std::min<size_t>(count, std::max(1u, std::thread::hardware_concurrency()));
  auto worker = [&] {
    for (size_t i; !failed && (i = next++) < count;) {
      try {
        work(i);
        done += weight(i);
      } catch (...) {
        std::lock_guard<std::mutex> lock(mutex);
        if (!error) error = std::current_exception();
        failed = true;
      }
      changed.notify_all();
    }
    std::lock_guard<std::mutex> lock(mutex);
    --running;
    changed.notify_all();
  };
  std::vector<std::thread> threads;
  for (size_t t = running; t > 0; --t) threads.emplace_back(worker);
  {
    std::unique_lock<std::mutex> lock(mutex);
    while (running > 0) {
      changed.wait_for(lock, std::chrono::milliseconds(100));
      if (progress) progress(done);
    }
  }
  for (std::thread& thread : threads) thread.join();
  if (error) std::rethrow_exception(error);
}

}  // namespace

void ParallelFor(size_t count, size_t chunk, const std::function<void(size_t, size_t)>& body,
                 const DoneCount& progress) {
  chunk = std::max<size_t>(chunk, 1);
  size_t chunks = (count + chunk - 1) / chunk;
  auto end = [&](size_t c) { return std::min(count, (c + 1) * chunk); };
  RunIndexed(
      chunks, [&](size_t c) { body(c * chunk, end(c)); },
      [&](size_t c) { return end(c) - c * chunk; }, progress);
}

void RunTasks(const std::vector<std::function<void()>>& tasks, const DoneCount& progress) {
  RunIndexed(
      tasks.size(), [&](size_t i) { tasks[i](); }, [](size_t) { return size_t{1}; }, progress);
}

}  // namespace mkdataset
