// The progress line, drawn with a carriage return and an erase-to-end-of-line sequence.
#include "tools/mkdataset/progress.h"

#include <unistd.h>

#include <cstdio>

namespace mkdataset {
namespace {

constexpr auto kInterval = std::chrono::milliseconds(100);

}  // namespace

bool Progress::StderrIsTerminal() {
  return ::isatty(STDERR_FILENO) == 1;
}

void Progress::Phase(std::string_view name, size_t total, std::string_view unit) {
  if (!enabled_) return;
  phase_ = name;
  unit_ = unit;
  total_ = total;
  start_ = std::chrono::steady_clock::now();
  Show(0);
}

void Progress::Count(size_t done) {
  if (!enabled_) return;
  auto now = std::chrono::steady_clock::now();
  if (now - last_ < kInterval) return;
  // Redrawn when the count moves or another second has passed, for a phase that waits long.
  if (done == shownDone_ && now - start_ < std::chrono::seconds(shownSeconds_ + 1)) return;
  Show(done);
}

void Progress::Clear() {
  if (!enabled_ || !shown_) return;
  std::fputs("\r\x1b[K", stderr);
  std::fflush(stderr);
  shown_ = false;
}

void Progress::Show(size_t done) {
  last_ = std::chrono::steady_clock::now();
  shownDone_ = done;
  shownSeconds_ = std::chrono::duration_cast<std::chrono::seconds>(last_ - start_).count();
  std::string count = std::to_string(done);
  if (total_ != 0) count += " of " + std::to_string(total_);
  std::fprintf(stderr, "\rmkdataset: %s: %s %s, %lld s\x1b[K", phase_.c_str(), count.c_str(),
               unit_.c_str(), static_cast<long long>(shownSeconds_));
  std::fflush(stderr);
  shown_ = true;
}

}  // namespace mkdataset
