// Test helpers: the exports of libKXSRCH32.so reached as the search server reaches them,
// through the library file of the build loaded by name, and small builders of index files.
// Thread-safe once Api() has returned.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "bindings/kxsrch32.h"

namespace kxsrch32_test {

struct Exports {
  int16_t (*open)(KXBTREE*, BTSEARCH*, const char*);
  int16_t (*search)(KXBTREE*, BTSEARCH*, const char*, const char*);
  int16_t (*close)(BTSEARCH*);
};

// The exports of build/lib/libKXSRCH32.so, loaded once per process; aborts the test program
// when the library or an export is missing.
const Exports& Api();

// The search block as the server prepares it before kxbtopen.
BTSEARCH ServerSearchBlock();

// An index opened through kxbtopen with the server's control values.
struct OpenedIndex {
  int16_t status = 0;
  KXBTREE tree{};
  BTSEARCH search{};
};
OpenedIndex OpenIndex(const std::string& path);

// The outcome of one kxbtsrch: its status, Cnt and the pool file's bytes ("" when absent).
struct SearchOutcome {
  int16_t status = 0;
  int32_t count = 0;
  std::string pool;
};
SearchOutcome SearchIndex(OpenedIndex& index, const std::string& key, const std::string& poolPath);

using Entries = std::vector<std::pair<std::string, int32_t>>;

// Writes `entries` as an index with pages of `pageSize` bytes; fails the test on error.
void WriteIndex(const std::string& hostPath, const Entries& entries, uint32_t pageSize);

// The pool bytes of `records`: each as 4 bytes little-endian.
std::string PoolBytes(const std::vector<int32_t>& records);

}  // namespace kxsrch32_test
