// Splitting drug fields into headwords and collecting the distinct ones in key order.
#include "tools/mkdataset/headword_list.h"

#include <gtest/gtest.h>

#include "tools/mkdataset/test_helpers.h"

namespace mkdataset {
namespace {

using testing::Sjis;
using testing::Utf8;

std::vector<std::string> Pieces(const char* utf8, bool isList) {
  std::string sjis = Sjis(utf8);
  std::vector<std::string> out;
  for (std::string_view piece : HeadwordPieces(sjis, isList)) out.push_back(Utf8(piece));
  return out;
}

TEST(MkdatasetHeadwordPieces, SplitsListsAndTrimsBlanks) {
  using V = std::vector<std::string>;
  EXPECT_EQ(Pieces("頭痛、発熱，咳,鼻水", true), (V{"頭痛", "発熱", "咳", "鼻水"}));
  EXPECT_EQ(Pieces(" 　頭痛\t 、、 ,　発熱　 ", true), (V{"頭痛", "発熱"}));
  EXPECT_EQ(Pieces("頭痛、発熱", false), (V{"頭痛、発熱"}));
  EXPECT_EQ(Pieces("　北星 製薬　", false), (V{"北星 製薬"}));
  EXPECT_EQ(Pieces("　 ", false), V{});
  // "ー" (81 5B) and "ソ" (83 5C) hold no separator or blank in their bytes.
  EXPECT_EQ(Pieces("ソー、ソ", true), (V{"ソー", "ソ"}));
}

TEST(MkdatasetHeadwordList, KeepsOneLinePerKeyInKeyOrderWithTheFirstForm) {
  std::vector<Record> records(4);
  records[0].hasDrug = true;
  records[0].drug[1] = Sjis("ずつう、はつねつ");
  records[1].drug[1] = Sjis("咳");  // no drug record: not listed
  records[2].hasDrug = true;
  records[2].drug[1] = Sjis("ハツネツ、ｽﾞﾂｳ、・");  // same keys as before; "・" has none
  records[3].hasDrug = true;
  records[3].drug[1] = Sjis("アレルギー");
  std::vector<const Record*> order;
  for (const Record& record : records) order.push_back(&record);
  std::vector<Headword> list = HeadwordList(order, DrugField::kIndication);
  ASSERT_EQ(list.size(), 3u);
  // ア (83 41) < ス (83 58) < ハ (83 6E)
  EXPECT_EQ(Utf8(list[0].key), "アレルキ");
  EXPECT_EQ(Utf8(list[0].text), "アレルギー");
  EXPECT_EQ(Utf8(list[1].key), "スツウ");
  EXPECT_EQ(Utf8(list[1].text), "ずつう");
  EXPECT_EQ(Utf8(list[2].key), "ハツネツ");
  EXPECT_EQ(Utf8(list[2].text), "はつねつ");
}

}  // namespace
}  // namespace mkdataset
