// Running the independent parts of a build on all processors: a range split into chunks, or a
// list of tasks. Workers take work in turn; the calling thread only waits and reports
// progress, so that Progress is used from one thread. The first exception of any worker is
// rethrown in the caller once every worker has stopped (no new work starts after it).
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

namespace mkdataset {

// Called on the calling thread, now and then, with the number of items done.
using DoneCount = std::function<void(size_t done)>;

// Runs body(begin, end) for consecutive chunks of `chunk` items covering [0, count).
void ParallelFor(size_t count, size_t chunk, const std::function<void(size_t, size_t)>& body,
                 const DoneCount& progress = nullptr);

// Runs every task once, in any order and concurrently; progress counts finished tasks.
void RunTasks(const std::vector<std::function<void()>>& tasks, const DoneCount& progress = nullptr);

}  // namespace mkdataset
