// Formatting of the results. Keys are printed last on their lines, as UTF-8, so that the
// columns stay aligned whatever their width on a terminal.
#include "bench/engine/report.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "platform/win32/code_page.h"

namespace engine_bench {
namespace {

// A class is compared with the three-character class of the same target.
constexpr double kShortKeyGoal = 1.5;

const char* Verdict(bool met) {
  return met ? "met" : "MISSED";
}

void PrintKey(const KeyTiming& k) {
  std::printf("    %-26s %9.3f  %9.3f  %9.2f  %9zu   %s  (%d/%d runs)\n", "", k.oursMs, k.fts5Ms,
              k.fts5Ms / k.oursMs, k.key.hits, win32::ToUtf8(win32::FromCp932(k.key.sjis)).c_str(),
              k.oursRuns, k.fts5Runs);
}

const ClassTiming* ThreeCharacterPeer(const std::vector<ClassTiming>& classes,
                                      const ClassTiming& c) {
  for (const ClassTiming& other : classes) {
    if (other.keyClass.length == 3 && other.keyClass.target == c.keyClass.target) return &other;
  }
  return nullptr;
}

int PrintShortKeyGoals(const std::vector<ClassTiming>& classes) {
  int missed = 0;
  for (const ClassTiming& c : classes) {
    if (c.keyClass.length >= 3) continue;
    const ClassTiming* peer = ThreeCharacterPeer(classes, c);
    if (peer == nullptr) continue;
    double factor = c.OursMs() / peer->OursMs();
    bool met = factor <= kShortKeyGoal;
    missed += !met;
    std::printf(
        "%-17s exact in %.3f ms = %.2f x the %.3f ms of %s (%.0f vs %.0f hits)  goal <= "
        "%.1f x  %s\n",
        c.keyClass.name.c_str(), c.OursMs(), factor, peer->OursMs(), peer->keyClass.name.c_str(),
        c.Hits(), peer->Hits(), kShortKeyGoal, Verdict(met));
  }
  return missed;
}

}  // namespace

void PrintClasses(const std::vector<ClassTiming>& classes) {
  std::printf("\n%-30s %9s  %9s  %9s  %9s   %s\n", "key class (mean over its keys)", "ours ms",
              "FTS5 ms", "FTS5/ours", "hits", "FTS5 answers by");
  for (const ClassTiming& c : classes) {
    bool scans = !c.keys.empty() && c.keys.front().fts5Scans;
    std::printf("%-30s %9.3f  %9.3f  %9.2f  %9.0f   %s\n", c.keyClass.name.c_str(), c.OursMs(),
                c.Fts5Ms(), c.Ratio(), c.Hits(), scans ? "reading every row" : "trigram index");
    for (const KeyTiming& k : c.keys) PrintKey(k);
  }
  std::printf("\n");
}

int PrintGoals(const std::vector<ClassTiming>& classes, const BuildFigures& build) {
  int missed = 0, slower = 0;
  double logSum = 0;
  for (const ClassTiming& c : classes) {
    slower += c.Ratio() <= 1;
    logSum += std::log(c.Ratio());
  }
  double geometricMean = std::exp(logSum / double(classes.size()));
  missed += slower > 0;
  std::printf("faster than FTS5 in every class: %zu of %zu  %s\n", classes.size() - slower,
              classes.size(), Verdict(slower == 0));
  missed += geometricMean < 5;
  std::printf("geometric mean of FTS5/ours over the %zu classes: %.2f  goal >= 5  %s\n",
              classes.size(), geometricMean, Verdict(geometricMean >= 5));
  missed += PrintShortKeyGoals(classes);
  bool smaller = build.oursBytes <= build.fts5Bytes;
  missed += !smaller;
  std::printf("index size: ours %.1f MB, FTS5 %.1f MB, ours/FTS5 %.2f  goal <= 1  %s\n",
              double(build.oursBytes) / 1e6, double(build.fts5Bytes) / 1e6,
              double(build.oursBytes) / double(build.fts5Bytes), Verdict(smaller));
  bool quicker = build.oursMs <= build.fts5Ms;
  missed += !quicker;
  std::printf("build time: ours %.1f s, FTS5 %.1f s, ours/FTS5 %.2f  goal <= 1  %s\n",
              build.oursMs / 1e3, build.fts5Ms / 1e3, build.oursMs / build.fts5Ms,
              Verdict(quicker));
  return missed;
}

}  // namespace engine_bench
