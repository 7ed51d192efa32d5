// What the full-text tests share: Shift-JIS text from UTF-8 literals, small indexes written by
// IndexWriter, and the naive substring search that lookups are compared with. Not thread-safe.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "outside/fulltext/index_writer.h"
#include "platform/win32/code_page.h"

namespace fulltext::testing {

inline std::string Sjis(std::string_view utf8) {
  return win32::ToCp932(win32::FromUtf8(utf8));
}

// A record as a test writes it: number and, per mode, segments (Shift-JIS).
struct TestRecord {
  int32_t number;
  std::vector<std::vector<std::string>> modes;
};

inline void WriteIndex(const std::string& hostPath, int modeCount,
                       const std::vector<TestRecord>& records) {
  IndexWriter writer(modeCount);
  std::string error;
  for (const TestRecord& record : records) {
    std::vector<std::vector<std::string_view>> views;
    for (const auto& segments : record.modes) views.emplace_back(segments.begin(), segments.end());
    ASSERT_TRUE(writer.Add(record.number, views, &error)) << error;
  }
  ASSERT_TRUE(writer.Write(hostPath, &error)) << error;
}

// The records in which `key` (Shift-JIS, after any anchor) occurs under `mode`, by comparing
// at every character boundary of every segment (at segment starts only when anchored).
inline std::vector<int32_t> NaiveHits(const std::vector<TestRecord>& records, int mode,
                                      const std::string& key, bool anchored) {
  std::vector<int32_t> hits;
  for (const TestRecord& record : records) {
    if (static_cast<size_t>(mode) > record.modes.size()) continue;
    bool found = false;
    for (const std::string& segment : record.modes[static_cast<size_t>(mode - 1)]) {
      for (size_t at = 0; !found && at + key.size() <= segment.size(); at += 2) {
        found = segment.compare(at, key.size(), key) == 0;
        if (anchored) break;
      }
    }
    if (found) hits.push_back(record.number);
  }
  return hits;
}

}  // namespace fulltext::testing
