// Choosing keys by exact counts, and the fixed list of query shapes.
#include "bench/peers/query_mix.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>

#include "tools/mkdataset/key_text.h"
#include "tools/mkdataset/sjis_text.h"
#include "tools/mkdataset/synthetic_vocabulary.h"

namespace peers_bench {
namespace {

// Picks the search keys of a benchmark by how many records hold them, then combines them into
// named classes of queries. ChooseKeys runs the candidates through the caller's counter, groups
// them by length and band with BandOf, and lets Choose pick a few from each group. BuildMix then
// walks the fixed shapes and fills their terms from that table, so ChooseKeys has to run first.
// Nothing is random and ties are broken by a hash, so equal counts lead to equal queries.
struct Candidate {
  std::string word, key;
  bool real = false;
};

// The distinct keys worth counting: every real word and every kanji of one, and the
// synthetic terms at ranks spread over the whole Zipf list (every one of the first 200, every
// tenth to 2000, every fiftieth beyond), of the lengths the mix asks for.
std::vector<Candidate> Candidates() {
  const mkdataset::Vocabulary& v = mkdataset::SyntheticVocabulary();
  std::vector<Candidate> candidates;
  std::set<std::string> seen;
  auto add = [&](const std::string& word, bool real) {
    // Duplicates are judged on the normalised key, and the first word to produce a key wins. Real
    // words are added before synthetic terms, so a key that both kinds yield stays marked as real.
    std::string key = mkdataset::NormaliseText(word);
    size_t length = key.size() / 2;
    bool wanted = std::find(std::begin(kKeyLengths), std::end(kKeyLengths), int(length)) !=
                  std::end(kKeyLengths);
    if (wanted && seen.insert(key).second) candidates.push_back({word, key, real});
  };
  for (const std::string& word : v.realWords) add(word, true);
  for (const std::string& word : v.realWords) {  // the kanji of real words, as one-character words
    for (size_t i = 0; i < word.size(); i += mkdataset::CharLength(word, i)) {
      if (static_cast<unsigned char>(word[i]) >= 0x88) add(word.substr(i, 2), true);
    }
  }
  for (size_t rank = 0; rank < v.terms.size(); rank += rank < 200 ? 1 : rank < 2000 ? 10 : 50) {
    add(v.terms[rank], false);
  }
  return candidates;
}

double Scale(size_t records) {
  return double(records) / 1e6;
}

// Rare keys have fewer hits than this, and than the middling band's lowest.
double RareLimit(size_t records) {
  // At 10^6 records the limit is 100. At 10^4 it is 10, just where the middling band then starts,
  // so the two bands do not overlap.
  return std::min(100.0, 1000 * Scale(records));
}

// The hit count that Choose aims for within a band: 30, 5000 and 200000 at 10^6 records, and 3, 50
// and 2000 at 10^4.
double Target(Band band, size_t records) {
  double scale = Scale(records);
  switch (band) {
    case Band::kRare:
      return RareLimit(records) * 0.3;
    case Band::kMiddling:
      return 5000 * scale;
    case Band::kCommon:
      break;
  }
  return 200000 * scale;
}

// A fixed order among equals that does not favour low codes.
uint64_t Scatter(const std::string& key) {
  // The FNV-1a hash. Bytes are read as unsigned char, because a signed byte above 0x7F would be
  // sign-extended and change the upper bits. The product wraps modulo 2^64.
  uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : key) hash = (hash ^ c) * 1099511628211ull;
  return hash;
}

// True when `text` holds `key` at a character boundary (both are double-byte characters).
bool HoldsKey(const std::string& text, const std::string& key) {
  // A match at an odd offset joins the second byte of one character to the first byte of the next.
  // It is passed over and the search resumes one byte later, as a true match may still follow.
  for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
    if (at % 2 == 0) return true;
  }
  return false;
}

// A key also holds itself, so one that is already chosen counts as nested. Choose relies on this
// to go over its list three times without picking a key twice.
bool Nested(const std::string& key, const std::vector<ChosenKey>& chosen) {
  for (const ChosenKey& other : chosen) {
    if (HoldsKey(key, other.key) || HoldsKey(other.key, key)) return true;
  }
  return false;
}

std::vector<ChosenKey> Choose(std::vector<ChosenKey> eligible, Band band, size_t records,
                              int perClass) {
  double target = Target(band, records);
  std::sort(eligible.begin(), eligible.end(), [&](const ChosenKey& a, const ChosenKey& b) {
    if (a.real != b.real) return a.real;
    // On a log scale a half and a double are about equally far: for a target of 5000, so are 2500
    // and 10000 hits.
    double da = std::fabs(std::log((a.hits + 0.5) / target));
    double db = std::fabs(std::log((b.hits + 0.5) / target));
    if (da != db) return da < db;
    return Scatter(a.key) < Scatter(b.key);
  });
  bool anySynthetic =
      std::any_of(eligible.begin(), eligible.end(), [](const ChosenKey& k) { return !k.real; });
  // With perClass 3 and a synthetic key on offer, real keys get two places and leave the third.
  // Without one, all three are open to real keys.
  const size_t wanted = size_t(perClass), realRoom = anySynthetic ? wanted - 1 : wanted;
  std::vector<ChosenKey> chosen;
  auto fits = [&](const ChosenKey& k) { return !Nested(k.key, chosen); };
  for (const ChosenKey& k : eligible) {
    if (k.real && chosen.size() < realRoom && fits(k)) chosen.push_back(k);
  }
  for (const ChosenKey& k : eligible) {
    if (!k.real && chosen.size() < wanted && fits(k)) {
      chosen.push_back(k);
      break;
    }
  }
  for (const ChosenKey& k : eligible) {  // whatever is left, when a kind ran short
    if (chosen.size() < wanted && fits(k)) chosen.push_back(k);
  }
  return chosen;
}

struct Term {
  int length;
  Band band;
};

// operators[i] joins terms i and i + 1, so there is one operator fewer than terms. An empty books
// list stands for all books.
struct Shape {
  std::vector<Term> terms;
  std::vector<const char*> operators;
  std::vector<int> books;
  int page = 1;
};

constexpr Band c = Band::kCommon, m = Band::kMiddling, r = Band::kRare;

std::vector<Shape> Shapes() {
  std::vector<Shape> shapes;
  for (int length : kKeyLengths) {
    for (Band band : {c, m, r}) shapes.push_back({{{length, band}}, {}, {}, 1});
  }
  const std::vector<Shape> more = {
      {{{2, c}}, {}, {}, 50},
      {{{3, c}}, {}, {}, 50},
      {{{7, c}}, {}, {}, 50},
      {{{3, m}}, {}, {}, 50},
      {{{3, c}}, {}, {2, 5}, 1},
      {{{3, m}}, {}, {2, 5}, 1},
      {{{3, r}}, {}, {2, 5}, 1},
      {{{7, c}}, {}, {2, 5}, 50},
      {{{3, c}, {3, c}}, {"AND"}, {}, 1},
      {{{3, c}, {5, m}}, {"AND"}, {}, 1},
      {{{7, c}, {3, r}}, {"AND"}, {}, 1},
      {{{2, c}, {2, m}}, {"AND"}, {}, 1},
      {{{3, m}, {4, m}}, {"OR"}, {}, 1},
      {{{5, c}, {3, c}}, {"OR"}, {}, 1},
      {{{5, c}, {3, c}}, {"OR"}, {}, 50},
      {{{3, c}, {4, c}, {5, m}}, {"AND", "OR"}, {}, 1},
      {{{3, m}, {5, m}, {3, c}}, {"OR", "AND"}, {}, 1},
      {{{3, c}, {4, c}, {5, c}}, {"AND", "AND"}, {}, 1},
      {{{3, c}, {3, c}}, {"AND"}, {2, 5}, 50},
  };
  shapes.insert(shapes.end(), more.begin(), more.end());
  return shapes;
}

std::string Name(const Shape& shape) {
  std::string expression;
  for (size_t t = 0; t < shape.terms.size(); ++t) {
    std::string term = std::to_string(shape.terms[t].length) + BandLetter(shape.terms[t].band);
    if (t == 0) {
      expression = term;
      continue;
    }
    // Operators apply from left to right, and the brackets show it: "3 words (3c AND 4c) OR 5m".
    if (t == 2) expression = "(" + expression + ")";
    expression += std::string(" ") + shape.operators[t - 1] + " " + term;
  }
  std::string name = std::to_string(shape.terms.size()) +
                     (shape.terms.size() == 1 ? " word " : " words ") + expression;
  if (!shape.books.empty()) {
    name += ", books ";
    for (size_t b = 0; b < shape.books.size(); ++b) {
      name += (b == 0 ? "" : "+") + std::to_string(shape.books[b]);
    }
  }
  if (shape.page != 1) name += ", page " + std::to_string(shape.page);
  return name;
}

}  // namespace

// Counts between the bands belong to none: at 10^6 records, 500 or 50000 hits return false and
// leave *band unset.
bool BandOf(long hits, size_t records, Band* band) {
  double scale = Scale(records);
  if (hits >= 1 && hits < RareLimit(records)) {
    *band = Band::kRare;
  } else if (hits >= 1000 * scale && hits <= 20000 * scale) {
    *band = Band::kMiddling;
  } else if (hits > 100000 * scale) {
    *band = Band::kCommon;
  } else {
    return false;
  }
  return true;
}

const char* BandLetter(Band band) {
  switch (band) {
    case Band::kRare:
      return "r";
    case Band::kMiddling:
      return "m";
    case Band::kCommon:
      break;
  }
  return "c";
}

KeyTable ChooseKeys(size_t records, int perClass, const CountHits& count) {
  std::map<KeyClass, std::vector<ChosenKey>> eligible;
  for (const Candidate& candidate : Candidates()) {
    long hits = count(candidate.key);
    Band band;
    if (!BandOf(hits, records, &band)) continue;
    int length = int(candidate.key.size() / 2);
    eligible[{length, band}].push_back({candidate.word, candidate.key, hits, candidate.real});
  }
  KeyTable table;
  for (auto& [keyClass, keys] : eligible) {
    table[keyClass] = Choose(std::move(keys), keyClass.second, records, perClass);
  }
  return table;
}

std::vector<QueryClass> BuildMix(const KeyTable& keys, int perClass,
                                 std::vector<std::string>* missing) {
  std::vector<QueryClass> classes;
  for (const Shape& shape : Shapes()) {
    QueryClass queryClass{Name(shape), {}};
    for (int q = 0; q < perClass; ++q) {
      Query query;
      std::map<KeyClass, int> uses;  // a class used twice in a query gives two different keys
      bool complete = true;
      for (const Term& term : shape.terms) {
        auto it = keys.find({term.length, term.band});
        int use = uses[{term.length, term.band}]++;
        // The test does not depend on q, so a shape that is short of keys fails on its first
        // query, ends up with no queries and is named in *missing.
        if (it == keys.end() || int(it->second.size()) <= use) {
          complete = false;
          break;
        }
        // With three 3c keys, "3c AND 3c" pairs keys 0 and 1, then 1 and 2, then 2 and 0.
        const ChosenKey& key = it->second[size_t(q + use) % it->second.size()];
        query.words.push_back(key.word);
        query.keys.push_back(key.key);
      }
      if (!complete) break;
      for (const char* op : shape.operators) query.operators.push_back(op);
      query.books = shape.books;
      query.page = shape.page;
      // The rotation comes round again when keys are fewer than perClass: one term with two keys
      // and three queries would use key 0 twice, so the third query is dropped.
      bool repeated = std::any_of(queryClass.queries.begin(), queryClass.queries.end(),
                                  [&](const Query& other) { return other.keys == query.keys; });
      if (!repeated) queryClass.queries.push_back(std::move(query));
    }
    if (queryClass.queries.empty()) {
      missing->push_back(queryClass.name);
    } else {
      classes.push_back(std::move(queryClass));
    }
  }
  return classes;
}

}  // namespace peers_bench
