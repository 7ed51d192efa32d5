// The probe's SubMakeBookAdp and the floor through the platform's files.
#include "bench/peers/book_pools.h"

#include "bench/peers/bench_data.h"
#include "bench/peers/search_client.h"
#include "bench/support/bench_support.h"
#include "bindings/address_pool_format.h"
#include "platform/com/variant.h"
#include "platform/win32/code_page.h"
#include "platform/win32/file.h"
#include "platform/win32/file_system.h"
#include "platform/win32/path.h"

namespace peers_bench {
using bench::TimeOnce;

BookPools::BookPools(const std::string& dataSet, const std::string& workDir, const std::string& sid)
    : workDir_(workDir), sid_(sid) {
  probe_.Begin(com::Variant(win32::WindowsPath(dataSet) + u"\\"),
               com::Variant(win32::FromCp932(sid)));
  probe_.Text("mWorkDir") = win32::WindowsPath(workDir) + u"\\";
  // Book pool i: from right after book i - 1's last record (0 for the first) to book i's last.
  BookRanges books = ReadBookRanges(dataSet + "/wout/Rec.tbl");
  int32_t n = 0;
  for (const BookRange& book : books) {
    std::vector<int32_t>& pool = pools_.emplace_back();
    for (; n <= book.last; ++n) pool.push_back(n);
  }
}

double BookPools::WriteMs() {
  double ms = TimeOnce([&] { probe_.SubMakeBookAdp(); });
  DeletePools();
  return ms;
}

double BookPools::FloorMs() {
  double ms = TimeOnce([&] {
    for (size_t i = 0; i < pools_.size(); ++i) {
      const std::string path = workDir_ + "/sid" + sid_ + "_book" + std::to_string(i + 1) + ".adp";
      win32::File file =
          win32::File::OpenHost(path, win32::Access::kWrite, win32::Disposition::kCreateAlways);
      if (!address_pool::WriteAll(file, pools_[i]) || !file.Close()) {
        throw BenchError("cannot write " + path);
      }
    }
  });
  DeletePools();
  return ms;
}

uint64_t BookPools::Bytes() const {
  uint64_t bytes = 0;
  for (const auto& pool : pools_) bytes += pool.size() * sizeof(int32_t);
  return bytes;
}

void BookPools::DeletePools() const {
  for (int book = 1; book <= 12; ++book) {
    win32::DeleteFileHost(workDir_ + "/sid" + sid_ + "_book" + std::to_string(book) + ".adp");
  }
}

}  // namespace peers_bench
