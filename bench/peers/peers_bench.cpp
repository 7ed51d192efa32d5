// peers_bench: whole full-text searches of our server side by side with Groonga and SQLite
// FTS5 on the very same normalised text of synthetic data sets: the index build of each, then
// a mix of queries (key lengths, frequency bands, AND/OR of up to three words, all books or
// two, page 1 or 50), every answer checked equal across the engines, timed interleaved over
// rounds; the same at smaller data sizes, and on 1, 2, 4, 8 threads. Writes a Markdown report
// and the data of its plot. Exit status 0 when all answers agree, 1 when one differs, 2 for a
// usage error, 3 when the run fails. The timed rounds run on one thread; the data sets are
// made and read on all processors.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/peers/bench_data.h"
#include "bench/peers/book_pools.h"
#include "bench/peers/fts5_peer.h"
#include "bench/peers/groonga_peer.h"
#include "bench/peers/list_page.h"
#include "bench/peers/ours_interim.h"
#include "bench/peers/ours_search.h"
#include "bench/peers/query_mix.h"
#include "bench/peers/report.h"
#include "bench/peers/search_client.h"
#include "bench/peers/threads.h"
#include "bench/support/data_set.h"
#include "bench/support/servers.h"
#include "platform/win32/code_page.h"
#include "platform/win32/file_system.h"
#include "tools/mkdataset/prng.h"
#include "tools/mkdataset/synthetic_vocabulary.h"

namespace peers_bench {
namespace {

using Clock = std::chrono::steady_clock;

class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

constexpr const char* kUsage =
    "usage: peers_bench [--records N] [--sizes N,N,...] [--large] [--threads N,N,...]\n"
    "                   [--passes P] [--thread-engines E,E,...] [--rounds R] [--per-class K]\n"
    "                   [--quick] [--rebuild] [--deploy DIR]\n"
    "                   [--data DIR] [--report FILE]\n"
    "  --records N     synthetic records of the main data set (default 1000000)\n"
    "  --sizes N,...   further data sizes for the scaling table (default none)\n"
    "  --large         also 10^7 records in the scaling table (some 40 GB of disk)\n"
    "  --threads N,... thread counts to run the mix on at the main size (default none)\n"
    "  --passes P      times each thread runs the mix (default 2)\n"
    "  --thread-engines E,...  the engines run on threads: ours, fts5, groonga (default all)\n"
    "  --rounds R      timed rounds over the whole mix (default 7)\n"
    "  --per-class K   queries per class (default 3)\n"
    "  --quick         100000 records and 3 rounds\n"
    "  --rebuild       make the data sets and the peers' indexes anew even when cached\n"
    "  --data DIR      the cache of data sets and indexes (default build/bench-data)\n"
    "  --deploy DIR    where the servers are deployed, and so where our searches write their\n"
    "                  work files (default DIR/deployment of --data; made anew)\n"
    "  --report FILE   where the Markdown report goes (default build/bench/peers.md); the\n"
    "                  plot's data goes beside it (scaling.dat, threads.dat)\n";

struct Options {
  size_t records = 1000000;
  std::vector<size_t> sizes;
  std::vector<int> threads;
  int passes = 2;
  std::vector<std::string> threadEngines = {"ours", "fts5", "groonga"};
  int rounds = 7;
  int perClass = 3;
  bool rebuild = false;
  bool help = false;
  std::string dataDir = std::string(BENCH_BUILD_DIR) + "/bench-data";
  std::string deployDir;  // empty: dataDir/deployment
  std::string reportPath = std::string(BENCH_BUILD_DIR) + "/bench/peers.md";
};

long Number(const std::string& flag, const std::string& text, long low, long high) {
  char* end = nullptr;
  long value = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || value < low || value > high) {
    throw UsageError(flag + " needs a number from " + std::to_string(low) + " to " +
                     std::to_string(high));
  }
  return value;
}

std::vector<long> Numbers(const std::string& flag, const std::string& text, long low, long high) {
  std::vector<long> values;
  size_t at = 0;
  for (;;) {
    size_t comma = text.find(',', at);
    values.push_back(Number(flag, text.substr(at, comma - at), low, high));
    if (comma == std::string::npos) return values;
    at = comma + 1;
  }
}

Options ParseOptions(const std::vector<std::string>& args) {
  Options options;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    auto value = [&]() -> const std::string& {
      if (i + 1 >= args.size()) throw UsageError(arg + " needs a value");
      return args[++i];
    };
    if (arg == "--records") {
      options.records = size_t(Number(arg, value(), 1000, 100000000));
    } else if (arg == "--sizes") {
      for (long n : Numbers(arg, value(), 1000, 100000000)) options.sizes.push_back(size_t(n));
    } else if (arg == "--large") {
      options.sizes.push_back(10000000);
    } else if (arg == "--threads") {
      for (long n : Numbers(arg, value(), 1, 256)) options.threads.push_back(int(n));
    } else if (arg == "--passes") {
      options.passes = int(Number(arg, value(), 1, 1000));
    } else if (arg == "--thread-engines") {
      options.threadEngines.clear();
      const std::string& list = value();
      for (size_t at = 0;;) {
        size_t comma = list.find(',', at);
        std::string name = list.substr(at, comma - at);
        if (name != "ours" && name != "fts5" && name != "groonga") {
          throw UsageError("--thread-engines takes ours, fts5 and groonga, not " + name);
        }
        options.threadEngines.push_back(name);
        if (comma == std::string::npos) break;
        at = comma + 1;
      }
    } else if (arg == "--rounds") {
      options.rounds = int(Number(arg, value(), 1, 1000));
    } else if (arg == "--per-class") {
      options.perClass = int(Number(arg, value(), 1, 20));
    } else if (arg == "--quick") {
      options.records = 100000;
      options.rounds = 3;
    } else if (arg == "--rebuild") {
      options.rebuild = true;
    } else if (arg == "--data") {
      options.dataDir = value();
    } else if (arg == "--deploy") {
      options.deployDir = value();
    } else if (arg == "--report") {
      options.reportPath = value();
    } else if (arg == "--help" || arg == "-h") {
      options.help = true;
    } else {
      throw UsageError("unknown argument " + arg);
    }
  }
  options.sizes.push_back(options.records);
  std::sort(options.sizes.begin(), options.sizes.end());
  options.sizes.erase(std::unique(options.sizes.begin(), options.sizes.end()), options.sizes.end());
  return options;
}

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

template <class Body>
auto Step(const std::string& what, Body&& body) {
  std::printf("%s ...\n", what.c_str());
  auto start = Clock::now();
  auto result = body();
  std::printf("  done in %.1f s\n", MsSince(start) / 1000);
  return result;
}

// The bytes of a file, or of every file below a directory (a walk the platform layer has no
// counterpart of).
uint64_t TreeBytes(const std::string& path) {
  uint64_t bytes = 0;
  if (win32::GetFileLengthHost(path, &bytes)) return bytes;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(path)) {
    if (entry.is_regular_file()) bytes += entry.file_size();
  }
  return bytes;
}

// What a cached data set was made from: the record count and the builder program, so that a
// rebuilt mkdataset (a changed generator or index) makes the cache stale.
std::string CacheKey(size_t records) {
  std::string mkdataset = std::string(BUILD_BIN_DIR) + "/mkdataset";
  win32::FileIdentity identity;
  if (!win32::GetFileIdentityHost(mkdataset, &identity)) throw BenchError("no " + mkdataset);
  return "records " + std::to_string(records) + "\nmkdataset " + std::to_string(identity.size) +
         " " + std::to_string(identity.modifiedNs) + "\n";
}

// Our index "tessara" built from the texts as the builder builds it, checked to be byte for
// byte the data set's; the copy is removed.
double BuildOurs(const bench::RecordTexts& sjis, const DataPaths& paths) {
  const std::string copy = paths.data.root + "/tessara.fti";
  double ms = bench::BuildTessara(sjis, copy);
  bool same = bench::SameBytes(copy, paths.data.tessara);
  win32::DeleteFileHost(copy);
  if (!same) {
    throw BenchError("the texts read are not those the builder indexed into " + paths.data.tessara);
  }
  return ms;
}

std::vector<EngineBuild> DescribeBuilds(const DataPaths& paths, double oursMs, double fts5Ms,
                                        double groongaMs) {
  return {
      {"ours", oursMs, TreeBytes(paths.data.tessara),
       "index \"tessara\": the texts of mode 1 (headword, body) and mode 2 (headword) with their "
       "n-gram postings"},
      {"fts5", fts5Ms, TreeBytes(paths.fts5), "the database: rows and trigram index"},
      {"groonga", groongaMs, TreeBytes(paths.groongaDir),
       "the database directory: columns, lexicon and index"},
  };
}

// Makes (or finds in the cache) the data set of `records` and the three indexes; returns the
// build figures.
std::vector<EngineBuild> PrepareData(size_t records, bool rebuild, const DataPaths& paths) {
  const std::string key = CacheKey(records);
  std::string content;
  if (!rebuild && win32::ReadFileHost(paths.stamp, &content)) {
    double ours = 0, fts5 = 0, groonga = 0;
    if (content.compare(0, key.size(), key) == 0 &&
        std::sscanf(content.c_str() + key.size(), "build ms %lf %lf %lf", &ours, &fts5, &groonga) ==
            3) {
      std::printf(
          "reusing the data set and indexes in %s (build figures from when they were made)\n",
          paths.data.root.c_str());
      return DescribeBuilds(paths, ours, fts5, groonga);
    }
  }
  if (!win32::RemoveTreeHost(paths.data.root) || !win32::CreateDirectoriesHost(paths.data.root)) {
    throw BenchError("cannot make " + paths.data.root + " anew");
  }
  Step("making the data set: mkdataset --synthetic " + std::to_string(records) + " --seed 1 " +
           paths.data.set,
       [&] {
         bench::MakeDataSet(std::string(BUILD_BIN_DIR) + "/mkdataset", paths.data, records);
         return 0;
       });
  bench::RecordTexts sjis = Step("reading and normalising " + paths.data.source,
                                 [&] { return bench::ReadRecordTexts(paths.data.source); });
  double ours = Step("building our index", [&] { return BuildOurs(sjis, paths); });
  bench::RecordTexts utf8 = bench::ToUtf8Texts(sjis);
  sjis = bench::RecordTexts();
  double fts5 = Step("building FTS5", [&] { return Fts5Peer::Build(paths.fts5, utf8); });
  double groonga = Step("building Groonga", [&] {
    return GroongaPeer::Build(paths.groongaDir, utf8, ReadBookRanges(paths.data.bookTable));
  });
  char figures[128];
  std::snprintf(figures, sizeof figures, "build ms %g %g %g\n", ours, fts5, groonga);
  if (!win32::WriteFileHost(paths.stamp, key + figures))
    throw BenchError("cannot write " + paths.stamp);
  return DescribeBuilds(paths, ours, fts5, groonga);
}

std::string Utf8Key(const std::string& sjis) {
  return win32::ToUtf8(win32::FromCp932(sjis));
}

void PrintKeys(const KeyTable& keys) {
  for (const auto& [keyClass, chosen] : keys) {
    std::printf("  %d%s:", keyClass.first, BandLetter(keyClass.second));
    for (const ChosenKey& k : chosen) {
      std::printf(" %s (%ld%s)", Utf8Key(k.word).c_str(), k.hits, k.real ? "" : ", synthetic");
    }
    std::printf("\n");
  }
}

bool SameAnswer(const Answer& a, const Answer& b) {
  return a.hits == b.hits && a.records == b.records;
}

std::string Describe(const Query& query) {
  std::string text;
  for (size_t w = 0; w < query.keys.size(); ++w) {
    if (w > 0) text += " " + query.operators[w - 1] + " ";
    text += Utf8Key(query.keys[w]);
  }
  if (!query.books.empty()) text += ", " + std::to_string(query.books.size()) + " books";
  return text + ", page " + std::to_string(query.page);
}

std::string Answered(const Answer& a) {
  std::string text = std::to_string(a.hits) + " hits, page";
  for (int32_t r : a.records) text += " " + std::to_string(r);
  return text;
}

// Runs every query on every engine that answers it and compares each answer with ours; fills
// the hit counts and marks the classes where an answer differs. Returns the reference answers.
std::vector<std::vector<Answer>> CheckAll(const std::vector<QueryClass>& mix,
                                          const std::vector<SearchClient*>& engines,
                                          std::vector<ClassFigures>* figures, int* mismatches) {
  std::vector<std::vector<Answer>> reference(mix.size());
  for (size_t c = 0; c < mix.size(); ++c) {
    ClassFigures& f = (*figures)[c];
    for (const Query& query : mix[c].queries) {
      Answer ours = engines[0]->Run(query);
      f.hits.push_back(ours.hits);
      for (size_t e = 1; e < engines.size(); ++e) {
        if (!engines[e]->Answers(query)) continue;
        Answer peer = engines[e]->Run(query);
        if (!SameAnswer(ours, peer)) {
          f.mismatch = true;
          ++*mismatches;
          std::printf("  MISMATCH %s [%s]: ours %s; %s %s\n", mix[c].name.c_str(),
                      Describe(query).c_str(), Answered(ours).c_str(), engines[e]->Name().c_str(),
                      Answered(peer).c_str());
        }
      }
      reference[c].push_back(std::move(ours));
    }
  }
  return reference;
}

// `rounds` times the whole mix: the classes in an order shuffled per round, each query on every
// engine in an order turned by one per query, so that drift and caches hit all alike. The book
// pools of a query that selects books are timed alone, with their floor, right after it.
void TimeAll(const std::vector<QueryClass>& mix, const std::vector<SearchClient*>& engines,
             const std::vector<std::vector<Answer>>& reference, int rounds, BookPools& pools,
             SizeFigures* size, int* mismatches) {
  for (int round = 0; round < rounds; ++round) {
    std::vector<size_t> order(mix.size());
    for (size_t c = 0; c < order.size(); ++c) order[c] = c;
    mkdataset::Prng prng(uint64_t(round) + 1);
    for (size_t i = order.size(); i > 1; --i) std::swap(order[i - 1], order[prng.Below(i)]);
    size_t turn = size_t(round);
    for (size_t c : order) {
      ClassFigures& figures = size->classes[c];
      for (size_t q = 0; q < mix[c].queries.size(); ++q, ++turn) {
        const Query& query = mix[c].queries[q];
        for (size_t k = 0; k < engines.size(); ++k) {
          size_t e = (turn + k) % engines.size();
          if (!engines[e]->Answers(query)) continue;
          auto start = Clock::now();
          Answer answer = engines[e]->Run(query);
          figures.engines[e].ms.push_back(MsSince(start));
          if (!SameAnswer(answer, reference[c][q])) {
            figures.mismatch = true;
            ++*mismatches;
          }
        }
        if (!query.books.empty()) {
          bool floorFirst = turn % 2 == 0;
          if (floorFirst) size->bookPools.floorMs.push_back(pools.FloorMs());
          size->bookPools.writeMs.push_back(pools.WriteMs());
          if (!floorFirst) size->bookPools.floorMs.push_back(pools.FloorMs());
        }
      }
    }
    std::printf("  round %d of %d done\n", round + 1, rounds);
  }
}

bool AllRare(const Query& query, const KeyTable& keys) {
  for (const std::string& key : query.keys) {
    bool rare = false;
    for (const auto& [keyClass, chosen] : keys) {
      for (const ChosenKey& k : chosen)
        rare = rare || (k.key == key && keyClass.second == Band::kRare);
    }
    if (!rare) return false;
  }
  return true;
}

std::string Machine() {
  std::ifstream cpuinfo("/proc/cpuinfo");  // procfs: its files say they are empty until read
  std::string line, model = "unknown processor";
  while (std::getline(cpuinfo, line)) {
    if (line.rfind("model name", 0) == 0) {
      model = line.substr(line.find(':') + 2);
      break;
    }
  }
  long pages = ::sysconf(_SC_PHYS_PAGES), pageSize = ::sysconf(_SC_PAGE_SIZE);
  char text[256];
  std::snprintf(text, sizeof text, "%s, %u hardware threads, %.0f GB of memory", model.c_str(),
                std::thread::hardware_concurrency(), double(pages) * double(pageSize) / 1e9);
  return text;
}

// The load average over the last minute (other work on the machine), or "unknown".
std::string LoadAverage() {
  std::ifstream loadavg("/proc/loadavg");  // procfs, as above
  std::string first;
  return loadavg >> first ? first : std::string("unknown");
}

// The engines of one data size, in the order of the report's columns.
struct Engines {
  Engines(const DataPaths& paths, const std::string& deployDir)
      : list(paths.data.listDir),
        books(ReadBookRanges(paths.data.bookTable)),
        lookup(paths.data.indexDir, paths.data.root + "/work"),
        ours(paths.data.set, "1"),
        parts(lookup, paths.data.bookTable, list),
        fts5(paths.fts5, books, list),
        groonga(paths.groongaDir, list),
        pools(paths.data.set, deployDir, "2") {}

  std::vector<SearchClient*> All() { return {&ours, &parts, &fts5, &groonga}; }

  const ListPage list;
  const BookRanges books;
  FullTextLookup lookup;
  OursSearch ours;
  InterimOurs parts;
  Fts5Peer fts5;
  GroongaPeer groonga;
  BookPools pools;
};

const std::vector<Engine> kEngines = {
    {"ours", false}, {"ours (parts)", false}, {"fts5", true}, {"groonga", true}};

// The thread counts on each engine but ours in parts, each count on the engines in turn.
ThreadFigures TimeThreads(const Options& options, const DataPaths& paths, Engines& engines,
                          const std::vector<QueryClass>& mix,
                          const std::vector<std::vector<Answer>>& reference) {
  ThreadFigures figures;
  figures.threads = options.threads;
  figures.passes = options.passes;
  figures.perSecond.resize(kEngines.size());
  figures.queries.resize(kEngines.size());
  std::vector<SearchClient*> clients = engines.All();
  std::vector<size_t> timed;
  for (size_t e = 0; e < kEngines.size(); ++e) {
    const std::vector<std::string>& names = options.threadEngines;
    if (std::find(names.begin(), names.end(), kEngines[e].name) != names.end()) timed.push_back(e);
  }
  std::vector<std::function<std::unique_ptr<SearchClient>(int)>> make(kEngines.size());
  make[0] = [&](int t) {
    return std::make_unique<OursSearch>(paths.data.set, std::to_string(100 + t));
  };
  make[2] = [&](int) {
    return std::make_unique<Fts5Peer>(paths.fts5, engines.books, engines.list);
  };
  make[3] = [&](int) { return std::make_unique<GroongaPeer>(engines.groonga); };
  for (size_t i = 0; i < options.threads.size(); ++i) {
    for (size_t k = 0; k < timed.size(); ++k) {
      size_t e = timed[(i + k) % timed.size()];
      std::vector<const Query*> queries;
      std::vector<const Answer*> answers;
      for (size_t c = 0; c < mix.size(); ++c) {
        for (size_t q = 0; q < mix[c].queries.size(); ++q) {
          if (!clients[e]->Answers(mix[c].queries[q])) continue;
          queries.push_back(&mix[c].queries[q]);
          answers.push_back(&reference[c][q]);
        }
      }
      ThreadRun run = RunOnThreads(options.threads[i], options.passes, make[e], queries, answers);
      figures.perSecond[e].push_back(run.perSecond);
      figures.queries[e] = long(queries.size());
      figures.mismatches += run.mismatches;
    }
    std::printf("  %d threads:", options.threads[i]);
    for (size_t e : timed) {
      std::printf(" %s %.0f", kEngines[e].name.c_str(), figures.perSecond[e].back());
    }
    std::printf(" searches/s\n");
  }
  return figures;
}

struct SizeRun {
  SizeFigures figures;
  ThreadFigures threads;
  std::vector<std::string> notes;
};

// Everything at one data size: the data, the keys, the check, the timed rounds, and at the
// main size the threads.
SizeRun RunSize(const Options& options, size_t records, const std::string& deployDir,
                int* mismatches) {
  std::printf("\n== %zu records ==\n", records);
  const DataPaths paths = PathsIn(options.dataDir + "/peers-" + std::to_string(records));
  SizeRun run;
  SizeFigures& size = run.figures;
  size.records = records;
  size.builds = PrepareData(records, options.rebuild, paths);
  Engines engines(paths, deployDir);
  std::vector<SearchClient*> all = engines.All();

  auto firstStart = Clock::now();
  engines.lookup.Find(mkdataset::SyntheticVocabulary().nouns.front(), "first.adp");
  double firstLookupMs = MsSince(firstStart);
  KeyTable keys = Step("choosing keys by their hit counts", [&] {
    return ChooseKeys(records, options.perClass, [&](const std::string& key) {
      return engines.lookup.Find(key, "count.adp");
    });
  });
  win32::DeleteFileHost(engines.lookup.workDir() + "/first.adp");
  win32::DeleteFileHost(engines.lookup.workDir() + "/count.adp");
  PrintKeys(keys);
  std::vector<std::string> missing;
  std::vector<QueryClass> mix = BuildMix(keys, options.perClass, &missing);

  size.classes.resize(mix.size());
  for (size_t c = 0; c < mix.size(); ++c) {
    ClassFigures& f = size.classes[c];
    f.name = mix[c].name;
    f.rare = AllRare(mix[c].queries.front(), keys);
    f.books = !mix[c].queries.front().books.empty();
    f.engines.resize(all.size());
    for (size_t e = 0; e < all.size(); ++e) {
      f.engines[e].answers = all[e]->Answers(mix[c].queries.front());
    }
  }
  firstStart = Clock::now();
  engines.ours.Run(mix.front().queries.front());
  size.firstSearchMs = MsSince(firstStart);
  int differ = 0;
  auto reference = Step("checking that every engine gives every answer alike",
                        [&] { return CheckAll(mix, all, &size.classes, &differ); });
  Step("timing " + std::to_string(options.rounds) + " rounds", [&] {
    TimeAll(mix, all, reference, options.rounds, engines.pools, &size, &differ);
    return 0;
  });
  size.bookPools.bytes = engines.pools.Bytes();
  if (records == options.records && !options.threads.empty()) {
    run.threads = Step("timing the mix on threads",
                       [&] { return TimeThreads(options, paths, engines, mix, reference); });
    differ += run.threads.mismatches;
  }
  *mismatches += differ;

  char first[320];
  std::snprintf(first, sizeof first,
                "At %zu records our first lookup in its index (opening it; at the first size also "
                "loading the engine) took %.1f ms and our first whole search (the object, the "
                "words, the HTML) %.1f ms; neither is in the figures.",
                records, firstLookupMs, size.firstSearchMs);
  run.notes.push_back(first);
  if (!missing.empty()) {
    std::string line = "Classes without keys at " + std::to_string(records) + " records:";
    for (const std::string& name : missing) line += " " + name + ";";
    run.notes.push_back(line);
  }
  return run;
}

void WriteText(const std::string& path, const std::string& text) {
  const std::string dir = std::filesystem::path(path).parent_path().string();
  if ((!dir.empty() && !win32::CreateDirectoriesHost(dir)) || !win32::WriteFileHost(path, text)) {
    throw BenchError("cannot write " + path);
  }
}

int Run(const Options& options) {
  // One deployment for the run, made anew: the build's libraries of today, in a directory that
  // is also Mirvale's work directory, on the data sets' disk unless told otherwise.
  const std::string deployDir =
      options.deployDir.empty() ? options.dataDir + "/deployment" : options.deployDir;
  bench::DeployServers(BUILD_LIB_DIR, deployDir, deployDir + "-registry");

  const std::string loadBefore = LoadAverage();
  RunFigures run;
  run.title = "Full-text search: ours, SQLite FTS5 and Groonga on the same text";
  run.engines = kEngines;
  int mismatches = 0;
  for (size_t records : options.sizes) {
    SizeRun size = RunSize(options, records, deployDir, &mismatches);
    if (records == options.records) {
      run.main = run.sizes.size();
      run.threads = std::move(size.threads);
    }
    run.sizes.push_back(std::move(size.figures));
    run.notes.insert(run.notes.end(), size.notes.begin(), size.notes.end());
  }

  run.settings = {
      std::to_string(options.records) + " synthetic records (mkdataset --synthetic " +
          std::to_string(options.records) + " --seed 1) in the main tables; " +
          std::to_string(options.rounds) + (options.rounds == 1 ? " round of " : " rounds of ") +
          std::to_string(options.perClass) +
          " queries per class, engines and classes interleaved in every round",
      "machine: " + Machine() + "; load average (1 minute) " + loadBefore +
          " when the run began, " + LoadAverage() +
          " when it ended (other work on the machine takes from every engine alike, and most "
          "from the thread counts)",
      "every engine indexes the records' texts normalised by the builder's own chain; a record "
      "matches when its headword or its body holds the key (never across the two)",
      "ours: one SearchTessaraI of Mirvale.Search per search, as a page calls it: a fresh object "
      "by ProgID, the method bound late by name, the 23 arguments by reference (the words as a "
      "user types them, normalised by the server), the HTML page made; the hit count and the "
      "page's record numbers read from the HTML. The servers deployed from the build into " +
          deployDir + ", their work directory",
      "ours (parts): the same search's steps made by the benchmark, for comparison only: "
      "FindWord of FullText.Engine per key, KxStdAddressX of Joinset for AND/OR and the book "
      "restriction (with the twelve book pools written), the page's record numbers and list "
      "lines read; no object, no normalisation, no HTML",
      "fts5: " + Fts5Peer::Settings(),
      "groonga: " + GroongaPeer::Settings(),
      "every answer (hit count and the page's record numbers) checked equal on every engine "
      "that answers it: " +
          (mismatches == 0 ? std::string("all equal") : std::to_string(mismatches) + " differ"),
  };
  const std::string report = Report(run);
  WriteText(options.reportPath, report);
  const std::string dir = std::filesystem::path(options.reportPath).parent_path().string();
  WriteText((dir.empty() ? "." : dir) + "/scaling.dat", ScalingData(run));
  WriteText((dir.empty() ? "." : dir) + "/threads.dat", ThreadData(run));
  std::printf("\n%s\nreport written to %s\n", report.c_str(), options.reportPath.c_str());
  return mismatches == 0 ? 0 : 1;
}

}  // namespace
}  // namespace peers_bench

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  try {
    peers_bench::Options options =
        peers_bench::ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (options.help) {
      std::fputs(peers_bench::kUsage, stdout);
      return 0;
    }
    return peers_bench::Run(options);
  } catch (const peers_bench::UsageError& error) {
    std::fprintf(stderr, "peers_bench: %s\n%s", error.what(), peers_bench::kUsage);
    return 2;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "peers_bench: %s\n", error.what());
    return 3;
  }
}
