// fulltext_bench: whole searches of Mirvale.Search on a synthetic data set of 10^6 records,
// each a late-bound call through the object as a page makes it: SearchTessaraI for a fixed mix
// of one, two and three words with AND and OR, all books or two, page 1 or page 50,
// SearchTessaraI0 over three books, SearchTessaraI2 with two and four field conditions and
// SearchBTreeI by a prefix of one and of three characters. The classes run interleaved, round by
// round; the report gives each class's median and 90th percentile and hit counts, then the slowest
// class of each method split into its steps.
//
//   fulltext_bench [--synthetic N] [--rounds R] [--data DIR] [--rebuild] [--work DIR]
//                  [--split CLASS] [--loop CLASS N]
//
// --work puts the deployment, and so the work files, into DIR (on another file system, say)
// in place of a directory beside the data set; DIR is made anew. --split also splits the class
// named CLASS (as the report names it) into its steps. --loop runs the queries of CLASS N
// times in turn and nothing else, for a profiler, and prints the median and 90th percentile
// of those calls.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/fulltext/bench_setup.h"
#include "bench/fulltext/query_mix.h"
#include "bench/fulltext/step_split.h"
#include "bench/support/late_call.h"
#include "platform/win32/code_page.h"

namespace {

using namespace fulltext_bench;

struct Options {
  size_t records = 1'000'000;
  int rounds = 11;
  std::string data = std::string(BENCH_BUILD_DIR) + "/bench-data";
  bool rebuild = false;
  std::string work;
  std::string split;
  std::string loop;
  long loopCount = 0;
};

Options ParseOptions(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) throw std::runtime_error(arg + " needs a value");
      return argv[++i];
    };
    if (arg == "--synthetic") {
      o.records = std::stoul(value());
    } else if (arg == "--rounds") {
      o.rounds = std::max(1, std::stoi(value()));
    } else if (arg == "--data") {
      o.data = value();
    } else if (arg == "--rebuild") {
      o.rebuild = true;
    } else if (arg == "--work") {
      o.work = value();
    } else if (arg == "--split") {
      o.split = value();
    } else if (arg == "--loop") {
      o.loop = value();
      o.loopCount = std::stol(value());
    } else {
      throw std::runtime_error("unknown option " + arg +
                               " (fulltext_bench [--synthetic N] [--rounds R] [--data DIR] "
                               "[--rebuild] [--work DIR] [--split CLASS] [--loop CLASS N])");
    }
  }
  return o;
}

double Ms(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

double Percentile(std::vector<double> times, double p) {
  std::sort(times.begin(), times.end());
  return times[std::min(times.size() - 1, static_cast<size_t>(p * (times.size() - 1) + 0.5))];
}

struct ClassResult {
  const QueryClass* queryClass;
  std::vector<double> times;  // every call of the class, all rounds
  std::vector<long> hits;     // per query
};

// Runs the queries of the class named `name` `count` times in turn and nothing else, then
// prints the median and 90th percentile of the calls (the clock read around each call only).
int Loop(const std::vector<QueryClass>& mix, const std::string& name, long count) {
  for (const QueryClass& c : mix) {
    if (c.name != name) continue;
    std::vector<double> times;
    times.reserve(static_cast<size_t>(std::max(0L, count)));
    for (long i = 0; i < count; ++i) {
      const bench::Query& q = c.queries[static_cast<size_t>(i) % c.queries.size()];
      auto start = std::chrono::steady_clock::now();
      std::u16string page = bench::CallQuery(c.method, q);
      times.push_back(Ms(std::chrono::steady_clock::now() - start));
      if (bench::HitCountOf(page) < 0) {
        throw std::runtime_error("no result page for " + Describe(q));
      }
    }
    if (!times.empty()) {
      std::printf("%s: %ld calls, median %.4f ms, p90 %.4f ms\n", name.c_str(), count,
                  Percentile(times, 0.5), Percentile(times, 0.9));
    }
    return 0;
  }
  throw std::runtime_error("no class named \"" + name + "\"");
}

}  // namespace

int main(int argc, char** argv) {
  try {
    Options options = ParseOptions(argc, argv);
    Setup setup = Prepare(BENCH_BUILD_DIR "/bin", BENCH_BUILD_DIR "/lib", options.data,
                          options.records, options.rebuild, options.work);
    const std::vector<QueryClass> mix = QueryMix(setup.root);
    if (!options.loop.empty()) return Loop(mix, options.loop, options.loopCount);

    // A first round that is not counted: the indexes are mapped and the pages are faulted in.
    std::vector<ClassResult> results;
    for (const QueryClass& c : mix) {
      ClassResult r{&c, {}, {}};
      for (const bench::Query& q : c.queries) {
        long hits = bench::HitCountOf(bench::CallQuery(c.method, q));
        if (hits < 0) throw std::runtime_error("no result page for " + Describe(q));
        r.hits.push_back(hits);
      }
      results.push_back(std::move(r));
    }
    for (int round = 0; round < options.rounds; ++round) {
      for (ClassResult& r : results) {
        for (const bench::Query& q : r.queryClass->queries) {
          auto start = std::chrono::steady_clock::now();
          bench::CallQuery(r.queryClass->method, q);
          r.times.push_back(Ms(std::chrono::steady_clock::now() - start));
        }
      }
    }

    std::printf(
        "\nWhole calls through IDispatch::Invoke, %zu records, %d rounds, 20 hits a page,"
        " work files in %s\n",
        options.records, options.rounds, setup.workDir.c_str());
    std::printf("%-40s %9s %9s  %s\n", "class", "median ms", "p90 ms", "queries (hits)");
    // The slowest class of each method, in the order the methods come in the mix.
    std::vector<const ClassResult*> slowest;
    for (const ClassResult& r : results) {
      double median = Percentile(r.times, 0.5);
      std::string queries;
      for (size_t i = 0; i < r.queryClass->queries.size(); ++i) {
        queries += (i ? "; " : "") + Describe(r.queryClass->queries[i]) + " (" +
                   std::to_string(r.hits[i]) + ")";
      }
      std::printf("%-40s %9.2f %9.2f  %s\n", r.queryClass->name.c_str(), median,
                  Percentile(r.times, 0.9), queries.c_str());
      auto same = std::find_if(slowest.begin(), slowest.end(), [&](const ClassResult* s) {
        return std::u16string_view(s->queryClass->method) == r.queryClass->method;
      });
      if (same == slowest.end()) {
        slowest.push_back(&r);
      } else if (median > Percentile((*same)->times, 0.5)) {
        *same = &r;
      }
    }

    std::vector<const ClassResult*> split = slowest;
    for (const ClassResult& r : results) {
      if (r.queryClass->name == options.split) split.push_back(&r);
    }
    for (const ClassResult* r : split) {
      // The class's query whose hits are the most: where the class's time goes.
      size_t pick =
          static_cast<size_t>(std::max_element(r->hits.begin(), r->hits.end()) - r->hits.begin());
      const bench::Query& q = r->queryClass->queries[pick];
      std::vector<double> whole;
      for (int i = 0; i < options.rounds; ++i) {
        auto start = std::chrono::steady_clock::now();
        bench::CallQuery(r->queryClass->method, q);
        whole.push_back(Ms(std::chrono::steady_clock::now() - start));
      }
      StepSplit split =
          SplitIntoSteps(r->queryClass->method, q, setup.windowsWorkDir, options.rounds);
      const std::vector<StepTime>& steps = split.steps;
      std::printf(
          "\n%s class of %s: %s, query %s (%ld hits)\n",
          std::find(slowest.begin(), slowest.end(), r) != slowest.end() ? "Slowest" : "Asked-for",
          win32::ToUtf8(r->queryClass->method).c_str(), r->queryClass->name.c_str(),
          Describe(q).c_str(), r->hits[pick]);
      double sum = 0;
      for (const StepTime& s : steps) sum += s.ms;
      for (const StepTime& s : steps) {
        std::printf("  %-52s %8.2f ms %5.1f %%\n", s.step.c_str(), s.ms, 100 * s.ms / sum);
      }
      std::printf("  %-52s %8.2f ms\n", "sum of the step medians", sum);
      std::printf("  %-52s %8.2f ms\n", "whole call (late-bound), median", Percentile(whole, 0.5));
      std::printf("  the request's work files before the epilogue: %zu, %.1f MB\n", split.workFiles,
                  static_cast<double>(split.workBytes) / 1e6);
    }

    // The twelve book pools that every search restricted by book writes, against their floor.
    std::printf("\nThe twelve book pools of a search restricted by book (%d runs)\n",
                4 * options.rounds);
    for (const StepTime& s :
         BookPoolSteps(std::get<bench::SearchArguments>(mix.front().queries.front()),
                       setup.windowsWorkDir, 4 * options.rounds)) {
      std::printf("  %-52s %8.2f ms\n", s.step.c_str(), s.ms);
    }
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "fulltext_bench: %s\n", e.what());
    return 1;
  }
}
