// Whole-pool reads and writes.
#include "search/hitset/address_pool.h"

#include <unistd.h>

#include <atomic>
#include <bit>

#include "common/automation_error.h"
#include "common/vb_file.h"
#include "platform/win32/file_system.h"

namespace mirvale {

static_assert(std::endian::native == std::endian::little, "pools are little-endian");

std::vector<int32_t> ReadPool(const std::u16string& path) {
  std::vector<int32_t> records;
  AppendPool(path, records);
  return records;
}

void AppendPool(const std::u16string& path, std::vector<int32_t>& records) {
  vb::BinaryFile file = vb::BinaryFile::OpenRead(path);
  file.AdviseRandomAccess();
  const size_t start = records.size();
  records.resize(start + file.Length() / sizeof(int32_t));
  size_t got = file.GetSome(0, records.data() + start, (records.size() - start) * sizeof(int32_t));
  records.resize(start + got / sizeof(int32_t));  // the file shrank between measuring and reading
  file.Close();
}

void ReplacePool(const std::u16string& path, std::span<const int32_t> records) {
  static std::atomic<unsigned> counter{0};
  std::u16string temporary = path + u".new";
  for (char c : std::to_string(::getpid()) + "-" + std::to_string(counter++)) temporary += c;
  try {
    vb::BinaryFile file = vb::BinaryFile::Create(temporary);
    file.Put(0, records.data(), records.size_bytes());
    file.Close();
    vb::RenameReplacing(temporary, path);
  } catch (...) {
    win32::DeleteFile(temporary);
    throw;
  }
}

}  // namespace mirvale
