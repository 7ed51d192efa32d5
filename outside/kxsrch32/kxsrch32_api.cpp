// Loading the exports of the built library and the index helpers of the tests.
#include "outside/kxsrch32/kxsrch32_api.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "outside/kxsrch32/btree_writer.h"
#include "platform/win32/library.h"
#include "tests/support/test_support.h"

namespace kxsrch32_test {
namespace {

template <class Function>
Function Resolve(const win32::Library& library, const char* name) {
  void* address = library.GetProcAddress(name);
  if (address == nullptr) {
    std::fprintf(stderr, "libKXSRCH32.so does not export %s\n", name);
    std::abort();
  }
  return reinterpret_cast<Function>(address);
}

Exports Load() {
  static win32::Library library =
      win32::Library::Load(test_support::BuildLibrary("libKXSRCH32.so"));
  if (!library.IsLoaded()) {
    std::fprintf(stderr, "cannot load libKXSRCH32.so: %s\n", win32::Library::LoadError().c_str());
    std::abort();
  }
  return Exports{Resolve<decltype(Exports::open)>(library, "kxbtopen"),
                 Resolve<decltype(Exports::search)>(library, "kxbtsrch"),
                 Resolve<decltype(Exports::close)>(library, "kxbtclos")};
}

}  // namespace

const Exports& Api() {
  static const Exports exports = Load();
  return exports;
}

BTSEARCH ServerSearchBlock() {
  BTSEARCH search{};
  search.method = 1;
  search.Search = 5;
  search.pos = 1;
  search.upper = 31;
  search.lower = 0;
  search.max = 10000000;
  return search;
}

OpenedIndex OpenIndex(const std::string& path) {
  OpenedIndex index;
  index.search = ServerSearchBlock();
  index.status = Api().open(&index.tree, &index.search, path.c_str());
  return index;
}

SearchOutcome SearchIndex(OpenedIndex& index, const std::string& key, const std::string& poolPath) {
  SearchOutcome outcome;
  std::remove(poolPath.c_str());
  outcome.status = Api().search(&index.tree, &index.search, key.c_str(), poolPath.c_str());
  outcome.count = index.search.Cnt;
  if (test_support::Exists(poolPath)) outcome.pool = test_support::ReadFile(poolPath);
  return outcome;
}

void WriteIndex(const std::string& hostPath, const Entries& entries, uint32_t pageSize) {
  kxsrch32::BTreeWriter writer(pageSize);
  for (const auto& [key, record] : entries) writer.Add(key, record);
  std::string error;
  ASSERT_TRUE(writer.Write(hostPath, &error)) << error;
}

std::string PoolBytes(const std::vector<int32_t>& records) {
  std::string bytes;
  for (int32_t record : records) {
    auto value = static_cast<uint32_t>(record);
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>(value >> (8 * i)));
  }
  return bytes;
}

}  // namespace kxsrch32_test
