// The steps of the searches through the probe. The book pools, which SubAdrBook1
// writes itself, are timed on a request of their own: writing them twice in one request would
// replace files just written, which the file system then writes back to disk at once.
#include "bench/fulltext/step_split.h"

#include <algorithm>
#include <chrono>
#include <map>

#include "common/long_arithmetic.h"
#include "common/variant_text.h"
#include "common/vb_file.h"
#include "platform/com/variant.h"
#include "platform/win32/file_system.h"
#include "search/hitset/address_pool.h"
#include "search/search_probe.h"

namespace fulltext_bench {
namespace {

using Clock = std::chrono::steady_clock;

class StepClock {
 public:
  template <class Step>
  void Time(const std::string& name, Step&& step) {
    auto start = Clock::now();
    step();
    Add(name, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  void Add(const std::string& name, double ms) {
    if (std::find(order_.begin(), order_.end(), name) == order_.end()) order_.push_back(name);
    current_[name] += ms;
  }
  void EndRun() {
    for (auto& [name, ms] : current_) runs_[name].push_back(ms);
    current_.clear();
  }
  std::vector<StepTime> Medians() {
    std::vector<StepTime> out;
    for (const std::string& name : order_) {
      std::vector<double>& times = runs_[name];
      std::sort(times.begin(), times.end());
      out.push_back({name, times[times.size() / 2]});
    }
    return out;
  }

 private:
  std::vector<std::string> order_;
  std::map<std::string, double> current_;
  std::map<std::string, std::vector<double>> runs_;
};

// The probe's request with the arguments copied in as the prologue copies them.
void Open(mirvale::SearchProbe& probe, const bench::SearchArguments& q,
          const std::u16string& workDir, bool wholeIndex) {
  probe.Begin(com::Variant(q.path), com::Variant(q.sid));
  probe.Text("mWorkDir") = workDir;
  for (size_t w = 0; w < 3; ++w) probe.Word(w) = com::Variant(q.words[w]);
  for (size_t k = 0; k < 12; ++k) probe.Check(k) = com::Variant(q.books[k] ? u"1" : u"");
  if (wholeIndex) probe.Text("mIndexName") = u"tessara";
  probe.Text("mFirst") = q.first;
  probe.Unit() = q.unit;
  probe.Pos() = q.pos;
}

// The files the request's members name that exist, and their bytes.
void CountWorkFiles(mirvale::SearchProbe& probe, StepSplit& split) {
  std::vector<std::u16string> names;
  for (const char* member : {"mWordAdp1", "mWordAdp2", "mWordAdp3", "mWordAdp4", "mWordAdp5",
                             "mWordAdp6", "mTempAdp", "mWordsAdp", "mBooksAdp", "mResultAdp",
                             "mSortTmp", "mWordsAdp0", "mBooksAdp0", "mResultAdp0"}) {
    names.push_back(probe.Text(member));
  }
  for (int i = 1; i <= 12; ++i)
    names.push_back(probe.Text("mBookPrefix") + vb::DecimalText(i) + u".adp");
  for (size_t flat = 0; flat < 72; ++flat) {
    names.push_back(probe.BookWordAdp(flat));
    names.push_back(probe.BookWordAdp2(flat));
  }
  split.workFiles = 0;
  split.workBytes = 0;
  for (const std::u16string& name : names) {
    uint64_t length = 0;
    if (!win32::GetFileLength(probe.Text("mWorkDir") + name, &length)) continue;
    ++split.workFiles;
    split.workBytes += length;
  }
}

void WholeIndexRun(StepClock& clock, StepSplit& split, const bench::SearchArguments& q,
                   const std::u16string& workDir) {
  mirvale::SearchProbe probe;
  clock.Time("prologue", [&] { Open(probe, q, workDir, true); });
  com::Variant words[3] = {com::Variant(q.words[0]), com::Variant(q.words[1]),
                           com::Variant(q.words[2])};
  const char* pools[] = {"mWordAdp1", "mWordAdp2", "mWordAdp3"};
  clock.Time("lookups (keys, engine, FindWord)", [&] {
    for (com::Variant& word : words) probe.CheckWord(word);
    probe.SubCreateEngine();
    for (size_t w = 0; w < 3; ++w) {
      if (q.words[w].empty()) continue;
      probe.SubSearchWord(words[w], u"tessara", probe.Text(pools[w]), 1);
    }
    probe.SubReleaseEngine();
  });
  com::Variant andOr1(q.andOr[0]), andOr2(q.andOr[1]);
  clock.Time("word pools (SubAdrWords1)",
             [&] { probe.SubAdrWords1(words[0], words[1], words[2], andOr1, andOr2); });
  clock.Time("book restriction (SubAdrBook1)", [&] { probe.SubAdrBook1(); });
  clock.Time("list page (SubPageLinkBook, SubMakeList)", [&] {
    if (probe.Unit() < probe.HitCount()) probe.SubPageLinkBook(andOr1, andOr2);
    probe.SubMakeList(1, probe.Text("mAllhtInf"), probe.Text("mAllhtLst"));
  });
  CountWorkFiles(probe, split);
  clock.Time("epilogue (SubSidAdpDelete)", [&] { probe.SubSidAdpDelete(); });
}

void PerBookRun(StepClock& clock, StepSplit& split, const bench::SearchArguments& q,
                const std::u16string& workDir) {
  mirvale::SearchProbe probe;
  clock.Time("prologue", [&] { Open(probe, q, workDir, false); });
  com::Variant words[3] = {com::Variant(q.words[0]), com::Variant(q.words[1]),
                           com::Variant(q.words[2])};
  clock.Time("book table (SubGetBookTop)", [&] { probe.SubGetBookTop(); });
  clock.Time("lookups (keys, engine, FindWord)", [&] {
    for (com::Variant& word : words) probe.CheckWord(word);
    probe.SubCreateEngine();
  });
  const std::u16string& work = probe.Text("mWorkDir");
  for (int k = 0; k < 12; ++k) {
    if (!q.books[static_cast<size_t>(k)]) continue;
    for (int m = 1; m <= 6; ++m) {
      const size_t w = static_cast<size_t>((m - 1) % 3);
      if (q.words[w].empty()) continue;
      const size_t slot = mirvale::SearchProbe::BookSlot(k + 1, m);
      clock.Time("lookups (keys, engine, FindWord)", [&] {
        probe.SubSearchWord(words[w], probe.BookCode(static_cast<size_t>(k)),
                            probe.BookWordAdp(slot), m <= 3 ? 1 : 2);
      });
      clock.Time("converted pools (SubSetBookAdp)", [&] {
        probe.SubSetBookAdp(work + probe.BookWordAdp(slot), work + probe.BookWordAdp2(slot),
                            static_cast<SHORT>(k));
      });
    }
  }
  clock.Time("lookups (keys, engine, FindWord)", [&] { probe.SubReleaseEngine(); });
  clock.Time("gathering (SubTsrAdr1, SubTsrAdr0)", [&] {
    probe.SubTsrAdr1(words[0], words[1], words[2]);
    probe.SubTsrAdr0(words[0], words[1], words[2]);
  });
  com::Variant andOr1(q.andOr[0]), andOr2(q.andOr[1]);
  clock.Time("word pools (SubAdrWords1, SubAdrWords0)", [&] {
    probe.SubAdrWords1(words[0], words[1], words[2], andOr1, andOr2);
    probe.SubAdrWords0(words[0], words[1], words[2], andOr1, andOr2);
  });
  clock.Time("merge (copies, ADPSort, length)", [&] {
    vb::FileCopy(work + probe.Text("mWordsAdp"), work + probe.Text("mResultAdp"));
    vb::FileCopy(work + probe.Text("mWordsAdp0"), work + probe.Text("mResultAdp0"));
    probe.ADPSort(work + probe.Text("mResultAdp"), work + probe.Text("mResultAdp0"));
    probe.HitCount() =
        vb::CheckedLong(static_cast<int64_t>(vb::FileLen(work + probe.Text("mResultAdp")) / 4));
  });
  clock.Time("list page (SubPageLinkBook, SubMakeList)", [&] {
    if (probe.Unit() < probe.HitCount()) probe.SubPageLinkBook(andOr1, andOr2);
    probe.SubMakeList(1, probe.Text("mAllhtInf"), probe.Text("mAllhtLst"));
  });
  CountWorkFiles(probe, split);
  clock.Time("epilogue (SubSidAdpDelete)", [&] { probe.SubSidAdpDelete(); });
}

void DrugRun(StepClock& clock, StepSplit& split, const bench::DrugArguments& q,
             const std::u16string& workDir) {
  mirvale::SearchProbe probe;
  std::array<com::Variant, 6> words;
  clock.Time("prologue", [&] {
    probe.Begin(com::Variant(q.path), com::Variant(q.sid));
    probe.Text("mWorkDir") = workDir;
    for (size_t n = 0; n < 6; ++n) probe.Word(n) = words[n] = com::Variant(q.words[n]);
    probe.Text("mIndexName") = u"tessara2";
    probe.Text("mFirst") = q.first;
    probe.Unit() = q.unit;
    probe.Pos() = q.pos;
  });
  const char* pools[] = {"mWordAdp1", "mWordAdp2", "mWordAdp3",
                         "mWordAdp4", "mWordAdp5", "mWordAdp6"};
  clock.Time("lookups (keys, engine, FindWord)", [&] {
    for (com::Variant& word : words) probe.CheckWord(word);
    probe.SubCreateEngine();
    for (size_t n = 0; n < 6; ++n) {
      if (q.words[n].empty()) continue;
      probe.SubSearchWord(words[n], u"tessara2", probe.Text(pools[n]), static_cast<SHORT>(n + 1));
    }
    probe.SubReleaseEngine();
  });
  clock.Time("intersection (SubAdrWords2)", [&] { probe.SubAdrWords2(); });
  clock.Time("list page (SubPageLinkMedicine, SubMakeList)", [&] {
    if (probe.Unit() < probe.HitCount()) probe.SubPageLinkMedicine();
    probe.SubMakeList(2, probe.Text("mAllhtInf"), probe.Text("mAllhtLst"));
  });
  CountWorkFiles(probe, split);
  clock.Time("epilogue (SubSidAdpDelete)", [&] { probe.SubSidAdpDelete(); });
}

void HeadwordRun(StepClock& clock, StepSplit& split, const bench::HeadwordArguments& q,
                 const std::u16string& workDir) {
  mirvale::SearchProbe probe;
  clock.Time("prologue", [&] {
    probe.Begin(com::Variant(q.path), com::Variant(q.sid));
    probe.Text("mWorkDir") = workDir;
    probe.Text("mFirst") = q.first;
    probe.Unit() = q.unit;
    probe.Pos() = q.pos;
  });
  const com::Variant mode(static_cast<LONG>(q.mode)), word(q.word);
  clock.Time("key check (CheckWord)", [&] { probe.CheckWord(word); });
  clock.Time("B-tree (key, kxbtopen, kxbtsrch, kxbtclos)",
             [&] { probe.SubSearchBTree(mode, word); });
  clock.Time("list page (SubPageLinkAct, SubMakeList)", [&] {
    if (probe.Unit() < probe.HitCount()) probe.SubPageLinkAct(mode, word);
    probe.SubMakeHeadwordList(mode);
  });
  CountWorkFiles(probe, split);
  clock.Time("epilogue (SubSidAdpDelete)", [&] { probe.SubSidAdpDelete(); });
}

// SubMakeBookAdp on a request of its own, its pools then deleted as the epilogue deletes them;
// and the same bytes written with one write per pool, for the floor.
void BookPoolsRun(StepClock& clock, const bench::SearchArguments& q,
                  const std::u16string& workDir) {
  mirvale::SearchProbe probe;
  bench::SearchArguments own = q;
  own.sid = u"bookpools";
  Open(probe, own, workDir, true);
  clock.Time("SubMakeBookAdp", [&] { probe.SubMakeBookAdp(); });
  std::vector<std::vector<int32_t>> pools;
  for (int i = 1; i <= 12; ++i) {
    pools.push_back(
        mirvale::ReadPool(workDir + probe.Text("mBookPrefix") + vb::DecimalText(i) + u".adp"));
  }
  probe.SubSidAdpDelete();
  clock.Time("the same bytes, one write per pool", [&] {
    for (size_t i = 0; i < pools.size(); ++i) {
      vb::BinaryFile pool = vb::BinaryFile::Create(workDir + probe.Text("mBookPrefix") +
                                                   vb::DecimalText(int64_t(i + 1)) + u".adp");
      mirvale::WritePool(pool, pools[i]);
      pool.Close();
    }
  });
  probe.SubSidAdpDelete();
}

}  // namespace

std::vector<StepTime> BookPoolSteps(const bench::SearchArguments& query,
                                    const std::u16string& workDir, int runs) {
  StepClock clock;
  for (int i = 0; i < runs; ++i) {
    BookPoolsRun(clock, query, workDir);
    clock.EndRun();
  }
  return clock.Medians();
}

StepSplit SplitIntoSteps(const char16_t* method, const bench::Query& query,
                         const std::u16string& workDir, int runs) {
  StepClock clock;
  StepSplit split;
  const bool wholeIndex = std::u16string_view(method) != u"SearchTessaraI0";
  for (int i = 0; i < runs; ++i) {
    if (const auto* drug = std::get_if<bench::DrugArguments>(&query)) {
      DrugRun(clock, split, *drug, workDir);
    } else if (const auto* headword = std::get_if<bench::HeadwordArguments>(&query)) {
      HeadwordRun(clock, split, *headword, workDir);
    } else if (wholeIndex) {
      WholeIndexRun(clock, split, std::get<bench::SearchArguments>(query), workDir);
    } else {
      PerBookRun(clock, split, std::get<bench::SearchArguments>(query), workDir);
    }
    clock.EndRun();
  }
  split.steps = clock.Medians();
  return split;
}

}  // namespace fulltext_bench
