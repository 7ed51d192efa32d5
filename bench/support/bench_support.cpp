// The benchmark harness.
#include "bench/support/bench_support.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

namespace bench {

double CopyFloorMs(const std::string& hostPath, int runs) {
  const std::string target = hostPath + ".floor";
  // One read of the whole file into a fresh buffer and one write of it, as the pool
  // operations themselves read and write a pool.
  double ms = MedianMs(runs, [&] {
    int in = ::open(hostPath.c_str(), O_RDONLY);
    struct stat st;
    ::fstat(in, &st);
    std::unique_ptr<char[]> bytes(new char[static_cast<size_t>(st.st_size)]);
    ssize_t got = ::read(in, bytes.get(), static_cast<size_t>(st.st_size));
    ::close(in);
    int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (got > 0 && ::write(out, bytes.get(), static_cast<size_t>(got)) != got) std::abort();
    ::close(out);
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
  // Never destroyed: a static string would be destroyed before the exit handler that was
  // registered while it was being made, which would then find it empty.
  static const std::string* directory = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "engine-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(*directory, ignored);
    });
    return new std::string(pattern);
  }();
  return *directory;
}

void WriteInts(const std::string& hostPath, const std::vector<int32_t>& values) {
  std::ofstream out(hostPath, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(values.data()),
            static_cast<std::streamsize>(values.size() * sizeof(int32_t)));
}

}  // namespace bench
