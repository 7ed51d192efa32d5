// pools_bench: the pool operations of a search at 10^6 records, KxStdAddressX of Joinset beside
// CRoaring on the same pools: each operation file to file (ours: the call as the search server
// makes it; CRoaring: the pools read, made bitmaps, combined, and the result written as a pool
// file), and the operation alone in memory (ours: Joinset's set algebra on the records read
// before; CRoaring: bitmaps made and run-optimised before); two floors: the cheapest way to
// put the same output bytes into a fresh file of the work directory (one write from memory),
// and the I/O any file-to-file operation must do (each input read whole with one read, the
// output written with one write); and ADPSort. Every variant of an operation runs interleaved with
// the others, round by round. Prints a Markdown table and a line for every missed goal; exit status
// 1 when one is missed. Single-threaded.
#include <roaring/roaring.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "bench/support/bench_support.h"
#include "bindings/address_pool_format.h"
#include "bindings/outside_calls.h"
#include "outside/joinset/pool_algebra.h"
#include "platform/win32/code_page.h"
#include "platform/win32/file.h"
#include "platform/win32/file_system.h"
#include "platform/win32/path.h"
#include "search/search_probe.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int32_t kRecords = 1'000'000;
constexpr int kRounds = 15;
constexpr int32_t kAnd = 2, kOr = 3;

// The goals: KxStdAddressX within 3x of its I/O floor, and no slower than CRoaring doing the
// same file-to-file work.
constexpr double kFloorGoal = 3.0;
constexpr double kPeerGoal = 1.0;

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double Percentile(std::vector<double> ms, double fraction) {
  std::sort(ms.begin(), ms.end());
  size_t rank = static_cast<size_t>(fraction * double(ms.size()) + 0.999999);
  return ms[std::clamp<size_t>(rank, 1, ms.size()) - 1];
}

// `count` distinct ascending record numbers drawn from first..last.
std::vector<int32_t> RandomPool(std::mt19937& random, int32_t count, int32_t first, int32_t last) {
  std::vector<char> taken(static_cast<size_t>(last - first) + 1, 0);
  std::uniform_int_distribution<int32_t> pick(first, last);
  for (int32_t n = 0; n < count;) {
    int32_t r = pick(random) - first;
    if (!taken[r]) taken[r] = 1, ++n;
  }
  std::vector<int32_t> pool;
  pool.reserve(static_cast<size_t>(count));
  for (int32_t r = 0; r <= last - first; ++r) {
    if (taken[r]) pool.push_back(first + r);
  }
  return pool;
}

std::vector<int32_t> Range(int32_t first, int32_t last) {
  std::vector<int32_t> pool;
  for (int32_t n = first; n <= last; ++n) pool.push_back(n);
  return pool;
}

std::vector<int32_t> ReadPool(const std::string& hostPath) {
  win32::File file =
      win32::File::OpenHost(hostPath, win32::Access::kRead, win32::Disposition::kOpenExisting);
  std::vector<int32_t> records;
  if (!file.IsOpen() || !address_pool::AppendAll(file, &records)) {
    throw bench::Error("cannot read " + hostPath);
  }
  return records;
}

void WritePool(const std::string& hostPath, std::span<const int32_t> records) {
  win32::File file =
      win32::File::OpenHost(hostPath, win32::Access::kWrite, win32::Disposition::kCreateAlways);
  if (!address_pool::WriteAll(file, records) || !file.Close()) {
    throw bench::Error("cannot write " + hostPath);
  }
}

roaring_bitmap_t* Bitmap(std::span<const int32_t> records) {
  return roaring_bitmap_of_ptr(records.size(), reinterpret_cast<const uint32_t*>(records.data()));
}

// A bitmap that frees itself.
struct Roaring {
  explicit Roaring(roaring_bitmap_t* bitmap) : bitmap(bitmap) {}
  Roaring(Roaring&& other) noexcept : bitmap(other.bitmap) { other.bitmap = nullptr; }
  ~Roaring() {
    if (bitmap != nullptr) roaring_bitmap_free(bitmap);
  }
  roaring_bitmap_t* bitmap;
};

// The operation of CRoaring on bitmaps: AND of all (the smallest first), or OR of all.
roaring_bitmap_t* Combine(int32_t operation, const std::vector<const roaring_bitmap_t*>& inputs) {
  if (operation == kOr) {
    std::vector<const roaring_bitmap_t*> all = inputs;  // it takes a pointer to a writable array
    return roaring_bitmap_or_many(all.size(), all.data());
  }
  std::vector<const roaring_bitmap_t*> bySize = inputs;
  std::sort(bySize.begin(), bySize.end(), [](const roaring_bitmap_t* a, const roaring_bitmap_t* b) {
    return roaring_bitmap_get_cardinality(a) < roaring_bitmap_get_cardinality(b);
  });
  roaring_bitmap_t* result = roaring_bitmap_copy(bySize[0]);
  for (size_t i = 1; i < bySize.size(); ++i) roaring_bitmap_and_inplace(result, bySize[i]);
  return result;
}

struct Operation {
  std::string name;
  int32_t code;
  std::vector<std::string> inputs;  // pool names in the work directory
};

struct Times {
  std::vector<double> ours, floor, ioFloor, roaringFiles, joinsetAlone, roaringAlone;
};

class Bench {
 public:
  explicit Bench(const std::string& dir)
      : dir_(dir), ansiDir_(bench::AnsiDirectory(dir)), output_(dir + "/out.adp") {}

  void AddPool(const std::string& name, const std::vector<int32_t>& records) {
    WritePool(dir_ + "/" + name, records);
  }

  // Runs every variant of `op` interleaved over the rounds; returns the times and the hits.
  Times Run(const Operation& op, int64_t* hits) {
    std::vector<std::vector<int32_t>> inputs;
    std::vector<Roaring> bitmaps;
    std::vector<const roaring_bitmap_t*> bitmapPointers;
    std::string list;
    for (const std::string& name : op.inputs) {
      inputs.push_back(ReadPool(dir_ + "/" + name));
      bitmaps.emplace_back(Bitmap(inputs.back()));
      roaring_bitmap_run_optimize(bitmaps.back().bitmap);
      bitmapPointers.push_back(bitmaps.back().bitmap);
      list += (list.empty() ? "" : ",") + name;
    }
    // The output that every variant must give, and that the floor writes.
    int32_t count = bindings::KxStdAddressX(op.code, ansiDir_.c_str(), list.c_str(), ",",
                                            (ansiDir_ + "out.adp").c_str(), ansiDir_.c_str());
    if (count < 0) throw bench::Error(op.name + ": KxStdAddressX status " + std::to_string(count));
    const std::vector<int32_t> expected = ReadPool(output_);
    *hits = count;

    std::vector<std::function<void(Times&)>> variants = {
        [&](Times& t) {  // ours, file to file, as the search server calls it
          win32::DeleteFileHost(output_);
          auto start = Clock::now();
          int32_t n = bindings::KxStdAddressX(op.code, ansiDir_.c_str(), list.c_str(), ",",
                                              (ansiDir_ + "out.adp").c_str(), ansiDir_.c_str());
          t.ours.push_back(MsSince(start));
          if (n != count) throw bench::Error(op.name + ": KxStdAddressX gave another count");
        },
        [&](Times& t) {  // the floor: the output's bytes into a fresh file
          win32::DeleteFileHost(output_);
          auto start = Clock::now();
          WritePool(output_, expected);
          t.floor.push_back(MsSince(start));
        },
        [&](Times& t) {  // the I/O floor: the inputs read whole, the output written
          win32::DeleteFileHost(output_);
          auto start = Clock::now();
          size_t read = 0;
          for (const std::string& name : op.inputs) read += ReadPool(dir_ + "/" + name).size();
          WritePool(output_, expected);
          t.ioFloor.push_back(MsSince(start));
          if (read < expected.size()) throw bench::Error(op.name + ": fewer inputs than output");
        },
        [&](Times& t) {  // CRoaring, file to file
          win32::DeleteFileHost(output_);
          auto start = Clock::now();
          std::vector<Roaring> read;
          std::vector<const roaring_bitmap_t*> pointers;
          for (const std::string& name : op.inputs) {
            std::vector<int32_t> records = ReadPool(dir_ + "/" + name);
            read.emplace_back(Bitmap(records));
            pointers.push_back(read.back().bitmap);
          }
          Roaring result(Combine(op.code, pointers));
          std::vector<int32_t> out(roaring_bitmap_get_cardinality(result.bitmap));
          roaring_bitmap_to_uint32_array(result.bitmap, reinterpret_cast<uint32_t*>(out.data()));
          WritePool(output_, out);
          t.roaringFiles.push_back(MsSince(start));
          if (out != expected) throw bench::Error(op.name + ": CRoaring gave another result");
        },
        [&](Times& t) {  // Joinset's algebra alone, on the records in memory
          std::vector<joinset::Records> spans(inputs.begin(), inputs.end());
          auto start = Clock::now();
          joinset::Pool result =
              op.code == kAnd ? joinset::Intersection(spans) : joinset::Union(spans);
          t.joinsetAlone.push_back(MsSince(start));
          if (result.size() != expected.size()) throw bench::Error(op.name + ": Joinset differs");
        },
        [&](Times& t) {  // CRoaring alone, on run-optimised bitmaps in memory
          auto start = Clock::now();
          Roaring result(Combine(op.code, bitmapPointers));
          t.roaringAlone.push_back(MsSince(start));
          if (roaring_bitmap_get_cardinality(result.bitmap) != expected.size()) {
            throw bench::Error(op.name + ": CRoaring differs");
          }
        },
    };
    Times times;
    for (int round = 0; round < kRounds; ++round) {
      for (size_t k = 0; k < variants.size(); ++k)
        variants[(size_t(round) + k) % variants.size()](times);
    }
    win32::DeleteFileHost(output_);
    return times;
  }

  const std::string& dir() const { return dir_; }

 private:
  std::string dir_, ansiDir_, output_;
};

// One request's ADPSort in-process, beside its I/O floor (A and B read whole, A's bytes written
// into a fresh file), interleaved.
void TimeAdpSort(const std::string& dir, const std::vector<int32_t>& a,
                 const std::vector<int32_t>& b, std::vector<double>* sortMs,
                 std::vector<double>* floorMs) {
  mirvale::SearchProbe search;
  search.Begin(com::Variant(u"D:\\data\\"), com::Variant(u"1"));
  const std::u16string work = search.Text("mWorkDir") = win32::WindowsPath(dir) + u"\\";
  const std::string hostA = dir + "/a.adp", hostB = dir + "/b.adp", floor = dir + "/floor.adp";
  WritePool(hostB, b);
  for (int round = 0; round < kRounds; ++round) {
    WritePool(hostA, a);  // the rewrite needs a fresh A each run, outside the time
    win32::DeleteFileHost(floor);
    auto runSort = [&] {
      auto start = Clock::now();
      search.ADPSort(work + u"a.adp", work + u"b.adp");
      sortMs->push_back(MsSince(start));
    };
    auto runFloor = [&] {
      auto start = Clock::now();
      std::vector<int32_t> readA = ReadPool(hostA), readB = ReadPool(hostB);
      WritePool(floor, readA);
      floorMs->push_back(MsSince(start));
    };
    if (round % 2 == 0) {
      runSort();
      runFloor();
    } else {
      runFloor();
      runSort();
    }
  }
}

std::string Ms(const std::vector<double>& ms) {
  char text[64];
  std::snprintf(text, sizeof text, "%.3f / %.3f", Percentile(ms, 0.5), Percentile(ms, 0.9));
  return text;
}

std::string Ratio(double ratio) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", ratio);
  return text;
}

}  // namespace

int main() {
  try {
    const std::string dir = bench::ScratchDirectory();
    std::mt19937 random(7);
    Bench b(dir);
    const int32_t book = kRecords / 12;
    // Word pools as the engine writes them, spread over the data set; book pools as
    // SubMakeBookAdp writes them; per-book word pools, each inside its book.
    b.AddPool("common1.adp", RandomPool(random, kRecords / 5, 1, kRecords));
    b.AddPool("common2.adp", RandomPool(random, kRecords / 5, 1, kRecords));
    b.AddPool("middling.adp", RandomPool(random, 5000, 1, kRecords));
    b.AddPool("rare.adp", RandomPool(random, 30, 1, kRecords));
    b.AddPool("book2.adp", Range(book + 1, 2 * book));
    b.AddPool("book5.adp", Range(4 * book + 1, 5 * book));
    b.AddPool("books.adp", [&] {
      std::vector<int32_t> both = Range(book + 1, 2 * book), five = Range(4 * book + 1, 5 * book);
      both.insert(both.end(), five.begin(), five.end());
      return both;
    }());
    std::vector<std::string> perBook;
    for (int i = 0; i < 12; ++i) {
      perBook.push_back("perbook" + std::to_string(i + 1) + ".adp");
      b.AddPool(perBook.back(), RandomPool(random, book / 5, i * book + 1, (i + 1) * book));
    }
    const std::vector<Operation> operations = {
        {"copy of a common word's pool (one name: all books, one word)", kOr, {"common1.adp"}},
        {"AND of two common words", kAnd, {"common1.adp", "common2.adp"}},
        {"OR of two common words", kOr, {"common1.adp", "common2.adp"}},
        {"AND of a common and a rare word", kAnd, {"common1.adp", "rare.adp"}},
        {"AND of a common and a middling word", kAnd, {"common1.adp", "middling.adp"}},
        {"OR of two book pools (books 2 and 5)", kOr, {"book2.adp", "book5.adp"}},
        {"AND of a common word and two books", kAnd, {"common1.adp", "books.adp"}},
        {"OR of twelve per-book pools", kOr, perBook},
    };

    std::printf(
        "## Pool operations\n\n%d records; medians / 90th percentiles in ms over %d rounds, "
        "every variant of an operation interleaved with the others. KxStdAddressX: the call as "
        "the search server makes it, pools read from files and the output written to a fresh "
        "file; floor: the output's bytes written into a fresh file with one write from memory; "
        "CRoaring files: the same work with CRoaring %d.%d.%d (pools read, bitmaps made, combined, "
        "the "
        "result written as a pool); I/O floor: the inputs read whole with one read each and the "
        "output written with one write; in memory: the operation alone, Joinset's algebra on "
        "the records read before, CRoaring on run-optimised bitmaps made before. Goals: "
        "KxStdAddressX within %.0fx of its I/O floor and no slower than CRoaring's files.\n\n"
        "| operation | hits | KxStdAddressX | floor | x floor | I/O floor | x I/O floor | "
        "CRoaring files | x CRoaring | Joinset in memory | CRoaring in memory |\n"
        "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n",
        kRecords, kRounds, ROARING_VERSION_MAJOR, ROARING_VERSION_MINOR, ROARING_VERSION_REVISION,
        kFloorGoal);
    std::string missed;
    for (const Operation& op : operations) {
      int64_t hits = 0;
      Times t = b.Run(op, &hits);
      double ours = Percentile(t.ours, 0.5), floor = Percentile(t.floor, 0.5),
             ioFloor = Percentile(t.ioFloor, 0.5), roaring = Percentile(t.roaringFiles, 0.5);
      std::printf("| %s | %lld | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n", op.name.c_str(),
                  static_cast<long long>(hits), Ms(t.ours).c_str(), Ms(t.floor).c_str(),
                  Ratio(ours / floor).c_str(), Ms(t.ioFloor).c_str(), Ratio(ours / ioFloor).c_str(),
                  Ms(t.roaringFiles).c_str(), Ratio(ours / roaring).c_str(),
                  Ms(t.joinsetAlone).c_str(), Ms(t.roaringAlone).c_str());
      if (ours > kFloorGoal * ioFloor) {
        missed += "goal missed: " + op.name + ": KxStdAddressX " + Ratio(ours / ioFloor) +
                  "x its I/O floor (goal " + Ratio(kFloorGoal) + ")\n";
      }
      if (ours > kPeerGoal * roaring) {
        missed += "goal missed: " + op.name + ": KxStdAddressX " + Ratio(ours / roaring) +
                  "x CRoaring's files (goal " + Ratio(kPeerGoal) + ")\n";
      }
    }

    std::vector<int32_t> a = RandomPool(random, kRecords, 1, 3 * kRecords);
    std::vector<int32_t> first;
    for (size_t i = 0; i < a.size(); i += 10) first.push_back(a[i]);  // a tenth of A comes first
    std::shuffle(first.begin(), first.end(), random);
    std::vector<double> sortMs, sortFloorMs;
    TimeAdpSort(dir, a, first, &sortMs, &sortFloorMs);
    double sort = Percentile(sortMs, 0.5), sortFloor = Percentile(sortFloorMs, 0.5);
    std::printf(
        "\nADPSort of %d records, a tenth of them first: %s ms; I/O floor (A and B read whole, "
        "A's bytes written into a fresh file) %s ms; x I/O floor %s\n",
        kRecords, Ms(sortMs).c_str(), Ms(sortFloorMs).c_str(), Ratio(sort / sortFloor).c_str());
    if (sort > kFloorGoal * sortFloor) {
      missed += "goal missed: ADPSort " + Ratio(sort / sortFloor) + "x its I/O floor (goal " +
                Ratio(kFloorGoal) + ")\n";
    }
    std::printf("\n%s", missed.empty() ? "Every goal met.\n" : missed.c_str());
    return missed.empty() ? 0 : 1;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "pools_bench: %s\n", error.what());
    return 3;
  }
}
