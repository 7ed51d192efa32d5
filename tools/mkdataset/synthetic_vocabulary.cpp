// The word lists, written in UTF-8 here and converted once; the compound terms are the
// products of stems and endings, ranked by a fixed shuffle.
#include "tools/mkdataset/synthetic_vocabulary.h"

#include <initializer_list>
#include <stdexcept>
#include <utility>

#include "tools/mkdataset/prng.h"
#include "tools/mkdataset/sjis_text.h"

namespace mkdataset {
namespace {

using Words = std::initializer_list<const char*>;

constexpr Words kDrugStems = {"アセト", "イブ",   "ロキソ", "セレ",   "アムロ", "ニフェ", "メト",
                              "プレド", "デキサ", "ファモ", "ラベ",   "オメ",   "ランソ", "エソメ",
                              "アトル", "ロス",   "プラバ", "シンバ", "バルサ", "カンデ", "テルミ",
                              "オルメ", "ロサル", "エナラ", "リシノ", "ビソ",   "カルベ", "フロセ",
                              "スピロ", "トラセ", "ワル",   "ヘパ",   "クロピ", "チクロ", "シロス",
                              "レボ",   "シプロ", "クラリ", "アジス", "セファ"};
constexpr Words kDrugEndings = {
    "アミノフェン", "プロフェン", "コキシブ",   "ジピン",       "ホルミン",   "ニゾロン",
    "メタゾン",     "チジン",     "プラゾール", "バスタチン",   "サルタン",   "プリル",
    "プロロール",   "ジロール",   "セミド",     "ノラクトン",   "ファリン",   "リン",
    "ドグレル",     "ピジン",     "スタゾール", "フロキサシン", "マイシン",   "ロマイシン",
    "スポリン",     "ゾラム",     "ペラジン",   "トリプタン",   "グリプチン", "ミノール"};
constexpr Words kOrgans = {"胃",   "十二指腸", "小腸", "大腸",   "肝",   "胆嚢",     "膵",
                           "腎",   "膀胱",     "肺",   "気管支", "心",   "冠動脈",   "脳",
                           "脊髄", "甲状腺",   "副腎", "下垂体", "皮膚", "関節",     "骨",
                           "筋",   "血管",     "網膜", "角膜",   "中耳", "鼻腔",     "咽頭",
                           "食道", "前立腺",   "子宮", "卵巣",   "乳腺", "リンパ節", "骨髄"};
constexpr Words kConditions = {"炎",   "癌",       "潰瘍",   "不全",     "梗塞",   "出血",  "結石",
                               "腫瘍", "硬化症",   "症",     "機能障害", "狭窄",   "肥大",  "萎縮",
                               "嚢胞", "ポリープ", "感染症", "損傷",     "異形成", "線維症"};
constexpr Words kModifiers = {"急性",   "慢性",   "重症",   "軽症",   "再発性",   "特発性",
                              "原発性", "続発性", "先天性", "若年性", "高齢者の", "小児の"};
constexpr Words kSymptoms = {
    "頭痛",       "発熱",     "嘔吐",     "悪心",     "下痢",     "便秘",   "腹痛",   "胸痛",
    "めまい",     "かゆみ",   "むくみ",   "しびれ",   "ふらつき", "発疹",   "咳嗽",   "喀痰",
    "呼吸困難",   "動悸",     "倦怠感",   "食欲不振", "体重減少", "浮腫",   "黄疸",   "貧血",
    "不眠",       "けいれん", "意識障害", "血尿",     "蛋白尿",   "関節痛", "筋肉痛", "口渇",
    "のどの痛み", "ほてり",   "耳鳴り",   "視力低下", "脱力感",   "寝汗",   "息切れ", "胸やけ"};
constexpr Words kAnatomy = {"大腿骨",   "上腕骨",   "頸椎", "腰椎",   "胸椎",  "骨盤",     "鼓膜",
                            "水晶体",   "大動脈",   "門脈", "肺動脈", "静脈",  "毛細血管", "結腸",
                            "直腸",     "虫垂",     "扁桃", "胸膜",   "腹膜",  "横隔膜",   "海馬",
                            "小脳",     "延髄",     "視床", "尿管",   "尿道",  "腎盂",     "胆管",
                            "膵管",     "気管",     "肺胞", "心筋",   "心房",  "心室",     "僧帽弁",
                            "大動脈弁", "リンパ管", "脾臓", "胸腺",   "松果体"};
constexpr Words kAbbreviations = {
    "CRP", "AST", "ALT",    "γ-GTP",  "LDH",  "BUN",    "eGFR",   "HbA1c", "CT",   "MRI",
    "PET", "ECG", "DNA",    "RNA",    "ACE",  "ARB",    "NSAIDs", "PPI",   "COPD", "ARDS",
    "DIC", "SLE", "HIV",    "HBV",    "HCV",  "MRSA",   "IgE",    "IgG",   "pH",   "SpO2",
    "BMI", "ICU", "ＣＲＰ", "ＭＲＩ", "ＣＴ", "ｱﾚﾙｷﾞｰ", "ﾜｸﾁﾝ",   "ｳｲﾙｽ"};
constexpr Words kNouns = {"治療",
                          "投与",
                          "診断",
                          "検査",
                          "症状",
                          "患者",
                          "副作用",
                          "合併症",
                          "予後",
                          "経過",
                          "所見",
                          "病変",
                          "感染",
                          "炎症",
                          "疼痛",
                          "機能",
                          "障害",
                          "異常",
                          "低下",
                          "上昇",
                          "増加",
                          "減少",
                          "手術",
                          "切除",
                          "移植",
                          "再発",
                          "発症",
                          "既往",
                          "家族歴",
                          "血圧",
                          "血糖",
                          "体温",
                          "脈拍",
                          "呼吸",
                          "栄養",
                          "安静",
                          "経口投与",
                          "静脈注射",
                          "点滴",
                          "用量",
                          "用法",
                          "維持量",
                          "初回量",
                          "リスク",
                          "ガイドライン",
                          "エビデンス",
                          "スクリーニング",
                          "フォローアップ",
                          "カテーテル",
                          "ステロイド",
                          "インスリン",
                          "ワクチン",
                          "ホルモン",
                          "ビタミン",
                          "アレルギー",
                          "ショック",
                          "ストレス",
                          "コントロール",
                          "モニタリング",
                          "リハビリテーション",
                          "インフォームド・コンセント",
                          "セカンド・オピニオン",
                          "クオリティ・オブ・ライフ",
                          "ドラッグ・デリバリー"};
constexpr Words kParticles = {"の", "は",     "が",       "を",       "に",     "で",   "と",
                              "や", "による", "における", "に対する", "を伴う", "では", "からの"};
constexpr Words kPredicates = {
    "である。",       "が認められる。",     "がみられる。",   "を行う。",
    "を用いる。",     "と考えられる。",     "が必要である。", "に注意する。",
    "が推奨される。", "が重要である。",     "は少なくない。", "はまれである。",
    "を考慮する。",   "が報告されている。", "を確認する。",   "に有効である。"};
constexpr Words kFormulations = {"錠",    "錠5mg", "錠10mg", "カプセル", "細粒",
                                 "散",    "注",    "注射液", "軟膏",     "点眼液",
                                 "ｶﾌﾟｾﾙ", "ｼﾛｯﾌﾟ", "テープ", "ＯＤ錠",   "徐放錠"};
constexpr Words kEfficacyClasses = {"解熱鎮痛剤",
                                    "非ステロイド性抗炎症薬",
                                    "カルシウム拮抗薬",
                                    "アンジオテンシンⅡ受容体拮抗薬",
                                    "β遮断薬",
                                    "利尿薬",
                                    "抗凝固薬",
                                    "抗血小板薬",
                                    "HMG-CoA還元酵素阻害薬",
                                    "プロトンポンプ阻害薬",
                                    "H2受容体拮抗薬",
                                    "副腎皮質ホルモン",
                                    "糖尿病用薬",
                                    "抗菌薬",
                                    "ニューキノロン系抗菌薬",
                                    "マクロライド系抗生物質",
                                    "セフェム系抗生物質",
                                    "抗不安薬",
                                    "抗精神病薬",
                                    "片頭痛治療薬",
                                    "DPP-4阻害薬",
                                    "抗ヒスタミン薬",
                                    "去痰薬",
                                    "鎮咳薬",
                                    "整腸剤",
                                    "下剤",
                                    "制吐剤",
                                    "抗てんかん薬",
                                    "睡眠導入剤",
                                    "抗ウイルス薬",
                                    "免疫抑制剤",
                                    "骨粗しょう症治療薬",
                                    "痛風治療薬",
                                    "甲状腺ホルモン剤",
                                    "ビタミン剤",
                                    "漢方製剤",
                                    "外用副腎皮質ホルモン剤",
                                    "緑内障治療薬",
                                    "抗アレルギー薬",
                                    "気管支拡張薬"};
constexpr Words kMakers = {
    "北星製薬",       "青葉薬品工業", "東雲ファーマ",   "みなと製薬",     "大和メディカル",
    "白樺薬品",       "瑞穂製薬",     "朝日ヘルスケア", "富岳薬品",       "松風製薬",
    "あさひ薬品",     "桜ファーマ",   "中央化学工業",   "山吹製薬",       "光陽薬品",
    "日進メディカル", "若葉製薬",     "昭栄薬品",       "千代田ファーマ", "ミドリ製薬",
    "(株)銀河薬品",   "ＴＯＡ製薬",   "Kタナカ製薬",    "ひまわり製薬",   "鶴見薬品工業"};
constexpr Words kAuxCaptions = {"用法・用量",   "臨床検査値",      "薬物動態",   "相互作用",
                                "診断基準",     "病期分類",        "重症度分類", "鑑別診断",
                                "副作用発現率", "投与スケジュール"};
constexpr Words kBookTitles = {"内科学",     "外科学",     "小児科学",   "産婦人科学",
                               "精神医学",   "皮膚科学",   "眼科学",     "耳鼻咽喉科学",
                               "整形外科学", "泌尿器科学", "放射線医学", "薬剤・治療薬"};

std::string Sjis(std::string_view utf8) {
  std::string sjis;
  char32_t bad;
  if (!Utf8ToShiftJis(utf8, &sjis, &bad)) {
    throw std::logic_error("synthetic word with " + CodePointName(bad) + ": " + std::string(utf8));
  }
  return sjis;
}

std::vector<std::string> Convert(Words words) {
  std::vector<std::string> out;
  for (const char* word : words) out.push_back(Sjis(word));
  return out;
}

std::vector<std::string> Products(Words first, Words second) {
  std::vector<std::string> out;
  for (const char* a : first) {
    for (const char* b : second) out.push_back(Sjis(std::string(a) + b));
  }
  return out;
}

// Fisher-Yates with a fixed seed: the ranks are the same for every data set.
void Shuffle(std::vector<std::string>& words, uint64_t seed) {
  Prng prng(seed);
  for (size_t i = words.size(); i > 1; --i) std::swap(words[i - 1], words[prng.Below(i)]);
}

void Append(std::vector<std::string>& to, const std::vector<std::string>& from) {
  to.insert(to.end(), from.begin(), from.end());
}

Vocabulary MakeVocabulary() {
  Vocabulary v;
  v.drugs = Products(kDrugStems, kDrugEndings);
  Shuffle(v.drugs, 1);
  v.diseases = Products(kOrgans, kConditions);
  Shuffle(v.diseases, 2);
  // The commonest hundred diseases also come with each modifier.
  for (const char* modifier : kModifiers) {
    for (size_t i = 0; i < 100; ++i) v.diseases.push_back(Sjis(modifier) + v.diseases[i]);
  }
  v.symptoms = Convert(kSymptoms);
  v.headwords = v.diseases;
  Append(v.headwords, v.symptoms);
  Append(v.headwords, Convert(kAnatomy));
  Shuffle(v.headwords, 3);
  v.terms = v.headwords;
  Append(v.terms, v.drugs);
  Append(v.terms, Convert(kAbbreviations));
  Append(v.terms, Convert(kNouns));
  Shuffle(v.terms, 4);
  v.particles = Convert(kParticles);
  v.predicates = Convert(kPredicates);
  v.formulations = Convert(kFormulations);
  v.efficacyClasses = Convert(kEfficacyClasses);
  v.makers = Convert(kMakers);
  v.auxCaptions = Convert(kAuxCaptions);
  for (size_t i = 0; i < v.bookTitles.size(); ++i) v.bookTitles[i] = Sjis(kBookTitles.begin()[i]);
  return v;
}

}  // namespace

const Vocabulary& SyntheticVocabulary() {
  static const Vocabulary vocabulary = MakeVocabulary();
  return vocabulary;
}

}  // namespace mkdataset
