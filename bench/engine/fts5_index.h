// The peer: a SQLite FTS5 table t(headword, body) with the trigram tokenizer (case-sensitive),
// one row per record with rowid = record number, in a database file. Building it and looking
// keys up in it. Not thread-safe: one Fts5Index per thread.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/support/data_set.h"

struct sqlite3;
struct sqlite3_stmt;

namespace engine_bench {

class Fts5Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Fts5Index {
 public:
  // Writes the database at `hostPath` (replacing any file there) with record n of `utf8` as
  // row n: the inserts in one transaction followed by FTS5's "optimize" in the same one.
  // Returns the wall time of the inserts, the optimize and the commit in milliseconds. Throws
  // Fts5Error when SQLite fails.
  static double Build(const std::string& hostPath, const bench::RecordTexts& utf8);

  // The SQLite version and the settings of the table and of both connections.
  static std::string Settings();

  // Opens the database at `hostPath` read-only. Throws Fts5Error.
  explicit Fts5Index(const std::string& hostPath);
  ~Fts5Index();
  Fts5Index(const Fts5Index&) = delete;
  Fts5Index& operator=(const Fts5Index&) = delete;

  // Stores in *rowids the rows holding the UTF-8 `key` (three or more characters) in either
  // column, found through the trigram index ("t MATCH" the key as a quoted phrase).
  void Match(const std::string& key, std::vector<int64_t>* rowids);
  // The same for keys of any length by reading every row (instr on both columns), the only
  // exact answer FTS5 has for keys shorter than a trigram.
  void Scan(const std::string& key, std::vector<int64_t>* rowids);

 private:
  struct Closer {
    void operator()(sqlite3* db) const;
  };
  struct Finalizer {
    void operator()(sqlite3_stmt* statement) const;
  };
  using Database = std::unique_ptr<sqlite3, Closer>;
  using Statement = std::unique_ptr<sqlite3_stmt, Finalizer>;

  static Database OpenDatabase(const std::string& hostPath, int flags);
  static Statement Prepare(sqlite3* db, const char* sql);
  static void Execute(sqlite3* db, const char* sql);
  static void InsertAll(sqlite3* db, const bench::RecordTexts& utf8);
  void Collect(sqlite3_stmt* statement, std::vector<int64_t>* rowids);

  Database db_;
  Statement match_;
  Statement scan_;
};

}  // namespace engine_bench
