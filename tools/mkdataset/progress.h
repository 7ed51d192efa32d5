// Progress of a long build on a terminal: one line on stderr, rewritten in place, with the
// current phase, a count and the seconds the phase has taken, at most ten times a second.
// Silent when disabled (stderr is no terminal). Not thread-safe.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace mkdataset {

class Progress {
 public:
  explicit Progress(bool enabled) : enabled_(enabled) {}
  ~Progress() { Clear(); }
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // True when stderr is a terminal.
  static bool StderrIsTerminal();

  // Starts a phase over `total` items (0 when unknown) named by `unit`, and shows it.
  void Phase(std::string_view name, size_t total, std::string_view unit = "records");
  // Shows that `done` items of the phase are done, unless shown very recently.
  void Count(size_t done);
  // The same, when the total is learnt only while counting.
  void Count(size_t done, size_t total) {
    total_ = total;
    Count(done);
  }
  // Removes the line.
  void Clear();

 private:
  void Show(size_t done);

  bool enabled_;
  bool shown_ = false;
  std::string phase_;
  std::string unit_;
  size_t total_ = 0;
  size_t shownDone_ = 0;
  int64_t shownSeconds_ = 0;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point last_;
};

}  // namespace mkdataset
