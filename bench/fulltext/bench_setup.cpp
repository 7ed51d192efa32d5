// The cached data set and the deployment, through bench/support and the platform's files.
#include "bench/fulltext/bench_setup.h"

#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <thread>

#include "bench/support/data_set.h"
#include "bench/support/servers.h"
#include "platform/win32/file_system.h"
#include "platform/win32/path.h"

namespace fulltext_bench {

Setup Prepare(const std::string& binDir, const std::string& libDir, const std::string& cacheDir,
              size_t records, bool rebuild, const std::string& workDir) {
  const bench::DataSetPaths paths =
      bench::DataSetIn(cacheDir + "/fulltext-" + std::to_string(records));
  const std::string stamp = paths.root + "/made";
  const std::string key = "mkdataset --synthetic " + std::to_string(records) + " --seed 1\n";
  Setup setup;
  setup.dataSet = paths.set;
  setup.root = win32::WindowsPath(setup.dataSet) + u"\\";
  setup.workDir = workDir.empty() ? paths.root + "/work" : workDir;
  setup.windowsWorkDir = win32::WindowsPath(setup.workDir) + u"\\";

  std::string made;
  if (rebuild || !win32::ReadFileHost(stamp, &made) || made != key) {
    if (!win32::RemoveTreeHost(paths.root) || !win32::CreateDirectoriesHost(paths.root)) {
      throw std::runtime_error("cannot make " + paths.root + " anew");
    }
    std::printf("making the data set: %s", key.c_str());
    std::fflush(stdout);
    bench::MakeDataSet(binDir + "/mkdataset", paths, records);
    if (!win32::WriteFileHost(stamp, key)) throw std::runtime_error("cannot write " + stamp);
  } else {
    std::printf("reusing the data set in %s\n", setup.dataSet.c_str());
  }

  // A fresh deployment every run: the build's libraries of today, no work file of yesterday.
  bench::DeployServers(libDir, setup.workDir, paths.root + "/registry");
  // Object creation reads a registry entry written in the last two seconds afresh every time
  // (its identity cannot yet stand for its content); a deployment's entries are older than
  // that, and so are they here before the first call is timed.
  std::this_thread::sleep_for(std::chrono::milliseconds(2100));
  return setup;
}

}  // namespace fulltext_bench
