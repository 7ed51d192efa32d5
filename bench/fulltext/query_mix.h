// The fixed query mix of the benchmark: real medical words of the synthetic vocabulary, which
// every synthetic data set holds (common: in more than a tenth of 10^6 records, middling: in a
// few thousand, rare: in fewer than a hundred), as one, two and three words with AND and OR,
// over all books or two, on page 1 or page 50; the per-book search over three books; the drug
// search with two and with four field conditions; and the headword search by a prefix of one
// and of three characters. Thread-safe; no state.
#pragma once

#include <string>
#include <vector>

#include "bench/support/late_call.h"

namespace fulltext_bench {

struct QueryClass {
  std::string name;        // e.g. "2 words c AND m, all books, page 1"
  const char16_t* method;  // SearchTessaraI, SearchTessaraI0, SearchTessaraI2, SearchBTreeI
  std::vector<bench::Query> queries;  // of the kind of arguments that `method` takes
};

// The classes for the data set at `root` (Windows-style, ending in "\"), 20 hits a page.
std::vector<QueryClass> QueryMix(const std::u16string& root);

// "高血圧 AND アスピリン", "適応症「胃潰瘍」製薬会社「北星製薬」", "薬品名「アムロ」" in UTF-8,
// for the report.
std::string Describe(const bench::SearchArguments& query);
std::string Describe(const bench::Query& query);

}  // namespace fulltext_bench
