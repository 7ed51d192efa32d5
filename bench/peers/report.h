// The figures of one run of the peer benchmark and their report: per class at the main data
// size the hit counts and, per engine, the median and 90th percentile of the search times; the
// ratios of ours to the better peer and to each, with their geometric means over the classes
// each peer answers; the book restriction's own term; the medians of the mix at every data
// size; the searches per second on 1, 2, 4, 8 threads; the index build times and sizes. A
// Markdown text that ends in five lines a script can read, and the data of the plot.
// Plain values; not thread-safe while being filled.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace peers_bench {

struct EngineBuild {
  std::string name;
  double buildMs = 0;
  uint64_t bytes = 0;
  std::string what;  // what the figures cover
};

struct Engine {
  std::string name;
  bool peer = false;  // a peer ours is measured against (not ours in parts)
};

struct EngineTimes {
  bool answers = false;    // the engine answers this class from its index
  std::vector<double> ms;  // every timed search of the class
};

struct ClassFigures {
  std::string name;
  std::vector<int64_t> hits;         // per query
  std::vector<EngineTimes> engines;  // in the order of the engines; ours first
  bool rare = false;                 // every key of the class is rare
  bool books = false;                // the class selects two books
  bool mismatch = false;             // an engine's answer differed from ours
};

// The twelve book pools of a search that selects books, timed alone beside their floor.
struct BookPoolFigures {
  std::vector<double> writeMs, floorMs;
  uint64_t bytes = 0;
};

struct SizeFigures {
  size_t records = 0;
  std::vector<EngineBuild> builds;
  std::vector<ClassFigures> classes;
  BookPoolFigures bookPools;
  double firstSearchMs = 0;  // our first whole search in the process
};

struct ThreadFigures {
  std::vector<int> threads;                    // 1, 2, 4, 8
  std::vector<std::vector<double>> perSecond;  // per engine (the engines' order), per count
  int passes = 0;
  std::vector<long> queries;  // per engine: the queries of the mix it runs on each thread
  int mismatches = 0;
};

struct RunFigures {
  std::string title;
  std::vector<std::string> settings;  // lines on the set-up
  std::vector<Engine> engines;        // ours first
  std::vector<SizeFigures> sizes;     // ascending
  size_t main = 0;                    // the size of the main tables, an index into `sizes`
  ThreadFigures threads;              // empty when not run
  std::vector<std::string> notes;     // lines after the tables
};

// The report as Markdown, ending in the lines "ratio ours/best peer: W", "ratio
// ours/groonga: X", "ratio ours/fts5: Y", "worst class ours/best peer: V", "scaling 8
// threads: Z" ("n/a" where a figure is missing).
std::string Report(const RunFigures& run);

// The data of the plot, for gnuplot: one line per data size ("records" then the median of the
// mix per engine, in ms), and one per thread count ("threads" then each engine's searches per
// second divided by its own on one thread).
std::string ScalingData(const RunFigures& run);
std::string ThreadData(const RunFigures& run);

// The value at `fraction` (0.5 the median, 0.9 the 90th percentile, nearest rank) of `ms`.
double Percentile(std::vector<double> ms, double fraction);

}  // namespace peers_bench
