// Writing address pool files in chunks through a temporary file.
#include "outside/kxsrch32/pool_file.h"

#include <algorithm>
#include <string>

#include "outside/kxsrch32/btree_format.h"
#include "outside/kxsrch32/temp_file.h"
#include "platform/win32/path.h"

namespace kxsrch32 {
namespace {

constexpr size_t kChunkRecords = 16384;

}  // namespace

bool WritePoolFile(std::string_view ansiPath, const std::vector<int32_t>& records) {
  std::string host;
  if (ansiPath.empty() || !win32::HostPathA(ansiPath, &host)) return false;
  std::string error;
  TempFile temp(host, &error);
  if (!temp.IsOpen()) return false;
  std::vector<unsigned char> chunk(4 * kChunkRecords);
  for (size_t first = 0; first < records.size(); first += kChunkRecords) {
    size_t count = std::min(kChunkRecords, records.size() - first);
    for (size_t i = 0; i < count; ++i) {
      Store32(&chunk[4 * i], static_cast<uint32_t>(records[first + i]));
    }
    if (!temp.file().Write(chunk.data(), 4 * count)) return false;
  }
  return temp.Commit(&error);
}

}  // namespace kxsrch32
