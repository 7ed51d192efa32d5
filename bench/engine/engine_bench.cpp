// engine_bench: the full-text engine against SQLite FTS5 (trigram tokenizer) over the same
// records of a synthetic data set: the build time and size of both indexes, the lookup times
// of real medical words by class (length and frequency), interleaved across the engines, with
// a check that both sides find exactly the same records, and the first lookup of a fresh
// process. Exit status 0 when every goal is met, 1 when one is missed, 2 for a usage error, 3
// when the run fails. Single-threaded, except that the source is read on all processors.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/engine/bench_options.h"
#include "bench/engine/engine_client.h"
#include "bench/engine/first_use.h"
#include "bench/engine/fts5_index.h"
#include "bench/engine/key_mix.h"
#include "bench/engine/key_timing.h"
#include "bench/engine/report.h"
#include "bench/support/bench_support.h"
#include "bench/support/data_set.h"
#include "outside/fulltext/crc32c.h"
#include "platform/win32/file_system.h"
#include "platform/win32/last_error.h"
#include "platform/win32/mapped_file.h"

namespace engine_bench {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kScanRounds = 2;         // FTS5 reads every row: seconds a run
constexpr int kFirstUseProcesses = 5;  // fresh processes per key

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
  if (!options.keepDir.empty() && HasDataSet(bench::DataSetIn(dir))) {
    std::printf("reusing the data set in %s%s\n", dir.c_str(),
                options.recordsGiven ? " (--records does not apply to it)" : "");
    return;
  }
  Step("building the data set: mkdataset --synthetic " + std::to_string(options.records) +
           " --seed 1 --content-key Bench123 " + bench::DataSetIn(dir).set,
       [&] {
         bench::MakeDataSet(std::string(BUILD_BIN_DIR) + "/mkdataset", bench::DataSetIn(dir),
                            options.records);
         return 0;
       });
}

// Fails unless the two index files hold the same bytes: then the benchmark's texts are
// exactly those the data-set builder indexed.
void CheckSameIndex(const std::string& ours, const std::string& builders) {
  if (!bench::SameBytes(ours, builders)) {
    throw EngineError(ours + " differs from " + builders +
                      ": the texts read are not those the builder indexed");
  }
  std::printf("  the same bytes as the data set's %s\n", builders.c_str());
}

// Throws std::runtime_error naming `what` and the host's last error.
[[noreturn]] void FailOnFile(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(static_cast<int>(win32::GetLastError())));
}

uint64_t FileSize(const std::string& hostPath) {
  uint64_t size = 0;
  if (!win32::GetFileLengthHost(hostPath, &size)) FailOnFile("cannot measure " + hostPath);
  return size;
}

void MakeDirectories(const std::string& hostPath) {
  if (!win32::CreateDirectoriesHost(hostPath)) FailOnFile("cannot create " + hostPath);
}

KeyMix ChooseKeyMix(size_t records, int perClass, const std::string& tessara) {
  HitCounter counter(tessara);
  KeyMix mix = ChooseKeys(records, static_cast<size_t>(perClass), std::cref(counter));
  for (const KeyGroup& g : mix.groups) {
    std::printf("  %-18s", g.keyClass.Name().c_str());
    if (g.keys.empty()) std::printf(" (no real word)");
    for (const ChosenKey& k : g.keys) std::printf(" %s %zu", k.word.c_str(), k.hits);
    std::printf("\n");
  }
  return mix;
}

// The size and checksum of the source, which identify it across rebuilds of the data set.
std::string SourceIdentity(const std::string& source) {
  win32::MappedFile file = win32::MappedFile::OpenHost(source);
  if (!file.IsMapped()) throw EngineError("cannot map " + source);
  return std::to_string(file.size()) + " " +
         std::to_string(fulltext::Crc32c(file.data(), file.size()));
}

// The FTS5 database of a kept directory, when its stamp says it was built from this source; the
// stamp holds the source's identity and the build time measured then.
bool ReusableFts5(const std::string& fts5Path, const std::string& identity, double* buildMs) {
  std::string text;
  if (!win32::ReadFileHost(fts5Path + ".stamp", &text)) return false;
  text = text.substr(0, text.find('\n'));
  size_t space = text.rfind(' ');
  if (space == std::string::npos || text.substr(0, space) != identity) return false;
  *buildMs = std::stod(text.substr(space + 1));
  return win32::FileExistsHost(fts5Path);
}

void StampFts5(const std::string& fts5Path, const std::string& identity, double buildMs) {
  char ms[32];
  std::snprintf(ms, sizeof ms, " %.3f\n", buildMs);
  win32::WriteFileHost(fts5Path + ".stamp", identity + ms);  // without it, the next run rebuilds
}

double BuildFts5(const Options& options, const bench::RecordTexts& sjis,
                 const std::string& fts5Path, const std::string& source) {
  double ms = 0;
  const std::string identity = SourceIdentity(source);
  if (options.reuseFts5 && ReusableFts5(fts5Path, identity, &ms)) {
    std::printf("reusing %s, built from this source in %.1f s\n", fts5Path.c_str(), ms / 1e3);
    return ms;
  }
  win32::DeleteFileHost(fts5Path + ".stamp");
  bench::RecordTexts utf8 =
      Step("converting the texts to UTF-8", [&] { return bench::ToUtf8Texts(sjis); });
  ms = Step("building FTS5 (headword, body; trigram, case-sensitive)",
            [&] { return Fts5Index::Build(fts5Path, utf8); });
  StampFts5(fts5Path, identity, ms);
  return ms;
}

// One key of four or five characters from each band, for the first-use figures.
std::vector<FirstUse> TimeFirstUse(const std::vector<KeyGroup>& groups,
                                   const std::string& registryDir, const bench::DataSetPaths& paths,
                                   const std::string& workDir) {
  std::vector<FirstUse> figures;
  for (Band band : {Band::kRare, Band::kMiddling, Band::kCommon}) {
    for (const KeyGroup& g : groups) {
      if (g.keyClass.band != band || g.keys.empty() || g.keyClass.length < 4 ||
          g.keyClass.length > 5) {
        continue;
      }
      const ChosenKey& key = g.keys[g.keys.size() / 2];
      figures.push_back(
          MeasureFirstUse(registryDir, paths, workDir, key, g.keyClass.Name(), kFirstUseProcesses));
      break;
    }
  }
  return figures;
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
  MakeDirectories(dir);
  std::printf("engine_bench: working in %s (%s)\n", dir.c_str(),
              options.keepDir.empty() ? "removed at exit" : "kept");
  std::printf("FTS5: %s\n", Fts5Index::Settings().c_str());
  const bench::DataSetPaths paths = bench::DataSetIn(dir);
  PrepareDataSet(options, dir);
  bench::RecordTexts sjis = Step("reading " + paths.source + " and normalising its texts",
                                 [&] { return bench::ReadRecordTexts(paths.source); });
  const size_t records = sjis.size();
  std::printf("  %zu records\n", records);

  BuildFigures build;
  const std::string oursPath = dir + "/tessara.fti", fts5Path = dir + "/fts5.db";
  build.oursMs = Step("building our index (mode 1 = headword, body; mode 2 = headword)",
                      [&] { return bench::BuildTessara(sjis, oursPath); });
  build.oursBytes = FileSize(oursPath);
  CheckSameIndex(oursPath, paths.tessara);
  build.fts5Ms = BuildFts5(options, sjis, fts5Path, paths.source);
  build.fts5Bytes = FileSize(fts5Path);
  sjis = bench::RecordTexts();

  KeyMix mix = Step("choosing real words as keys",
                    [&] { return ChooseKeyMix(records, options.perClass, paths.tessara); });
  std::string scratch = bench::ScratchDirectory();
  MakeDirectories(scratch + "/work");
  const std::string registryDir = scratch + "/registry";
  std::vector<ClassTiming> classes;
  {
    EngineClient ours(std::string(BUILD_LIB_DIR) + "/libFullTextEngine.so", registryDir,
                      paths.indexDir, scratch + "/work");
    HitCounter lookup(paths.tessara);
    Fts5Index fts5(fts5Path);
    classes = Step("timing " + std::to_string(options.rounds) + " interleaved rounds", [&] {
      return TimeInterleaved(mix.groups, Sides{ours, lookup, fts5}, options.rounds, kScanRounds);
    });
  }
  std::vector<FirstUse> firstUse = Step("timing the first lookup of fresh processes", [&] {
    return TimeFirstUse(mix.groups, registryDir, paths, scratch + "/work");
  });
  PrintClasses(classes, mix.unused);
  int missed = PrintGoals(classes, build, firstUse);
  PrintResources(start);
  return missed == 0 ? 0 : 1;
}

}  // namespace
}  // namespace engine_bench

int main(int argc, char** argv) {
  auto start = engine_bench::Clock::now();
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  try {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && args[0] == engine_bench::kFirstUseChild) {
      return engine_bench::RunFirstUseChild({args.begin() + 1, args.end()});
    }
    engine_bench::Options options = engine_bench::ParseOptions(args);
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
