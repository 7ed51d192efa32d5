// SQLite FTS5 through the C interface of the system's libsqlite3, with prepared statements
// reset after each search. Two selected books are two rowid ranges, each a range constraint
// that FTS5 applies inside its index, joined by UNION ALL in ascending order.
#include "bench/peers/fts5_peer.h"

#include <sqlite3.h>

#include <chrono>
#include <mutex>

#include "platform/win32/code_page.h"
#include "platform/win32/file_system.h"

namespace peers_bench {
namespace {

constexpr const char* kBuildSettings = "PRAGMA synchronous = OFF";
constexpr const char* kLookupSettings = "PRAGMA mmap_size = 17179869184";  // 16 GiB
constexpr const char* kCreate =
    "CREATE VIRTUAL TABLE t USING fts5(headword, body, tokenize = 'trigram case_sensitive 1', "
    "detail = full)";
constexpr const char* kInsert = "INSERT INTO t(rowid, headword, body) VALUES (?, ?, ?)";
constexpr const char* kOptimize = "INSERT INTO t(t) VALUES ('optimize')";
constexpr const char* kAll = "SELECT rowid FROM t WHERE t MATCH ?1";
constexpr const char* kTwoBooks =
    "SELECT rowid FROM t WHERE t MATCH ?1 AND rowid BETWEEN ?2 AND ?3 UNION ALL "
    "SELECT rowid FROM t WHERE t MATCH ?1 AND rowid BETWEEN ?4 AND ?5";

[[noreturn]] void Fail(sqlite3* db, const std::string& what) {
  throw BenchError("FTS5: " + what + ": " + (db != nullptr ? sqlite3_errmsg(db) : "out of memory"));
}

// SQLite at its best for one connection per thread: without the memory statistics, which take
// a process-wide mutex on every allocation, and with connections that lock nothing of their own
// (each is used by one thread). Set once, before SQLite is first used.
void ConfigureOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) != SQLITE_OK) {
      throw BenchError("FTS5: cannot turn the memory statistics off");
    }
  });
}

sqlite3* Open(const std::string& hostPath, int flags) {
  ConfigureOnce();
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(hostPath.c_str(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
    std::string message = db != nullptr ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close_v2(db);
    throw BenchError("FTS5: cannot open " + hostPath + ": " + message);
  }
  return db;
}

void Execute(sqlite3* db, const char* sql) {
  if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) Fail(db, sql);
}

sqlite3_stmt* Prepare(sqlite3* db, const char* sql) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) {
    Fail(db, std::string("cannot prepare ") + sql);
  }
  return statement;
}

void BindText(sqlite3* db, sqlite3_stmt* statement, int index, const std::string& text) {
  if (sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()),
                        SQLITE_TRANSIENT) != SQLITE_OK) {
    Fail(db, "cannot bind a value");
  }
}

// The key as an FTS5 phrase: in double quotes, with any double quote in it doubled.
std::string Phrase(const std::string& utf8Key) {
  std::string phrase = "\"";
  for (char c : utf8Key) {
    if (c == '"') phrase += '"';
    phrase += c;
  }
  return phrase + "\"";
}

std::string Utf8(const std::string& sjis) {
  return win32::ToUtf8(win32::FromCp932(sjis));
}

// (word 1 op word 2) op word 3, as the search combines them.
std::string MatchExpression(const Query& query) {
  std::string expression = Phrase(Utf8(query.keys[0]));
  for (size_t w = 1; w < query.keys.size(); ++w) {
    const char* op =
        query.operators.size() >= w && query.operators[w - 1] == "AND" ? " AND " : " OR ";
    expression = "(" + expression + op + Phrase(Utf8(query.keys[w])) + ")";
  }
  return expression;
}

}  // namespace

void Fts5Peer::Closer::operator()(sqlite3* db) const {
  sqlite3_close_v2(db);
}

void Fts5Peer::Finalizer::operator()(sqlite3_stmt* statement) const {
  sqlite3_finalize(statement);
}

double Fts5Peer::Build(const std::string& hostPath, const RecordTexts& utf8) {
  win32::DeleteFileHost(hostPath);  // a missing file is what is wanted
  win32::DeleteFileHost(hostPath + "-journal");
  std::unique_ptr<sqlite3, Closer> db(Open(hostPath, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE));
  Execute(db.get(), kBuildSettings);
  Execute(db.get(), kCreate);
  auto start = std::chrono::steady_clock::now();
  Execute(db.get(), "BEGIN");
  Statement insert(Prepare(db.get(), kInsert));
  for (size_t i = 0; i < utf8.size(); ++i) {
    sqlite3_bind_int64(insert.get(), 1, static_cast<sqlite3_int64>(i + 1));
    BindText(db.get(), insert.get(), 2, utf8.headwords[i]);
    BindText(db.get(), insert.get(), 3, utf8.bodies[i]);
    if (sqlite3_step(insert.get()) != SQLITE_DONE) Fail(db.get(), "cannot insert a row");
    sqlite3_reset(insert.get());
  }
  insert.reset();
  Execute(db.get(), kOptimize);
  Execute(db.get(), "COMMIT");
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

std::string Fts5Peer::Settings() {
  return std::string("SQLite ") + sqlite3_libversion() + "; " + kCreate +
         "; build: " + kBuildSettings + "; searches: " + kLookupSettings +
         ", a connection per thread opened with SQLITE_OPEN_NOMUTEX, SQLITE_CONFIG_MEMSTATUS off";
}

Fts5Peer::Fts5Peer(const std::string& hostPath, const BookRanges& books, const ListPage& list)
    : db_(Open(hostPath, SQLITE_OPEN_READONLY)), books_(books), list_(list) {
  Execute(db_.get(), kLookupSettings);
  all_.reset(Prepare(db_.get(), kAll));
  twoBooks_.reset(Prepare(db_.get(), kTwoBooks));
}

Fts5Peer::~Fts5Peer() = default;

bool Fts5Peer::Answers(const Query& query) const {
  for (const std::string& key : query.keys) {
    if (key.size() < 6) return false;  // two bytes a character
  }
  return query.books.size() <= 2;
}

Answer Fts5Peer::Run(const Query& query) {
  sqlite3_stmt* statement = query.books.empty() ? all_.get() : twoBooks_.get();
  BindText(db_.get(), statement, 1, MatchExpression(query));
  if (!query.books.empty()) {
    int index = 2;
    for (int book : query.books) {
      sqlite3_bind_int64(statement, index++, books_[book - 1].first);
      sqlite3_bind_int64(statement, index++, books_[book - 1].last);
    }
    for (; index <= 5; index += 2) {  // one book: an empty second range
      sqlite3_bind_int64(statement, index, 1);
      sqlite3_bind_int64(statement, index + 1, 0);
    }
  }
  Answer answer;
  const int64_t first = FirstHitOfPage(query.page), last = first + kPageSize - 1;
  int status;
  while ((status = sqlite3_step(statement)) == SQLITE_ROW) {
    ++answer.hits;
    if (answer.hits >= first && answer.hits <= last) {
      answer.records.push_back(static_cast<int32_t>(sqlite3_column_int64(statement, 0)));
    }
  }
  sqlite3_reset(statement);
  if (status != SQLITE_DONE) Fail(db_.get(), "a search failed");
  answer.lines = list_.Lines(answer.records);
  return answer;
}

}  // namespace peers_bench
