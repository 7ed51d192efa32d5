// What the tests of mkdataset share: Shift-JIS literals, and readers of the data-set files
// that follow the documented formats byte for byte (independently of the writers).
// Header-only; thread-safe.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "outside/fulltext/index_reader.h"
#include "outside/fulltext/index_writer.h"
#include "outside/kxcom/kxcom_core.h"
#include "outside/kxsrch32/btree_reader.h"
#include "tests/support/test_support.h"
#include "tools/mkdataset/sjis_text.h"

namespace mkdataset::testing {

// The Shift-JIS form of a UTF-8 literal that code page 932 holds.
inline std::string Sjis(std::string_view utf8) {
  std::string sjis;
  char32_t bad = 0;
  EXPECT_TRUE(Utf8ToShiftJis(utf8, &sjis, &bad)) << CodePointName(bad);
  return sjis;
}

inline std::string Utf8(std::string_view sjis) {
  return ShiftJisToUtf8(sjis);
}

inline int32_t Int32At(const std::string& bytes, size_t offset) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[offset + i]);
  return static_cast<int32_t>(value);
}

// The lines of <dir>/<name>.lst as UTF-8, read through L from the .inf: record n at (n-1)*L,
// up to its NUL. Fails the test when the files do not follow that layout.
inline std::vector<std::string> ReadListLines(const std::string& dir, const std::string& name) {
  std::string info = test_support::ReadFile(dir + "/" + name + ".inf");
  EXPECT_GE(info.size(), 3u);
  EXPECT_EQ(info.substr(info.size() - 2), "\r\n");
  size_t length = std::stoul(info.substr(0, info.size() - 2));
  EXPECT_EQ(std::to_string(length) + "\r\n", info);
  std::string list = test_support::ReadFile(dir + "/" + name + ".lst");
  EXPECT_EQ(list.size() % length, 0u);
  std::vector<std::string> lines;
  size_t longest = 0;
  for (size_t at = 0; at + length <= list.size(); at += length) {
    std::string record = list.substr(at, length);
    size_t nul = record.find('\0');
    EXPECT_NE(nul, std::string::npos);
    EXPECT_EQ(record.find_first_not_of('\0', nul), std::string::npos) << "filler after the NUL";
    longest = std::max(longest, nul);
    lines.push_back(Utf8(record.substr(0, nul)));
  }
  if (!lines.empty()) {
    EXPECT_EQ(length, longest + 1);
  }
  return lines;
}

// The entries of the content pair <dir>/<name>.tbl/.dat, unscrambled, as UTF-8. Fails the test
// unless the entries lie one after the other and fill the .dat.
inline std::vector<std::string> ReadContent(const std::string& dir, const std::string& name,
                                            std::string_view key) {
  std::string table = test_support::ReadFile(dir + "/" + name + ".tbl");
  std::string data = test_support::ReadFile(dir + "/" + name + ".dat");
  EXPECT_EQ(table.size() % 8, 0u);
  std::vector<std::string> entries;
  size_t expected = 0;
  for (size_t at = 0; at + 8 <= table.size(); at += 8) {
    size_t position = static_cast<size_t>(Int32At(table, at));
    size_t size = static_cast<size_t>(Int32At(table, at + 4));
    EXPECT_EQ(position, expected);
    EXPECT_LE(position + size, data.size());
    if (position + size > data.size()) break;
    std::string plain(size, '\0');
    kxcom::Scramble(reinterpret_cast<const unsigned char*>(data.data() + position), size, key,
                    reinterpret_cast<unsigned char*>(plain.data()));
    entries.push_back(Utf8(plain));
    expected = position + size;
  }
  EXPECT_EQ(expected, data.size());
  return entries;
}

// The records in which the Shift-JIS key `key` occurs under `mode` of the full-text index
// `name` in `dir`.
inline std::vector<int32_t> FindFullText(const std::string& dir, const std::string& name, int mode,
                                         const std::string& key) {
  std::string bytes = test_support::ReadFile(dir + "/" + fulltext::IndexWriter::FileName(name));
  fulltext::Index index;
  EXPECT_EQ(index.Open(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()),
            fulltext::kOk)
      << name;
  std::vector<int32_t> hits;
  EXPECT_EQ(index.Find(mode, key, &hits), fulltext::kOk) << name << " mode " << mode;
  return hits;
}

inline uint32_t FullTextRecordCount(const std::string& dir, const std::string& name) {
  std::string bytes = test_support::ReadFile(dir + "/" + fulltext::IndexWriter::FileName(name));
  fulltext::Index index;
  EXPECT_EQ(index.Open(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()),
            fulltext::kOk)
      << name;
  return index.recordCount();
}

// The record numbers under the Shift-JIS key `key` in the B-tree at `path`.
inline std::vector<int32_t> FindBTree(const std::string& path, const std::string& key,
                                      kxsrch32::Match match = kxsrch32::Match::kExact) {
  std::unique_ptr<kxsrch32::BTreeIndex> index;
  EXPECT_EQ(kxsrch32::BTreeIndex::Open(path, &index), kxsrch32::kOk) << path;
  std::vector<int32_t> records;
  if (index) {
    EXPECT_EQ(index->Search(key, match, 1000000, &records), kxsrch32::kOk);
  }
  return records;
}

}  // namespace mkdataset::testing
