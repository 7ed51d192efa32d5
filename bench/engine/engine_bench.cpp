// engine_bench: the full-text engine against SQLite FTS5 (trigram tokenizer) over the same
// records of a synthetic data set: the build time and size of both indexes, and the lookup
// time per key class, with a check that both sides find exactly the same records. Exit
// status 0 when every goal is met, 1 when one is missed, 2 for a usage error, 3 when the run
// fails. Single-threaded, except that the source is read on all processors.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench/engine/bench_options.h"
#include "bench/engine/data_set.h"
#include "bench/engine/engine_client.h"
#include "bench/engine/fts5_index.h"
#include "bench/engine/key_mix.h"
#include "bench/engine/key_timing.h"
#include "bench/engine/record_texts.h"
#include "bench/engine/report.h"
#include "bench/support/bench_support.h"
#include "platform/win32/mapped_file.h"
#include "platform/win32/path.h"

namespace engine_bench {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kKeysPerClass = 3;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Prints `what`, runs `body` and prints how long it took; returns what `body` returns.
template <class Body>
auto Step(const std::string& what, Body&& body) {
  std::printf("%s ...\n", what.c_str());
  auto start = Clock::now();
  auto result = body();
  double seconds = SecondsSince(start);
  if (seconds < 1) {
    std::printf("  done in %.1f ms\n", seconds * 1e3);
  } else {
    std::printf("  done in %.1f s\n", seconds);
  }
  return result;
}

void PrepareDataSet(const Options& options, const std::string& dir) {
  if (!options.keepDir.empty() && HasDataSet(dir)) {
    std::printf("reusing the data set in %s%s\n", dir.c_str(),
                options.recordsGiven ? " (--records does not apply to it)" : "");
    return;
  }
  Step("building the data set: mkdataset --synthetic " + std::to_string(options.records) +
           " --seed 1 --content-key Bench123 " + PathsIn(dir).set,
       [&] {
         BuildDataSet(std::string(BUILD_BIN_DIR) + "/mkdataset", dir, options.records);
         return 0;
       });
}

// Fails unless the two index files hold the same bytes: then the benchmark's texts are
// exactly those the data-set builder indexed.
void CheckSameIndex(const std::string& ours, const std::string& builders) {
  win32::MappedFile a = win32::MappedFile::Open(win32::WindowsPath(ours));
  win32::MappedFile b = win32::MappedFile::Open(win32::WindowsPath(builders));
  bool same = a.data() != nullptr && b.data() != nullptr && a.size() == b.size() &&
              std::memcmp(a.data(), b.data(), a.size()) == 0;
  if (!same) {
    throw EngineError(ours + " differs from " + builders +
                      ": the texts read are not those the builder indexed");
  }
  std::printf("  the same bytes as the data set's %s\n", builders.c_str());
}

uint64_t FileSize(const std::string& hostPath) {
  return static_cast<uint64_t>(std::filesystem::file_size(hostPath));
}

std::vector<KeyGroup> ChooseKeyMix(const RecordTexts& sjis, const std::string& tessara) {
  HitCounter counter(tessara);
  std::vector<KeyGroup> groups =
      ChooseKeys(sjis, StandardClasses(sjis.size()), kKeysPerClass, std::cref(counter));
  for (const KeyGroup& g : groups) {
    std::printf("  %-24s target %8zu hits:", g.keyClass.name.c_str(), g.keyClass.target);
    for (const ChosenKey& k : g.keys) std::printf(" %zu", k.hits);
    std::printf("\n");
  }
  return groups;
}

std::vector<ClassTiming> TimeAll(const std::vector<KeyGroup>& groups, const DataSetPaths& paths,
                                 const std::string& fts5Path) {
  std::string scratch = bench::ScratchDirectory();
  std::filesystem::create_directories(scratch + "/work");
  EngineClient ours(std::string(BUILD_LIB_DIR) + "/libFullTextEngine.so", scratch + "/registry",
                    paths.indexDir, scratch + "/work");
  Fts5Index fts5(fts5Path);
  if (!groups.empty() && !groups.front().keys.empty()) {
    // Opening maps the index and checks its checksum once; the timed lookups find it open.
    Step("the engine's first lookup, which opens the index",
         [&] { return ours.Find(groups.front().keys.front().sjis); });
  }
  std::vector<ClassTiming> classes;
  for (const KeyGroup& group : groups) {
    std::printf("timing %s\n", group.keyClass.name.c_str());
    ClassTiming timing{group.keyClass, {}};
    for (const ChosenKey& key : group.keys) timing.keys.push_back(TimeKey(ours, fts5, key));
    classes.push_back(std::move(timing));
  }
  return classes;
}

void PrintResources(Clock::time_point start) {
  rusage self{}, children{};
  ::getrusage(RUSAGE_SELF, &self);
  ::getrusage(RUSAGE_CHILDREN, &children);
  std::printf("wall time %.1f s; peak memory %.0f MB (mkdataset %.0f MB)\n", SecondsSince(start),
              double(self.ru_maxrss) / 1024, double(children.ru_maxrss) / 1024);
}

int Run(const Options& options, Clock::time_point start) {
  const std::string dir = options.keepDir.empty() ? bench::ScratchDirectory() : options.keepDir;
  std::filesystem::create_directories(dir);
  std::printf("engine_bench: working in %s (%s)\n", dir.c_str(),
              options.keepDir.empty() ? "removed at exit" : "kept");
  std::printf("FTS5: %s\n", Fts5Index::Settings().c_str());
  const DataSetPaths paths = PathsIn(dir);
  PrepareDataSet(options, dir);
  RecordTexts sjis = Step("reading " + paths.source + " and normalising its texts",
                          [&] { return ReadRecordTexts(paths.source); });
  std::printf("  %zu records\n", sjis.size());

  BuildFigures build;
  const std::string oursPath = dir + "/tessara.fti", fts5Path = dir + "/fts5.db";
  build.oursMs = Step("building our index (mode 1 = headword, body; mode 2 = headword)",
                      [&] { return BuildEngineIndex(sjis, oursPath); });
  build.oursBytes = FileSize(oursPath);
  CheckSameIndex(oursPath, paths.tessara);
  {
    RecordTexts utf8 = Step("converting the texts to UTF-8", [&] { return ToUtf8Texts(sjis); });
    build.fts5Ms = Step("building FTS5 (headword, body; trigram, case-sensitive)",
                        [&] { return Fts5Index::Build(fts5Path, utf8); });
  }
  build.fts5Bytes = FileSize(fts5Path);

  std::vector<KeyGroup> groups =
      Step("choosing keys", [&] { return ChooseKeyMix(sjis, paths.tessara); });
  sjis = RecordTexts();
  std::vector<ClassTiming> classes = TimeAll(groups, paths, fts5Path);
  PrintClasses(classes);
  int missed = PrintGoals(classes, build);
  PrintResources(start);
  return missed == 0 ? 0 : 1;
}

}  // namespace
}  // namespace engine_bench

int main(int argc, char** argv) {
  auto start = engine_bench::Clock::now();
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  try {
    engine_bench::Options options =
        engine_bench::ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (options.help) {
      std::fputs(engine_bench::UsageText(), stdout);
      return 0;
    }
    return engine_bench::Run(options, start);
  } catch (const engine_bench::UsageError& error) {
    std::fprintf(stderr, "engine_bench: %s\n%s", error.what(), engine_bench::UsageText());
    return 2;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "engine_bench: %s\n", error.what());
    return 3;
  }
}
