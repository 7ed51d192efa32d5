// A small harness for the benchmarks: median timing of repeated runs, the I/O floor (copying
// the same bytes file to file in the same run), a uniform report line, and the texts the
// benchmarks hand to the servers and print. Single-threaded.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace bench {

// A benchmark that cannot go on: a program, a file or a server that fails.
class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The wall time of one call of `body`, in milliseconds.
template <class Body>
double TimeOnce(Body&& body) {
  auto start = std::chrono::steady_clock::now();
  body();
  auto stop = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::milli>(stop - start).count();
}

// The median wall time of `runs` calls of `body`, in milliseconds.
template <class Body>
double MedianMs(int runs, Body&& body) {
  std::vector<double> times;
  times.reserve(static_cast<size_t>(runs));
  for (int i = 0; i < runs; ++i) {
    auto start = std::chrono::steady_clock::now();
    body();
    auto stop = std::chrono::steady_clock::now();
    times.push_back(std::chrono::duration<double, std::milli>(stop - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// The median time of copying `hostPath` (read whole, write whole) to a scratch file beside it.
double CopyFloorMs(const std::string& hostPath, int runs);

// "name  12.345 ms   floor 4.567 ms   ratio 2.70  (goal ≤ 3)"
void Report(const std::string& name, double ms, double floorMs, const std::string& goal);

// A fresh scratch directory, removed at exit of the process.
std::string ScratchDirectory();

void WriteInts(const std::string& hostPath, const std::vector<int32_t>& values);

// The Shift-JIS Windows-style text of a host directory, ending in "\", as the servers and the
// outside components take a directory.
std::string AnsiDirectory(const std::string& hostPath);

// A 32-bit status (an HRESULT, say) as "0x8002000E".
std::string Hex(long value);

}  // namespace bench
