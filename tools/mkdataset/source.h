// The content of a data set as the builder holds it: records with their Shift-JIS texts and
// the titles of the twelve books, read from a JSON-lines source or made up by the synthetic
// generator. Plain values; not thread-safe while being changed.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace mkdataset {

inline constexpr int kBookCount = 12;

// The tables of the auxiliary content, in the order of their content files.
enum class AuxTable { kKo, kDo, kZu, kSa };
inline constexpr std::array<std::string_view, 4> kAuxTableNames = {"ko", "do", "zu", "sa"};

// The drug fields, in the order of their lookup modes 1..6 in the drug index.
enum class DrugField { kName, kIndication, kContraindication, kSideEffect, kEfficacyClass, kMaker };
inline constexpr int kDrugFieldCount = 6;
inline constexpr std::array<std::string_view, kDrugFieldCount> kDrugFieldNames = {
    "name", "indication", "contraindication", "side_effect", "efficacy_class", "maker"};

struct AuxEntry {
  AuxTable table = AuxTable::kKo;
  std::string html;
};

// Every text is Shift-JIS. A missing drug field and an empty one are the same.
struct Record {
  int book = 1;  // 1..12
  std::string headword;
  std::string body;
  bool hasDrug = false;
  std::array<std::string, kDrugFieldCount> drug;
  std::vector<std::string> codes;
  std::vector<AuxEntry> aux;
  int sourceLine = 0;  // 0 when the record has no source line

  const std::string& Drug(DrugField field) const { return drug[static_cast<int>(field)]; }
};

struct Source {
  std::array<std::string, kBookCount> bookTitles;  // Shift-JIS
  bool hasBookTitles = false;   // titles given by the source rather than the defaults
  std::vector<Record> records;  // in source order
};

// "第1巻" ... "第12巻" in Shift-JIS.
std::array<std::string, kBookCount> DefaultBookTitles();

// The records in data-set order: by book, and within a book in source order. Record n of the
// data set is element n - 1.
std::vector<const Record*> DataSetOrder(const Source& source);

}  // namespace mkdataset
