// The benchmark harness.
#include "bench/support/bench_support.h"

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace bench {

double CopyFloorMs(const std::string& hostPath, int runs) {
  const std::string target = hostPath + ".floor";
  double ms = MedianMs(runs, [&] {
    std::ifstream in(hostPath, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  });
  std::filesystem::remove(target);
  return ms;
}

void Report(const std::string& name, double ms, double floorMs, const std::string& goal) {
  std::printf("%-40s %10.3f ms   floor %9.3f ms   ratio %6.2f   (goal %s)\n", name.c_str(), ms,
              floorMs, floorMs > 0 ? ms / floorMs : 0.0, goal.c_str());
  std::fflush(stdout);
}

std::string ScratchDirectory() {
  static std::string directory = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "engine-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    std::atexit([] { std::filesystem::remove_all(directory); });
    return pattern;
  }();
  return directory;
}

void WriteInts(const std::string& hostPath, const std::vector<int32_t>& values) {
  std::ofstream out(hostPath, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(values.data()),
            static_cast<std::streamsize>(values.size() * sizeof(int32_t)));
}

}  // namespace bench
