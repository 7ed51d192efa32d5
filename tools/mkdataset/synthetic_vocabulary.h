// The word lists of the synthetic generator, in Shift-JIS: a few thousand medical terms made
// from stems and endings, with the particles, predicates and names that glue them into text.
// Built once per process; thread-safe to read.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace mkdataset {

struct Vocabulary {
  std::vector<std::string> drugs;     // katakana drug names
  std::vector<std::string> diseases;  // kanji disease terms, some with a modifier
  std::vector<std::string> symptoms;
  std::vector<std::string> headwords;  // what a non-drug record is about, in Zipf rank order
  std::vector<std::string> terms;      // every term a body draws, in Zipf rank order
  std::vector<std::string> particles;
  std::vector<std::string> predicates;
  std::vector<std::string> formulations;
  std::vector<std::string> efficacyClasses;
  std::vector<std::string> makers;
  std::vector<std::string> auxCaptions;
  std::array<std::string, 12> bookTitles;
};

const Vocabulary& SyntheticVocabulary();

}  // namespace mkdataset
