// SQLite FTS5 through the C interface of the system's libsqlite3. Statements are prepared once
// per Fts5Index and reset after each lookup, the fastest way SQLite offers to ask one query
// shape again and again.
#include "bench/engine/fts5_index.h"

#include <sqlite3.h>

#include <chrono>

#include "platform/win32/file_system.h"

namespace engine_bench {
namespace {

// The database settings of both connections. The build does not wait for the disk, as the
// engine's own index writer does not; lookups read the file through a memory mapping, as the
// engine does, rather than copying pages into SQLite's cache.
constexpr const char* kBuildSettings = "PRAGMA synchronous = OFF";
constexpr const char* kLookupSettings = "PRAGMA mmap_size = 17179869184";  // 16 GiB

constexpr const char* kCreate =
    "CREATE VIRTUAL TABLE t USING fts5(headword, body, tokenize = 'trigram case_sensitive 1')";
constexpr const char* kInsert = "INSERT INTO t(rowid, headword, body) VALUES (?, ?, ?)";
constexpr const char* kOptimize = "INSERT INTO t(t) VALUES ('optimize')";
constexpr const char* kMatch = "SELECT rowid FROM t WHERE t MATCH ?";
constexpr const char* kScan =
    "SELECT rowid FROM t WHERE instr(headword, ?1) > 0 OR instr(body, ?1) > 0";

[[noreturn]] void Fail(sqlite3* db, const std::string& what) {
  throw Fts5Error(what + ": " + (db != nullptr ? sqlite3_errmsg(db) : "out of memory"));
}

// The key as an FTS5 phrase: in double quotes, with any double quote in it doubled.
std::string Phrase(const std::string& key) {
  std::string phrase = "\"";
  for (char c : key) {
    if (c == '"') phrase += '"';
    phrase += c;
  }
  phrase += '"';
  return phrase;
}

void BindText(sqlite3* db, sqlite3_stmt* statement, int index, const std::string& text) {
  if (sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()),
                        SQLITE_STATIC) != SQLITE_OK) {
    Fail(db, "cannot bind a value");
  }
}

}  // namespace

void Fts5Index::Closer::operator()(sqlite3* db) const {
  sqlite3_close_v2(db);
}

void Fts5Index::Finalizer::operator()(sqlite3_stmt* statement) const {
  sqlite3_finalize(statement);
}

Fts5Index::Database Fts5Index::OpenDatabase(const std::string& hostPath, int flags) {
  sqlite3* raw = nullptr;
  int status = sqlite3_open_v2(hostPath.c_str(), &raw, flags, nullptr);
  Database db(raw);
  if (status != SQLITE_OK) Fail(raw, "cannot open " + hostPath);
  return db;
}

Fts5Index::Statement Fts5Index::Prepare(sqlite3* db, const char* sql) {
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK) {
    Fail(db, std::string("cannot prepare ") + sql);
  }
  return Statement(raw);
}

void Fts5Index::Execute(sqlite3* db, const char* sql) {
  if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) Fail(db, sql);
}

void Fts5Index::InsertAll(sqlite3* db, const bench::RecordTexts& utf8) {
  Statement insert = Prepare(db, kInsert);
  for (size_t i = 0; i < utf8.size(); ++i) {
    sqlite3_bind_int64(insert.get(), 1, static_cast<sqlite3_int64>(i + 1));
    BindText(db, insert.get(), 2, utf8.headwords[i]);
    BindText(db, insert.get(), 3, utf8.bodies[i]);
    if (sqlite3_step(insert.get()) != SQLITE_DONE) Fail(db, "cannot insert a row");
    sqlite3_reset(insert.get());
  }
}

double Fts5Index::Build(const std::string& hostPath, const bench::RecordTexts& utf8) {
  win32::DeleteFileHost(hostPath);  // a missing file is what is wanted
  win32::DeleteFileHost(hostPath + "-journal");
  Database db = OpenDatabase(hostPath, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  Execute(db.get(), kBuildSettings);
  Execute(db.get(), kCreate);
  auto start = std::chrono::steady_clock::now();
  Execute(db.get(), "BEGIN");
  InsertAll(db.get(), utf8);
  Execute(db.get(), kOptimize);
  Execute(db.get(), "COMMIT");
  auto stop = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::milli>(stop - start).count();
}

std::string Fts5Index::Settings() {
  return std::string("SQLite ") + sqlite3_libversion() + "; " + kCreate +
         "; build: " + kBuildSettings + "; lookups: " + kLookupSettings;
}

Fts5Index::Fts5Index(const std::string& hostPath)
    : db_(OpenDatabase(hostPath, SQLITE_OPEN_READONLY)) {
  Execute(db_.get(), kLookupSettings);
  match_ = Prepare(db_.get(), kMatch);
  scan_ = Prepare(db_.get(), kScan);
}

Fts5Index::~Fts5Index() = default;

void Fts5Index::Collect(sqlite3_stmt* statement, std::vector<int64_t>* rowids) {
  rowids->clear();
  int status;
  while ((status = sqlite3_step(statement)) == SQLITE_ROW) {
    rowids->push_back(sqlite3_column_int64(statement, 0));
  }
  sqlite3_reset(statement);
  if (status != SQLITE_DONE) Fail(db_.get(), "a lookup failed");
}

void Fts5Index::Match(const std::string& key, std::vector<int64_t>* rowids) {
  std::string phrase = Phrase(key);
  BindText(db_.get(), match_.get(), 1, phrase);
  Collect(match_.get(), rowids);
}

void Fts5Index::Scan(const std::string& key, std::vector<int64_t>* rowids) {
  BindText(db_.get(), scan_.get(), 1, key);
  Collect(scan_.get(), rowids);
}

}  // namespace engine_bench
