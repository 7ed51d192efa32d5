// Fresh processes of this very program (bench::RunProgram), their figures read from a pipe.
#include "bench/engine/first_use.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>

#include "bench/engine/engine_client.h"
#include "bench/engine/key_timing.h"
#include "bench/support/data_set.h"
#include "platform/win32/mapped_file.h"

namespace engine_bench {
namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

long MinorFaults() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

std::string HexBytes(const std::string& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string hex;
  for (unsigned char c : bytes) {
    hex += digits[c >> 4];
    hex += digits[c & 15];
  }
  return hex;
}

std::string Unhex(const std::string& hex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  }
  return bytes;
}

}  // namespace

int RunFirstUseChild(const std::vector<std::string>& args) {
  if (args.size() != 5) return 2;
  const std::string &registryDir = args[0], &library = args[1], &dataDir = args[2],
                    &workDir = args[3];
  std::string key = Unhex(args[4]);
  double mapMs = 0;
  {
    auto start = Clock::now();
    win32::MappedFile file = win32::MappedFile::OpenHost(dataDir + "/tessara.fti");
    mapMs = MsSince(start);
    if (!file.IsMapped()) return 3;
  }
  EngineClient engine(library, registryDir, dataDir, workDir);
  long faults = MinorFaults();
  auto start = Clock::now();
  engine.Find(key);
  double firstMs = MsSince(start);
  faults = MinorFaults() - faults;
  std::vector<double> warm;
  for (int i = 0; i < 15; ++i) {
    start = Clock::now();
    engine.Find(key);
    warm.push_back(MsSince(start));
  }
  std::printf("%.6f %.6f %.6f %ld\n", mapMs, firstMs, P50(warm), faults);
  return 0;
}

FirstUse MeasureFirstUse(const std::string& registryDir, const bench::DataSetPaths& paths,
                         const std::string& workDir, const ChosenKey& key,
                         const std::string& className, int processes) {
  std::vector<double> map, first, warm, faults;
  for (int i = 0; i < processes; ++i) {
    std::string text = bench::RunProgram({"/proc/self/exe", kFirstUseChild, registryDir,
                                          std::string(BUILD_LIB_DIR) + "/libFullTextEngine.so",
                                          paths.indexDir, workDir, HexBytes(key.sjis)},
                                         true);
    double m = 0, f = 0, w = 0;
    long n = 0;
    if (std::sscanf(text.c_str(), "%lf %lf %lf %ld", &m, &f, &w, &n) != 4) {
      throw EngineError("a first-use child printed \"" + text + "\"");
    }
    map.push_back(m);
    first.push_back(f);
    warm.push_back(w);
    faults.push_back(double(n));
  }
  return {key, className, P50(map), P50(first), P50(warm), P50(faults)};
}

}  // namespace engine_bench
