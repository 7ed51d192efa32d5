// The interim client over the engine's COM interface, the bindings of the pool library and the
// platform's files. The pool names follow the search server's: word pools, the pair's pool,
// the words' pool, twelve book pools, the books' pool and the final pool of one session.
#include "bench/peers/ours_interim.h"

#include "bench/support/servers.h"
#include "bindings/address_pool_format.h"
#include "bindings/full_text_engine.h"
#include "bindings/outside_calls.h"
#include "platform/com/com_ptr.h"
#include "platform/win32/file.h"
#include "platform/win32/file_system.h"

namespace peers_bench {
namespace {

const std::string kWordPools[3] = {"sid1_tmp1.adp", "sid1_tmp2.adp", "sid1_tmp3.adp"};
const std::string kPairPool = "sid1_tmp.adp";
const std::string kWordsPool = "sid1_words.adp";
const std::string kBooksPool = "sid1_books.adp";
const std::string kResultPool = "sid1.adp";
constexpr int32_t kAnd = 2, kOr = 3;

std::string BookPool(int book) {
  return "sid1_book" + std::to_string(book) + ".adp";
}

}  // namespace

FullTextLookup::FullTextLookup(const std::string& indexDir, const std::string& workDir)
    : ansiIndexDir_(bench::AnsiDirectory(indexDir)),
      workDir_(workDir),
      ansiWorkDir_(bench::AnsiDirectory(workDir)) {
  if (!win32::CreateDirectoriesHost(workDir)) throw BenchError("cannot create " + workDir);
}

long FullTextLookup::Find(const std::string& key, const std::string& poolName) {
  com::ComPtr<IFullTextEngine> engine = bench::CreateFullTextEngine();
  std::string dataDir = ansiIndexDir_, indexName = "tessara", workDir = ansiWorkDir_;
  std::string pool = poolName, text = key;
  LONG hits = 0;
  HRESULT hr = engine->FindWord(dataDir.data(), indexName.data(), workDir.data(), pool.data(),
                                text.data(), 1, &hits);
  if (FAILED(hr)) throw BenchError("FindWord failed: " + bench::Hex(hr));
  if (hits < 0) throw BenchError("FindWord status " + std::to_string(hits));
  return hits;
}

InterimOurs::InterimOurs(FullTextLookup& lookup, const std::string& bookTablePath,
                         const ListPage& list)
    : lookup_(lookup), bookTablePath_(bookTablePath), list_(list) {}

Answer InterimOurs::Run(const Query& query) {
  written_.clear();
  LookUpWords(query);
  CombineWords(query);
  Answer answer;
  answer.hits = RestrictToBooks(query);
  answer.records = PageRecords(answer.hits, query.page);
  answer.lines = list_.Lines(answer.records);
  DeleteWorkFiles();
  return answer;
}

void InterimOurs::LookUpWords(const Query& query) {
  for (size_t w = 0; w < query.keys.size(); ++w) {
    lookup_.Find(query.keys[w], kWordPools[w]);
    written_.push_back(kWordPools[w]);
  }
}

// Words 1 and 2 into the pair's pool, then word 3 with it into the words' pool; a single pool
// is copied, as the search server's combination does.
int32_t InterimOurs::CombineWords(const Query& query) {
  size_t words = query.keys.size();
  auto operation = [&](size_t connector) {
    return query.operators.size() > connector && query.operators[connector] == "AND" ? kAnd : kOr;
  };
  if (words >= 2) {
    StdAddress(operation(0), {kWordPools[0], kWordPools[1]}, kPairPool, "words 1 and 2");
  } else {
    StdAddress(kOr, {kWordPools[0]}, kPairPool, "word 1");
  }
  if (words == 3) return StdAddress(operation(1), {kWordPools[2], kPairPool}, kWordsPool, "word 3");
  return StdAddress(kOr, {kPairPool}, kWordsPool, "the words");
}

int32_t InterimOurs::RestrictToBooks(const Query& query) {
  if (query.books.empty()) return StdAddress(kOr, {kWordsPool}, kResultPool, "all books");
  WriteBookPools();
  std::vector<std::string> selected;
  for (int book : query.books) selected.push_back(BookPool(book));
  StdAddress(kOr, selected, kBooksPool, "the selected books");
  return StdAddress(kAnd, {kWordsPool, kBooksPool}, kResultPool, "words in books");
}

// Book pool i holds every record number after the end of book i - 1 (from 0 for the first)
// up to the end of book i.
void InterimOurs::WriteBookPools() {
  BookRanges books = ReadBookRanges(bookTablePath_);  // the request reads the table itself
  int32_t n = 0;
  for (int book = 1; book <= 12; ++book) {
    std::string name = BookPool(book);
    win32::File pool = win32::File::OpenHost(lookup_.workDir() + "/" + name, win32::Access::kWrite,
                                             win32::Disposition::kCreateAlways);
    if (!pool.IsOpen()) throw BenchError("cannot create " + name);
    written_.push_back(name);
    address_pool::Writer writer(pool);
    for (; n <= books[size_t(book - 1)].last; ++n) writer.Add(n);
    if (!writer.Flush() || !pool.Close()) throw BenchError("cannot write " + name);
  }
}

int32_t InterimOurs::StdAddress(int32_t operation, const std::vector<std::string>& pools,
                                const std::string& output, const char* step) {
  std::string list;
  for (const std::string& pool : pools) list += (list.empty() ? "" : ",") + pool;
  std::string outputPath = lookup_.ansiWorkDir() + output;
  int32_t result = bindings::KxStdAddressX(operation, lookup_.ansiWorkDir().c_str(), list.c_str(),
                                           ",", outputPath.c_str(), lookup_.ansiWorkDir().c_str());
  written_.push_back(output);
  if (result < 0) {
    throw BenchError(std::string("KxStdAddressX (") + step + ") status " + std::to_string(result));
  }
  return result;
}

std::vector<int32_t> InterimOurs::PageRecords(int64_t hits, int page) const {
  std::vector<int32_t> records(static_cast<size_t>(HitsOnPage(hits, page)));
  if (records.empty()) return records;
  win32::File pool = win32::File::OpenHost(lookup_.workDir() + "/" + kResultPool,
                                           win32::Access::kRead, win32::Disposition::kOpenExisting);
  size_t got = 0;
  if (!pool.IsOpen() ||
      !address_pool::ReadWindow(pool, uint64_t(FirstHitOfPage(page) - 1), records.size(),
                                records.data(), &got) ||
      got != records.size()) {
    throw BenchError("cannot read the page from the final pool");
  }
  return records;
}

void InterimOurs::DeleteWorkFiles() {
  for (const std::string& name : written_) {
    win32::DeleteFileHost(lookup_.workDir() + "/" + name);
  }
  written_.clear();
}

}  // namespace peers_bench
