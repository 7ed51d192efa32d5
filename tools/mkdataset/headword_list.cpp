// Splitting, trimming and collecting headwords.
#include "tools/mkdataset/headword_list.h"

#include <algorithm>
#include <unordered_set>

#include "tools/mkdataset/key_text.h"
#include "tools/mkdataset/sjis_text.h"

namespace mkdataset {
namespace {

constexpr std::string_view kIdeographicSpace = "\x81\x40";
constexpr std::string_view kListSeparators[] = {"\x81\x41", "\x81\x43", ","};  // 、 ， ,

bool IsSeparator(std::string_view character) {
  for (std::string_view separator : kListSeparators) {
    if (character == separator) return true;
  }
  return false;
}

bool IsBlank(std::string_view character) {
  return character == " " || character == "\t" || character == kIdeographicSpace;
}

std::string_view Trim(std::string_view piece) {
  // Leading blanks fall on character boundaries; trailing ones are found by walking forward,
  // since a trail byte may look like a blank's byte.
  size_t start = 0;
  while (start < piece.size() && IsBlank(piece.substr(start, CharLength(piece, start)))) {
    start += CharLength(piece, start);
  }
  size_t end = start;
  for (size_t i = start; i < piece.size();) {
    size_t length = CharLength(piece, i);
    i += length;
    if (!IsBlank(piece.substr(i - length, length))) end = i;
  }
  return piece.substr(start, end - start);
}

}  // namespace

std::vector<std::string_view> HeadwordPieces(std::string_view value, bool isList) {
  std::vector<std::string_view> pieces;
  size_t start = 0;
  auto addPiece = [&](size_t end) {
    std::string_view piece = Trim(value.substr(start, end - start));
    if (!piece.empty()) pieces.push_back(piece);
  };
  for (size_t i = 0; isList && i < value.size();) {
    size_t length = CharLength(value, i);
    if (IsSeparator(value.substr(i, length))) {
      addPiece(i);
      start = i + length;
    }
    i += length;
  }
  addPiece(value.size());
  return pieces;
}

std::vector<Headword> HeadwordList(const std::vector<const Record*>& records, DrugField field) {
  std::vector<Headword> list;
  std::unordered_set<std::string> seen;
  for (const Record* record : records) {
    if (!record->hasDrug) continue;
    for (std::string_view piece :
         HeadwordPieces(record->Drug(field), field == DrugField::kIndication)) {
      std::string key = NormaliseText(piece);
      if (key.empty() || seen.count(key) != 0) continue;
      seen.insert(key);
      list.push_back({std::move(key), std::string(piece)});
    }
  }
  std::sort(list.begin(), list.end(),
            [](const Headword& a, const Headword& b) { return a.key < b.key; });
  return list;
}

}  // namespace mkdataset
