// The synthetic data sets the benchmarks run on: made by the build's own mkdataset (as a child
// process, arguments given directly, no shell) into a directory of their own with the
// JSON-lines source beside them, and the texts of their records as the builder indexes them.
// Not thread-safe while a child runs; the texts are read on all processors.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "bench/support/bench_support.h"

namespace bench {

struct DataSetPaths {
  std::string root;       // the directory of one data set and what is built beside it
  std::string set;        // root/set, the data set
  std::string source;     // root/set.jsonl, its source
  std::string indexDir;   // set/wout/tsr/zen, where the index "tessara" is
  std::string tessara;    // the index file of "tessara" in it
  std::string listDir;    // set/wout/LST, the list files
  std::string bookTable;  // set/wout/Rec.tbl
};

DataSetPaths DataSetIn(const std::string& root);

// True when both the data set and its source are there; throws Error when only one of
// them is (a run cut short, say), since neither can then be trusted.
bool HasDataSet(const DataSetPaths& paths);

// Runs `mkdataset --synthetic records --seed 1 --content-key Bench123 paths.set` with the
// program at `mkdatasetPath`, its output going to this process's. Throws Error.
void MakeDataSet(const std::string& mkdatasetPath, const DataSetPaths& paths, size_t records);

// Runs `args` (the program's path first) as a child process and waits for it; returns what it
// wrote to its standard output when `capture`, else "" (the output goes to this process's).
// Throws Error when it cannot start or does not exit with status 0.
std::string RunProgram(const std::vector<std::string>& args, bool capture = false);

// The texts the index "tessara" holds for each record, in data-set order (record n at n - 1):
// the key of the headword and the key of the body text (NormaliseText and BodyText of the
// builder), the two segments of lookup mode 1.
struct RecordTexts {
  std::vector<std::string> headwords;
  std::vector<std::string> bodies;
  size_t size() const { return headwords.size(); }
};

// The Shift-JIS texts of the JSON-lines source at `hostPath`. Throws mkdataset::SourceError.
RecordTexts ReadRecordTexts(const std::string& hostPath);
// The same texts in UTF-8 (every character of a key is a double-byte code, so each becomes one
// character), for the peers.
RecordTexts ToUtf8Texts(const RecordTexts& sjis);

// Writes to `hostPath` the index the builder writes as "tessara" (mode 1: headword and body,
// mode 2: headword). Returns the wall time of adding the records and writing the file in
// milliseconds. Throws Error when the writer fails.
double BuildTessara(const RecordTexts& sjis, const std::string& hostPath);

// True when the files at the two host paths hold the same bytes (both can be mapped).
bool SameBytes(const std::string& a, const std::string& b);

}  // namespace bench
