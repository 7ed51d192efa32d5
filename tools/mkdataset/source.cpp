// Default titles and record order.
#include "tools/mkdataset/source.h"

#include <algorithm>

#include "tools/mkdataset/sjis_text.h"

namespace mkdataset {

std::array<std::string, kBookCount> DefaultBookTitles() {
  std::array<std::string, kBookCount> titles;
  std::string dai, kan;
  AppendCodePoint(U'第', &dai);
  AppendCodePoint(U'巻', &kan);
  for (int i = 0; i < kBookCount; ++i) titles[i] = dai + std::to_string(i + 1) + kan;
  return titles;
}

std::vector<const Record*> DataSetOrder(const Source& source) {
  std::vector<const Record*> order;
  order.reserve(source.records.size());
  for (const Record& record : source.records) order.push_back(&record);
  std::stable_sort(order.begin(), order.end(),
                   [](const Record* a, const Record* b) { return a->book < b->book; });
  return order;
}

}  // namespace mkdataset
