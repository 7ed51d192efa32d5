// The Markdown report and the plot's data.
#include "bench/peers/report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace peers_bench {
namespace {

// Turns the figures of a finished benchmark run into a Markdown report and two plain tables for
// plotting. Report writes the sections in order; ClassTable fills a Verdicts on the way, and
// SizeTable and ThreadTable append to one string of losses, which is printed after them. Engine 0
// is taken to be ours throughout, and the per-engine vectors run parallel to run.engines. A figure
// that does not exist travels as NaN from Percentile, GeometricMean or ThreadRatio through the
// arithmetic and is printed as "n/a" in the report's tables.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Has to match, letter for letter, the part of a class name that tells the two-book classes apart,
// since BookTable finds them and their all-books twins by this text.
constexpr const char* kTwoBooks = ", books 2+5";

// The format must hold exactly one conversion for a double. Text beyond 63 characters is cut off
// by snprintf, not written past the buffer.
std::string Format(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// Milliseconds with three significant digits or so.
std::string Ms(double ms) {
  // NaN has to be caught first: it fails every comparison below and would reach the last format. A
  // negative value, which BookTable can pass as a difference, also ends there and gets three
  // decimals.
  if (std::isnan(ms)) return "n/a";
  if (ms >= 100) return Format("%.0f", ms);
  if (ms >= 10) return Format("%.1f", ms);
  if (ms >= 1) return Format("%.2f", ms);
  return Format("%.3f", ms);
}

std::string Count(double n) {
  if (std::isnan(n)) return "n/a";
  // 9999 is printed in full, 25400 as "25k" and a million as "1000k".
  if (n >= 10000) return Format("%.0fk", n / 1000);
  return Format("%.0f", n);
}

std::string Bytes(uint64_t bytes) {
  return Format("%.1f MB", double(bytes) / 1e6);
}

std::string Seconds(double ms) {
  return Format("%.1f s", ms / 1000);
}

std::string Ratio(double ratio) {
  return std::isnan(ratio) ? "n/a" : Format("%.2f", ratio);
}

std::string Times(double ratio) {
  return std::isnan(ratio) ? "n/a" : Format("x%.2f", ratio);
}

double Median(const EngineTimes& t) {
  return Percentile(t.ms, 0.5);
}

double Median(const std::vector<double>& values) {
  return Percentile(values, 0.5);
}

// The geometric mean of the ratios, or NaN when there are none.
struct GeometricMean {
  // Summing logarithms makes a ratio and its inverse cancel: 0.5 and 2 give 1, where the plain
  // mean would give 1.25. Ratios must be positive.
  double logSum = 0;
  int count = 0;
  void Add(double ratio) {
    logSum += std::log(ratio);
    ++count;
  }
  double Value() const { return count == 0 ? kNaN : std::exp(logSum / count); }
};

// An unknown name gives the number of engines, one past the last index. Callers pass that on, and
// the bounds checks in MixMedian and Report turn it into NaN.
size_t EngineIndex(const RunFigures& run, const std::string& name) {
  for (size_t e = 0; e < run.engines.size(); ++e) {
    if (run.engines[e].name == name) return e;
  }
  return run.engines.size();
}

// True when every peer answers the class (and no answer differed): the classes of the mix
// that the engines are compared on across data sizes.
bool AllAnswer(const RunFigures& run, const ClassFigures& c) {
  if (c.mismatch) return false;
  // Our own engines are asked too, so a class counts only when every column has a time for it.
  for (size_t e = 0; e < run.engines.size(); ++e) {
    if (!c.engines[e].answers) return false;
  }
  return true;
}

// The median over the classes that `keep` admits of each class's median for engine `e`.
template <class Keep>
double MixMedian(const SizeFigures& size, size_t e, Keep&& keep) {
  // Each class weighs the same, however many queries it holds. If no class is left, or `e` is out
  // of range, the list stays empty and the result is NaN.
  std::vector<double> medians;
  for (const ClassFigures& c : size.classes) {
    if (keep(c) && e < c.engines.size() && c.engines[e].answers) {
      medians.push_back(Median(c.engines[e]));
    }
  }
  return Median(medians);
}

// Uses the same classes as MixOf, so that SizeTable can set the growth in hits against the growth
// in time.
double MixHits(const RunFigures& run, const SizeFigures& size) {
  std::vector<double> hits;
  for (const ClassFigures& c : size.classes) {
    if (!AllAnswer(run, c)) continue;
    std::vector<double> perQuery(c.hits.begin(), c.hits.end());
    hits.push_back(Median(perQuery));
  }
  return Median(hits);
}

double MixOf(const RunFigures& run, const SizeFigures& size, size_t e) {
  return MixMedian(size, e, [&](const ClassFigures& c) { return AllAnswer(run, c); });
}

// What ClassTable gathers for the end of the report. perPeer is indexed like run.engines, so the
// entries of engines that are not peers stay empty; worst is NaN until a class has been compared.
struct Verdicts {
  GeometricMean best;
  std::vector<GeometricMean> perPeer;
  double worst = kNaN;
  std::string worstClass, losses;
};

// The columns must keep the order in which ClassTable writes its cells: class, hits, one per
// engine, the best ratio, then one per peer.
std::string Header(const RunFigures& run) {
  std::string out = "| class | hits |";
  for (const Engine& engine : run.engines) out += " " + engine.name + " |";
  out += " ours/best peer |";
  for (const Engine& engine : run.engines) {
    if (engine.peer) out += " ours/" + engine.name + " |";
  }
  out += "\n|---|---|";
  for (size_t e = 0; e < run.engines.size(); ++e) out += "---:|";
  out += "---:|";
  for (const Engine& engine : run.engines) {
    if (engine.peer) out += "---:|";
  }
  return out + "\n";
}

// Writes one row per class and collects the verdicts along the way. With ours at 12 ms and peers
// at 10 and 20, the ratios are 1.20 and 0.60, the best peer is the one at 10, and the class is
// listed as a loss of 1.20x.
std::string ClassTable(const RunFigures& run, const SizeFigures& size, Verdicts* v) {
  std::string out = Header(run);
  v->perPeer.assign(run.engines.size(), GeometricMean());
  for (const ClassFigures& c : size.classes) {
    out += "| " + c.name + (c.mismatch ? " **MISMATCH**" : "") + " |";
    std::string hits;
    for (int64_t h : c.hits) hits += (hits.empty() ? "" : " ") + Count(double(h));
    out += " " + hits + " |";
    for (const EngineTimes& t : c.engines) {
      out += t.answers ? " " + Ms(Median(t)) + " / " + Ms(Percentile(t.ms, 0.9)) + " |"
                       : std::string(" scan only |");
    }
    const double oursMs = Median(c.engines[0]);
    double bestMs = std::numeric_limits<double>::infinity();
    std::string bestName;
    std::vector<double> ratios(run.engines.size(), kNaN);
    for (size_t e = 1; e < run.engines.size(); ++e) {
      // A skipped engine keeps its NaN ratio, so its cell shows "n/a" and its mean is not touched.
      if (!run.engines[e].peer || !c.engines[e].answers) continue;
      double peerMs = Median(c.engines[e]);
      ratios[e] = oursMs / peerMs;
      // A class whose answers differed still gets its row and ratios, but does not enter the means
      // or the worst class, as times for different answers do not compare.
      if (!c.mismatch) v->perPeer[e].Add(ratios[e]);
      if (peerMs < bestMs) {
        bestMs = peerMs;
        bestName = run.engines[e].name;
      }
    }
    const double toBest = oursMs / bestMs;
    if (!c.mismatch) {
      v->best.Add(toBest);
      // The isnan test lets the first class in: no ratio compares greater than NaN, so without it
      // worst would never be set.
      if (std::isnan(v->worst) || toBest > v->worst) {
        v->worst = toBest;
        v->worstClass = c.name;
      }
    }
    if (toBest > 1) {
      v->losses += "- " + c.name + ": ours " + Ms(oursMs) + " ms, " + bestName + " " + Ms(bestMs) +
                   " ms (" + Format("%.2f", toBest) + "x)\n";
    }
    out += " " + Ratio(toBest) + " |";
    for (size_t e = 0; e < run.engines.size(); ++e) {
      if (run.engines[e].peer) out += " " + Ratio(ratios[e]) + " |";
    }
    out += "\n";
  }
  return out;
}

std::string BookTable(const RunFigures& run, const SizeFigures& size) {
  std::string out =
      "\n## The book restriction\n\nA search that selects books (here 2 and 5) costs our "
      "server the twelve book pools SubMakeBookAdp writes (all record numbers of the data set, "
      "one file per book, on every such search), their union and an intersection; the peers "
      "restrict by record ranges inside their index. The same keys with all books and with "
      "two, medians in ms:\n\n| class |";
  for (const Engine& engine : run.engines) {
    out += " " + engine.name + ": all | two books |";
  }
  out += " ours: two books - all |\n|---|";
  for (size_t e = 0; e < run.engines.size(); ++e) out += "---:|---:|";
  out += "---:|\n";
  for (const ClassFigures& books : size.classes) {
    size_t at = books.name.find(kTwoBooks);
    if (at == std::string::npos) continue;
    // Cutting the book part out of the name gives the twin's name and keeps what follows: "1 word
    // 7c, books 2+5, page 50" becomes "1 word 7c, page 50".
    std::string base =
        books.name.substr(0, at) + books.name.substr(at + std::string(kTwoBooks).size());
    auto all = std::find_if(size.classes.begin(), size.classes.end(),
                            [&](const ClassFigures& c) { return c.name == base; });
    // A two-book class without an all-books twin of the same page has nothing to be set against
    // and gets no row.
    if (all == size.classes.end()) continue;
    out += "| " + base + " |";
    for (size_t e = 0; e < run.engines.size(); ++e) {
      out += " " + (all->engines[e].answers ? Ms(Median(all->engines[e])) : "n/a") + " | " +
             (books.engines[e].answers ? Ms(Median(books.engines[e])) : "n/a") + " |";
    }
    // The cost of the restriction is a difference of two medians, not the median of paired
    // differences, and can come out negative.
    out += " " + Ms(Median(books.engines[0]) - Median(all->engines[0])) + " |\n";
  }
  const BookPoolFigures& pools = size.bookPools;
  double write = Median(pools.writeMs), floor = Median(pools.floorMs);
  out += "\nThe book pools alone (SubMakeBookAdp through the search probe, " + Bytes(pools.bytes) +
         " in twelve files): " + Ms(write) + " ms (p90 " + Ms(Percentile(pools.writeMs, 0.9)) +
         "); the floor, the same bytes written into twelve fresh files of the work directory "
         "with one write each, timed interleaved with it: " +
         Ms(floor) + " ms (p90 " + Ms(Percentile(pools.floorMs, 0.9)) + "); ratio to the floor " +
         Ratio(write / floor) + ".\n";
  return out;
}

std::string SizeTable(const RunFigures& run, std::string* losses) {
  // Engines are looked up by name, so a run without one of them still gets the full table, with
  // "n/a" in that column.
  const size_t ours = 0, parts = EngineIndex(run, "ours (parts)"), fts5 = EngineIndex(run, "fts5"),
               groonga = EngineIndex(run, "groonga");
  auto rare = [](const ClassFigures& c) { return c.rare && !c.books && !c.mismatch; };
  auto books = [](const ClassFigures& c) { return c.books && !c.mismatch; };
  // Wider than the mix: it also admits classes that some engine cannot answer from its index, so
  // its medians do not compare with the peers' columns.
  auto every = [](const ClassFigures& c) { return !c.mismatch; };
  std::string out =
      "\n## Data size\n\nMedians in ms over the classes of the mix (each class's median): "
      "\"the mix\" is the classes every engine answers from its index; the bands of middling "
      "and common keys scale with the data set, rare keys have fewer than 100 hits at every "
      "size. The cost should grow with the hits and the page, not with the data set, except "
      "for the book pools.\n\n| records | hits (mix) | ours | ours (parts) | fts5 | groonga | "
      "ours: every class | ours: rare keys | ours: two books | book pools alone | their floor "
      "| first search |\n|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n";
  // Keeps the medians that the growth table divides later. The rows are filled by position, so a
  // new field has to be added at the same place in the initialiser.
  struct Row {
    double records, hits, ours, fts5, groonga, rare, pools;
  };
  std::vector<Row> rows;
  for (const SizeFigures& size : run.sizes) {
    Row row{double(size.records),          MixHits(run, size),        MixOf(run, size, ours),
            MixOf(run, size, fts5),        MixOf(run, size, groonga), MixMedian(size, ours, rare),
            Median(size.bookPools.writeMs)};
    rows.push_back(row);
    out += "| " + Count(row.records) + " | " + Count(row.hits) + " | " + Ms(row.ours) + " | " +
           Ms(MixOf(run, size, parts)) + " | " + Ms(row.fts5) + " | " + Ms(row.groonga) + " | " +
           Ms(MixMedian(size, ours, every)) + " | " + Ms(row.rare) + " | " +
           Ms(MixMedian(size, ours, books)) + " | " + Ms(row.pools) + " | " +
           Ms(Median(size.bookPools.floorMs)) + " | " + Ms(size.firstSearchMs) + " |\n";
  }
  // Growth needs two sizes; with one, the section ends here and adds no losses.
  if (rows.size() < 2) return out;
  out +=
      "\nGrowth from one size to the next (the later median over the earlier):\n\n| sizes | "
      "records | hits (mix) | ours | fts5 | groonga | ours: rare keys | book pools |\n"
      "|---|---:|---:|---:|---:|---:|---:|---:|\n";
  // Compares neighbours in the order of run.sizes, so the sizes have to be listed from small to
  // large for the factors to read as growth.
  for (size_t i = 1; i < rows.size(); ++i) {
    const Row &a = rows[i - 1], &b = rows[i];
    out += "| " + Count(a.records) + " to " + Count(b.records) + " | " +
           Times(b.records / a.records) + " | " + Times(b.hits / a.hits) + " | " +
           Times(b.ours / a.ours) + " | " + Times(b.fts5 / a.fts5) + " | " +
           Times(b.groonga / a.groonga) + " | " + Times(b.rare / a.rare) + " | " +
           Times(b.pools / a.pools) + " |\n";
    // A rare key finds next to nothing at every size: its cost should stay put.
    if (b.rare / a.rare > 1.5) {
      *losses += "- Data size: ours on rare keys grows " + Times(b.rare / a.rare) + " from " +
                 Count(a.records) + " to " + Count(b.records) +
                 " records (hits alike): a cost that grows with the data set\n";
    }
    // Time may grow a fifth faster than the hits. If the hits grow x10, the limit is x12: going
    // from 3 to 39 ms is x13 and is listed. A NaN on either side makes the test false, so absent
    // figures add no loss.
    if (b.ours / a.ours > 1.2 * (b.hits / a.hits)) {
      *losses += "- Data size: ours on the mix grows " + Times(b.ours / a.ours) + " from " +
                 Count(a.records) + " to " + Count(b.records) + " records, its hits " +
                 Times(b.hits / a.hits) + "\n";
    }
  }
  return out;
}

// The rate at thread count i over the rate at the first one. The first entry of t.threads must
// therefore be 1 for the "x one thread" column to hold. An engine with no rates, or a first rate
// of zero, gives NaN.
double ThreadRatio(const ThreadFigures& t, size_t e, size_t i) {
  if (e >= t.perSecond.size() || t.perSecond[e].empty() || t.perSecond[e][0] <= 0) return kNaN;
  return t.perSecond[e][i] / t.perSecond[e][0];
}

// Looks for the count 8 itself, not for the largest one; a run that did not measure it gives NaN
// and prints "n/a".
double OursAtEight(const RunFigures& run) {
  const ThreadFigures& t = run.threads;
  for (size_t i = 0; i < t.threads.size(); ++i) {
    if (t.threads[i] == 8) return ThreadRatio(t, 0, i);
  }
  return kNaN;
}

std::string ThreadTable(const RunFigures& run, std::string* losses) {
  const ThreadFigures& t = run.threads;
  if (t.threads.empty()) return "";
  std::string out =
      "\n## Threads\n\nSearches per second of " + std::to_string(t.threads.size()) +
      " thread counts at " + Count(double(run.sizes[run.main].records)) +
      " records: every thread has its own client (ours: its own session id, a fresh object "
      "per search, all writing their work files into the one work directory) and runs the "
      "queries of the mix that its engine answers " +
      std::to_string(t.passes) + " times, from its own starting point; every answer is checked (" +
      (t.mismatches == 0 ? std::string("all equal") : std::to_string(t.mismatches) + " differ") +
      "). Goal for ours: at least 0.8 x linear up to the core count.\n\n| threads |";
  // Fixes which engines have columns, so that the heading, the rule below it and every row agree
  // even when some engine was not measured.
  std::vector<size_t> shown;
  for (size_t e = 0; e < run.engines.size() && e < t.perSecond.size(); ++e) {
    if (t.perSecond[e].empty()) continue;
    shown.push_back(e);
    out += " " + run.engines[e].name + ": searches/s | x one thread |";
  }
  out += " goal for ours |\n|---:|";
  for (size_t i = 0; i < shown.size(); ++i) out += "---:|---:|";
  out += "---:|\n";
  for (size_t i = 0; i < t.threads.size(); ++i) {
    out += "| " + std::to_string(t.threads[i]) + " |";
    for (size_t e : shown) {
      out += " " + Format("%.0f", t.perSecond[e][i]) + " | " + Ratio(ThreadRatio(t, e, i)) + " |";
    }
    // Eight threads have to reach 6.4 times the one-thread rate; 5.9 is listed as a loss.
    double goal = 0.8 * t.threads[i];
    out += " " + Format("%.1f", goal) + " |\n";
    double ours = ThreadRatio(t, 0, i);
    if (!std::isnan(ours) && ours < goal) {
      *losses += "- Threads: ours on " + std::to_string(t.threads[i]) + " threads reaches " +
                 Ratio(ours) + " x its one-thread rate (goal " + Format("%.1f", goal) + ")\n";
    }
  }
  return out;
}

}  // namespace

// Takes the nearest rank and does not interpolate, so the result is a measured value: of 4 times
// the median is the 2nd smallest, and of 10 the 0.9 point is the 9th. The vector is taken by value
// because it gets sorted. The clamp keeps rank 0, as from a fraction of 0, inside the range.
double Percentile(std::vector<double> ms, double fraction) {
  if (ms.empty()) return kNaN;
  std::sort(ms.begin(), ms.end());
  size_t rank = static_cast<size_t>(std::ceil(fraction * double(ms.size())));
  return ms[std::clamp<size_t>(rank, 1, ms.size()) - 1];
}

std::string Report(const RunFigures& run) {
  // run.main must be a valid index into run.sizes; ThreadTable relies on it as well.
  const SizeFigures& main = run.sizes[run.main];
  std::string out = "# " + run.title + "\n\n";
  for (const std::string& line : run.settings) out += "- " + line + "\n";

  out += "\n## Index build\n\n" + Count(double(main.records)) +
         " records.\n\n| engine | build | size | what |\n|---|---:|---:|---|\n";
  for (const EngineBuild& b : main.builds) {
    out += "| " + b.name + " | " + Seconds(b.buildMs) + " | " + Bytes(b.bytes) + " | " + b.what +
           " |\n";
  }

  out += "\n## Searches\n\n" + Count(double(main.records)) +
         " records. Milliseconds per search, p50 / p90: ours the whole SearchTessaraI call with "
         "its HTML page, ours (parts) its steps without the object, the words' normalisation "
         "and the HTML, the peers their query and fetching the page's list lines. Classes: the "
         "number of words, then each key's length in characters and its band (c common: more "
         "than 10^5 hits at 10^6 records; m middling: 10^3 to 2*10^4; r rare: fewer than 100). "
         "\"scan only\": FTS5 has no trigram for a key of fewer than three characters; such "
         "classes are left out of its ratios.\n\n";
  Verdicts v;
  out += ClassTable(run, main, &v);
  std::string buildLosses;
  for (const EngineBuild& peer : main.builds) {
    // The first build is taken to be ours and is recognised by its address, so the order of
    // main.builds matters, not the names.
    const EngineBuild& ours = main.builds.front();
    if (&peer == &ours) continue;
    if (ours.buildMs > peer.buildMs) {
      buildLosses += "- Index build: ours " + Seconds(ours.buildMs) + ", " + peer.name + " " +
                     Seconds(peer.buildMs) + "\n";
    }
    if (ours.bytes > peer.bytes) {
      buildLosses += "- Index size: ours " + Bytes(ours.bytes) + ", " + peer.name + " " +
                     Bytes(peer.bytes) + "\n";
    }
  }
  out += BookTable(run, main);
  // The order of the list: classes first, then the build, then what the next two calls append.
  // Both must run before the losses are printed, or the "Nowhere" sentence could appear wrongly.
  std::string losses = v.losses + buildLosses;
  out += SizeTable(run, &losses);
  out += ThreadTable(run, &losses);

  out += "\n## Where we lose\n\n";
  if (!v.worstClass.empty()) {
    out += "The worst class against the better peer: " + v.worstClass + " (" + Ratio(v.worst) +
           ").\n\n";
  }
  out += losses.empty() ? "Nowhere: ours is faster than the better peer in every class.\n" : losses;
  for (const std::string& note : run.notes) out += "\n" + note + "\n";

  out += "\nratio ours/best peer: " + Ratio(v.best.Value()) + "\n";
  for (const char* peer : {"groonga", "fts5"}) {
    size_t e = EngineIndex(run, peer);
    // A peer that did not take part has an index past the end, and one that answered no class has
    // an empty mean; both print "n/a".
    out += std::string("ratio ours/") + peer + ": " +
           Ratio(e < v.perPeer.size() ? v.perPeer[e].Value() : kNaN) + "\n";
  }
  out += "worst class ours/best peer: " + Ratio(v.worst) + "\n";
  out += "scaling 8 threads: " + Ratio(OursAtEight(run)) + "\n";
  return out;
}

// One row per data size and one column per engine, with the same mix medians as SizeTable. The
// names are quoted because one such as "ours (parts)" holds a space, which would otherwise split
// the column heading.
std::string ScalingData(const RunFigures& run) {
  std::string out = "# records";
  for (const Engine& engine : run.engines) out += " \"" + engine.name + "\"";
  out += "\n";
  for (const SizeFigures& size : run.sizes) {
    out += std::to_string(size.records);
    for (size_t e = 0; e < run.engines.size(); ++e)
      out += " " + Format("%.6g", MixOf(run, size, e));
    out += "\n";
  }
  return out;
}

std::string ThreadData(const RunFigures& run) {
  const ThreadFigures& t = run.threads;
  std::string out = "# threads";
  for (const Engine& engine : run.engines) out += " \"" + engine.name + "\"";
  out += "\n";
  for (size_t i = 0; i < t.threads.size(); ++i) {
    out += std::to_string(t.threads[i]);
    // Unlike ThreadTable, this gives every engine a column, measured or not, so that column
    // numbers match those of ScalingData.
    for (size_t e = 0; e < run.engines.size(); ++e) {
      double ratio = ThreadRatio(t, e, i);
      // NaN is spelled out here because the text printf gives for it differs between platforms.
      out += " " + (std::isnan(ratio) ? std::string("NaN") : Format("%.4g", ratio));
    }
    out += "\n";
  }
  return out;
}

}  // namespace peers_bench
