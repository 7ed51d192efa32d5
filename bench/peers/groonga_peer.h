// The peer Groonga, in process through libgroonga: a table Records without key (so that _id is
// the record number) with the columns headword and body holding the records' keys in UTF-8, and
// a lexicon with TokenBigram and no normaliser (the texts are normalised already) whose index
// column has positions and one section per column, so that a phrase never spans the two; and
// the book of each record in an indexed column, since a filter on _id ranges joined by OR makes
// Groonga scan every record (some 180 ms at 10^6) where the book index takes 10 to 40 ms. A
// search is one select command: the quoted keys joined by AND/OR, the books as a filter, one
// page, with the cache off and no match escalation. Not thread-safe: one GroongaPeer per thread,
// those of other threads made from the first.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "bench/peers/bench_data.h"
#include "bench/peers/list_page.h"
#include "bench/peers/search_client.h"

namespace peers_bench {

class GroongaPeer : public SearchClient {
 public:
  // Makes the database in the directory `hostDir` (replacing it): the records with their books
  // loaded first, then the indexes built over them. Returns the wall time in milliseconds.
  // Throws BenchError.
  static double Build(const std::string& hostDir, const RecordTexts& utf8, const BookRanges& books);
  // The Groonga version and the schema.
  static std::string Settings();

  GroongaPeer(const std::string& hostDir, const ListPage& list);
  // Another context on the database `owner` opened (grn_ctx_use), for another thread, as
  // Groonga's own server gives each worker thread a context; `owner` outlives it.
  explicit GroongaPeer(const GroongaPeer& owner);
  ~GroongaPeer() override;

  std::string Name() const override { return "groonga"; }
  bool Answers(const Query&) const override { return true; }
  Answer Run(const Query& query) override;

 private:
  struct Context;
  std::unique_ptr<Context> context_;
  const ListPage& list_;
};

// The database's file in `hostDir`.
std::string GroongaDatabasePath(const std::string& hostDir);

}  // namespace peers_bench
