// The classes of the mix, each a few queries of the same shape over different words.
#include "bench/fulltext/query_mix.h"

#include "platform/win32/code_page.h"

namespace fulltext_bench {
namespace {

struct Shape {
  std::array<const char16_t*, 3> words;
  std::array<const char16_t*, 2> andOr;
};

bench::SearchArguments FullTextQuery(const std::u16string& root, const Shape& shape,
                                     std::initializer_list<int> books, int32_t page) {
  bench::SearchArguments a;
  a.path = root;
  a.first = page == 1 ? u"first" : u"";
  a.pos = page;
  for (size_t w = 0; w < 3; ++w) a.words[w] = shape.words[w];
  for (size_t c = 0; c < 2; ++c) a.andOr[c] = shape.andOr[c];
  if (books.size() == 0) {
    a.books.fill(true);
  } else {
    for (int b : books) a.books[static_cast<size_t>(b - 1)] = true;
  }
  return a;
}

// The field names of the drug search form, by position.
constexpr const char16_t* kDrugFields[6] = {u"薬品名", u"適応症",   u"禁忌",
                                            u"副作用", u"薬効分類", u"製薬会社"};

// The drug search with two and four conditions and the headword search by a prefix of one and
// of three characters, on page 1. At 10^6 records the drug conditions meet 2 to 900 drugs,
// and the prefixes 30 to 2300 headwords of the name (mode 1) and indication (mode 2) lists.
void AddIndexSearches(const std::u16string& root, std::vector<QueryClass>& mix) {
  auto drug = [&](std::array<const char16_t*, 6> words) {
    bench::DrugArguments a;
    a.path = root;
    for (size_t n = 0; n < 6; ++n) a.words[n] = words[n];
    return bench::Query(a);
  };
  auto headword = [&](int32_t mode, const char16_t* word) {
    bench::HeadwordArguments a;
    a.path = root;
    a.mode = mode;
    a.word = word;
    return bench::Query(a);
  };
  mix.push_back({"drug: 2 conditions",
                 u"SearchTessaraI2",
                 {drug({u"", u"胃潰瘍", u"", u"", u"", u"北星製薬"}),
                  drug({u"アセトアミノフェン", u"", u"", u"", u"解熱鎮痛剤", u""}),
                  drug({u"", u"", u"肝", u"頭痛", u"", u""})}});
  mix.push_back({"drug: 4 conditions",
                 u"SearchTessaraI2",
                 {drug({u"ロキソプロフェン", u"炎", u"", u"悪心", u"", u"製薬"}),
                  drug({u"", u"胃", u"腎", u"頭痛", u"カルシウム", u""}),
                  drug({u"", u"炎", u"癌", u"痛", u"", u"製薬"})}});
  mix.push_back({"headword: 1-character prefix",
                 u"SearchBTreeI",
                 {headword(1, u"ア"), headword(1, u"フ"), headword(2, u"急"), headword(2, u"胃")}});
  mix.push_back({"headword: 3-character prefix",
                 u"SearchBTreeI",
                 {headword(1, u"アムロ"), headword(1, u"ロキソ"), headword(2, u"急性肝"),
                  headword(2, u"十二指")}});
}

}  // namespace

std::vector<QueryClass> QueryMix(const std::u16string& root) {
  auto one = [](const char16_t* word) { return Shape{{word, u"", u""}, {u"AND", u"AND"}}; };
  auto two = [](const char16_t* word1, const char16_t* andOr, const char16_t* word2) {
    return Shape{{word1, word2, u""}, {andOr, u"AND"}};
  };
  auto three = [](const char16_t* word1, const char16_t* andOr1, const char16_t* word2,
                  const char16_t* andOr2, const char16_t* word3) {
    return Shape{{word1, word2, word3}, {andOr1, andOr2}};
  };
  // Common: 高血圧 糖尿病 感染症 治療 患者; middling: 喘息 狭心症 アスピリン インスリン;
  // rare: 破傷風 ニボルマブ.
  const std::vector<Shape> oneCommon = {one(u"高血圧"), one(u"糖尿病"), one(u"感染症")};
  const std::vector<Shape> oneMiddling = {one(u"喘息"), one(u"アスピリン"), one(u"狭心症")};
  const std::vector<Shape> oneRare = {one(u"破傷風"), one(u"ニボルマブ")};
  const std::vector<Shape> twoAnd = {two(u"高血圧", u"AND", u"アスピリン"),
                                     two(u"糖尿病", u"AND", u"インスリン"),
                                     two(u"感染症", u"AND", u"喘息")};
  const std::vector<Shape> twoOr = {two(u"高血圧", u"OR", u"糖尿病"), two(u"治療", u"OR", u"患者"),
                                    two(u"感染症", u"OR", u"狭心症")};
  const std::vector<Shape> threeAnd = {three(u"治療", u"AND", u"患者", u"AND", u"高血圧"),
                                       three(u"糖尿病", u"AND", u"患者", u"AND", u"インスリン")};
  const std::vector<Shape> threeOr = {three(u"高血圧", u"OR", u"糖尿病", u"OR", u"アスピリン"),
                                      three(u"治療", u"OR", u"患者", u"OR", u"感染症")};
  const std::vector<Shape> threeMixed = {three(u"高血圧", u"AND", u"治療", u"OR", u"喘息"),
                                         three(u"感染症", u"OR", u"患者", u"AND", u"破傷風")};

  struct Plan {
    std::string name;
    const char16_t* method;
    const std::vector<Shape>* shapes;
    std::initializer_list<int> books;
    int32_t page;
  };
  const char16_t* whole = u"SearchTessaraI";
  const char16_t* perBook = u"SearchTessaraI0";
  const Plan plans[] = {
      {"1 word c, all books, page 1", whole, &oneCommon, {}, 1},
      {"1 word m, all books, page 1", whole, &oneMiddling, {}, 1},
      {"1 word r, all books, page 1", whole, &oneRare, {}, 1},
      {"2 words c AND m, all books, page 1", whole, &twoAnd, {}, 1},
      {"2 words c OR c, all books, page 1", whole, &twoOr, {}, 1},
      {"3 words AND, all books, page 1", whole, &threeAnd, {}, 1},
      {"3 words OR, all books, page 1", whole, &threeOr, {}, 1},
      {"3 words AND/OR, all books, page 1", whole, &threeMixed, {}, 1},
      {"1 word c, all books, page 50", whole, &oneCommon, {}, 50},
      {"2 words c OR c, all books, page 50", whole, &twoOr, {}, 50},
      {"1 word c, books 2+5, page 1", whole, &oneCommon, {2, 5}, 1},
      {"1 word m, books 2+5, page 1", whole, &oneMiddling, {2, 5}, 1},
      {"2 words c AND m, books 2+5, page 1", whole, &twoAnd, {2, 5}, 1},
      {"2 words c OR c, books 2+5, page 50", whole, &twoOr, {2, 5}, 50},
      {"3 words OR, books 2+5, page 1", whole, &threeOr, {2, 5}, 1},
      {"per book: 1 word c, books 2+5+9", perBook, &oneCommon, {2, 5, 9}, 1},
      {"per book: 1 word m, books 2+5+9", perBook, &oneMiddling, {2, 5, 9}, 1},
      {"per book: 2 words c AND m, books 2+5+9", perBook, &twoAnd, {2, 5, 9}, 1},
      {"per book: 3 words OR, books 2+5+9", perBook, &threeOr, {2, 5, 9}, 1},
  };
  std::vector<QueryClass> mix;
  for (const Plan& plan : plans) {
    QueryClass c{plan.name, plan.method, {}};
    for (const Shape& shape : *plan.shapes) {
      c.queries.push_back(FullTextQuery(root, shape, plan.books, plan.page));
    }
    mix.push_back(std::move(c));
  }
  AddIndexSearches(root, mix);
  return mix;
}

std::string Describe(const bench::SearchArguments& query) {
  std::u16string text;
  for (size_t w = 0; w < 3; ++w) {
    if (query.words[w].empty()) continue;
    if (!text.empty()) text += u" " + query.andOr[w == 1 ? 0 : 1] + u" ";
    text += query.words[w];
  }
  return win32::ToUtf8(text);
}

std::string Describe(const bench::Query& query) {
  if (const auto* fullText = std::get_if<bench::SearchArguments>(&query))
    return Describe(*fullText);
  std::u16string text;
  if (const auto* drug = std::get_if<bench::DrugArguments>(&query)) {
    for (size_t n = 0; n < 6; ++n) {
      if (!drug->words[n].empty()) text += kDrugFields[n] + (u"「" + drug->words[n] + u"」");
    }
  } else {
    const bench::HeadwordArguments& headword = std::get<bench::HeadwordArguments>(query);
    text = kDrugFields[headword.mode - 1] + (u"「" + headword.word + u"」");
  }
  return win32::ToUtf8(text);
}

}  // namespace fulltext_bench
