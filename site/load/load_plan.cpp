// The load plan: words drawn from a data set's source, first pages as the form posts them,
// and the next and content pages that the host's answers link to.
#include "site/load/load_plan.h"

#include <httplib.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <stdexcept>
#include <string_view>

#include "platform/win32/code_page.h"

namespace site::load {
namespace {

using Kind = PlannedRequest::Kind;

// The words of one record, UTF-8: its headword and the words of its drug fields (name,
// indication, contraindication, side effect, efficacy class, maker).
struct RecordWords {
  std::vector<std::string> terms;  // the headword and every drug word
  std::vector<std::string> drugFields[6];
};

struct Words {
  std::vector<RecordWords> records;
  std::vector<size_t> drugs;  // the records with drug fields
  std::vector<std::string> codes;
};

// `text` cut at every "、", "，" and "," into its words, spaces trimmed.
std::vector<std::string> Split(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  auto flush = [&] {
    while (!word.empty() && word.back() == ' ') word.pop_back();
    size_t start = word.find_first_not_of(' ');
    if (start != std::string::npos) words.push_back(word.substr(start));
    word.clear();
  };
  for (size_t i = 0; i < text.size();) {
    bool comma = text.compare(i, 3, "、") == 0 || text.compare(i, 3, "，") == 0;
    if (comma || text[i] == ',') {
      flush();
      i += comma ? 3 : 1;
    } else {
      word += text[i++];
    }
  }
  flush();
  return words;
}

Words ReadWords(const std::string& sourcePath) {
  std::ifstream source(sourcePath);
  if (!source) throw std::runtime_error("cannot read " + sourcePath);
  static constexpr const char* kDrugFields[6] = {
      "name", "indication", "contraindication", "side_effect", "efficacy_class", "maker"};
  Words words;
  std::string line;
  while (std::getline(source, line)) {
    nlohmann::json record = nlohmann::json::parse(line, nullptr, false);
    if (!record.is_object() || !record.contains("headword")) continue;  // the titles line
    RecordWords& mine = words.records.emplace_back();
    mine.terms.push_back(record["headword"].get<std::string>());
    if (record.contains("drug")) {
      words.drugs.push_back(words.records.size() - 1);
      for (int f = 0; f < 6; ++f) {
        const nlohmann::json& value = record["drug"][kDrugFields[f]];
        if (!value.is_string()) continue;
        for (const std::string& word : Split(value.get<std::string>())) {
          if (word.size() > 60) continue;  // a sentence, not a word
          mine.drugFields[f].push_back(word);
          mine.terms.push_back(word);
        }
      }
    }
    if (record.contains("codes")) {
      for (const auto& code : record["codes"]) words.codes.push_back(code.get<std::string>());
    }
  }
  if (words.records.empty()) throw std::runtime_error(sourcePath + " holds no records");
  return words;
}

// Every byte but letters and digits as "%XX", from the word's Shift-JIS form.
std::string Encode(const std::string& utf8) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : win32::ToCp932(win32::FromUtf8(utf8))) {
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// The first `characters` characters of a UTF-8 word.
std::string Prefix(const std::string& utf8, size_t characters) {
  size_t at = 0;
  for (size_t n = 0; n < characters && at < utf8.size(); ++n) {
    unsigned char c = static_cast<unsigned char>(utf8[at]);
    at += c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
  }
  return utf8.substr(0, at);
}

class Planner {
 public:
  Planner(Words words, uint64_t seed) : words_(std::move(words)), random_(seed) {}

  PlannedRequest Next() {
    int draw = Uniform(100);
    if (draw < 35) return FullText(false);
    if (draw < 43) return FullText(true);
    if (draw < 65) return Drug();
    if (draw < 80) return Alpha();
    return Headword();
  }

 private:
  int Uniform(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
  template <class T>
  const T& Pick(const std::vector<T>& list) {
    return list[static_cast<size_t>(Uniform(static_cast<int>(list.size())))];
  }
  // A record with drug fields, or any record when the data set has none.
  const RecordWords& AnyDrug() {
    return words_.drugs.empty() ? Pick(words_.records) : words_.records[Pick(words_.drugs)];
  }
  std::string Unit() {
    static constexpr const char* kUnits[] = {"10", "20", "20", "20", "50"};
    return Uniform(50) == 0 ? "999" : kUnits[Uniform(5)];
  }
  // The hidden fields and the button of the form's first display.
  static std::string FirstDisplay(const std::string& unit) {
    return "first=first&pos=1&count=0&unit=" + unit + "&%8C%9F%8D%F5=%8C%9F%8D%F5";
  }
  static PlannedRequest Form(Kind kind, const char* path, std::string body) {
    return PlannedRequest{kind, "POST", path, std::move(body), {}};
  }

  PlannedRequest FullText(bool perBook) {
    std::string body = FirstDisplay(Unit()) + "&kind=" + (perBook ? "book" : "all");
    // The words of one record, so that a search of two or three has hits more often than not.
    const RecordWords& record = Pick(words_.records);
    int count = 1 + (Uniform(4) == 0) + (Uniform(8) == 0);
    for (int w = 1; w <= 3; ++w) {
      body += "&words" + std::to_string(w) + "=" + (w <= count ? Encode(Pick(record.terms)) : "");
    }
    body += std::string("&AO1=") + (Uniform(3) == 0 ? "OR" : "AND") + "&AO2=AND";
    bool allBooks = Uniform(3) != 0;
    for (int b = 1; b <= 12; ++b) {
      if (allBooks || Uniform(3) == 0) body += "&ck" + std::to_string(b) + "=1";
    }
    return Form(perBook ? Kind::kPerBook : Kind::kFullText, "/book_sub.asp", body);
  }

  PlannedRequest Drug() {
    std::string body = FirstDisplay(Unit());
    const RecordWords& drug = AnyDrug();
    int first = Uniform(6), second = Uniform(3) == 0 ? Uniform(6) : first;
    for (int f = 0; f < 6; ++f) {
      std::string word;
      if ((f == first || f == second) && !drug.drugFields[f].empty()) {
        word = Pick(drug.drugFields[f]);
        if (f == 0) word = Prefix(word, 4 + Uniform(3));  // a drug name as people type it
      }
      body += "&words" + std::to_string(f + 1) + "=" + Encode(word);
    }
    return Form(Kind::kDrug, "/medicine_joken_sub.asp", body);
  }

  PlannedRequest Alpha() {
    std::string word = words_.codes.empty() ? "A" : Pick(words_.codes);
    word = Prefix(word, 1 + Uniform(4));  // "R", "RS", "RS " or "RS 3"
    if (Uniform(3) == 0) {
      for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return Form(Kind::kAlpha, "/alpha_sub.asp",
                "word=" + Encode(word) + "&%8C%9F%8D%F5=%8C%9F%8D%F5");
  }

  PlannedRequest Headword() {
    static constexpr int kModes[] = {1, 2, 5, 6};
    static constexpr int kField[] = {0, 1, 4, 5};
    int m = Uniform(4);
    const std::vector<std::string>& field = AnyDrug().drugFields[kField[m]];
    std::string word = field.empty() ? "ア" : Prefix(Pick(field), 1 + Uniform(3));
    return Form(
        Kind::kHeadword, "/act_ref.asp",
        FirstDisplay(Unit()) + "&mode=" + std::to_string(kModes[m]) + "&word=" + Encode(word));
  }

  Words words_;
  std::mt19937_64 random_;
};

// The value of the attribute that starts at `from` ("HREF=\"" or "href=\""), up to its quote.
std::vector<std::string> Links(const std::string& page, const std::string& start) {
  std::vector<std::string> links;
  for (size_t at = page.find(start); at != std::string::npos; at = page.find(start, at + 1)) {
    size_t from = at + start.size();
    size_t end = page.find('"', from);
    if (end == std::string::npos) break;
    links.push_back(page.substr(from, end - from));
  }
  return links;
}

std::string Unescape(std::string link) {
  for (size_t at = link.find("&amp;"); at != std::string::npos; at = link.find("&amp;", at + 1)) {
    link.erase(at + 1, 4);
  }
  return link;
}

// "<HEAD><BASEFONT SIZE=2></HEAD>　検索結果 " in Shift-JIS: the head of every result list,
// with hits or without; a failure text of a search never holds it.
const std::string& ResultHead() {
  static const std::string head = win32::ToCp932(u"<HEAD><BASEFONT SIZE=2></HEAD>\u3000検索結果 ");
  return head;
}

// True when a content page shows an entry: the content block starts with markup, where a
// failure text of the content server starts with its words.
bool ShowsContent(const std::string& page) {
  static const std::string kBlock = "<div class=\"honmon\">";
  size_t at = page.find(kBlock);
  return at != std::string::npos && page.compare(at + kBlock.size(), 1, "<") == 0;
}

}  // namespace

const char* KindName(Kind kind) {
  switch (kind) {
    case Kind::kFullText:
      return "full-text";
    case Kind::kPerBook:
      return "full-text per book";
    case Kind::kDrug:
      return "drug";
    case Kind::kAlpha:
      return "alphabetic";
    case Kind::kHeadword:
      return "headword";
    case Kind::kPaging:
      return "next page";
    case Kind::kContent:
      return "content";
    case Kind::kTable:
      return "auxiliary table";
  }
  return "?";
}

std::vector<PlannedRequest> MakeLoadPlan(const std::string& sourcePath, int port,
                                         const PlanOptions& options) {
  Planner planner(ReadWords(sourcePath), options.seed);
  httplib::Client client("127.0.0.1", port);
  client.set_url_encode(false);
  client.set_read_timeout(60, 0);
  auto answer = [&](PlannedRequest& request) {
    httplib::Result result =
        request.method == "POST"
            ? client.Post(request.target.c_str(), request.body, "application/x-www-form-urlencoded")
            : client.Get(request.target.c_str());
    if (!result || result->status != 200) {
      throw std::runtime_error("the host answered " +
                               (result ? std::to_string(result->status) : "nothing") + " to " +
                               request.method + " " + request.target);
    }
    request.page = result->body;
  };
  auto answerList = [&](PlannedRequest& request) {
    answer(request);
    if (request.page.find(ResultHead()) == std::string::npos) {
      throw std::runtime_error("no result list for " + request.method + " " + request.target + " " +
                               request.body);
    }
  };
  std::vector<PlannedRequest> plan;
  std::mt19937_64 random(options.seed + 1);
  for (size_t n = 0; n < options.searches; ++n) {
    PlannedRequest search = planner.Next();
    answerList(search);
    std::string page = search.page;
    size_t first = plan.size();
    plan.push_back(std::move(search));
    // The next page, as its link says; the link of a previous page comes first after page 1.
    for (const std::string& link : Links(page, "HREF=\"")) {
      if (link.find(".asp?") == std::string::npos || link.rfind("honmon.asp", 0) == 0) continue;
      if (link.find("&pos=2&") == std::string::npos) continue;
      PlannedRequest next{Kind::kPaging, "GET", "/" + link, {}, {}};
      answerList(next);
      plan.push_back(std::move(next));
      break;
    }
    // A content page of one of the hits, and its auxiliary tables, if any; a line of the
    // headword list is a drug search of its headword.
    std::vector<std::string> hits;
    bool headwords = plan[first].kind == Kind::kHeadword;
    for (const std::string& link : Links(page, "HREF=\"")) {
      if (link.rfind(headwords ? "medicine_joken_sub.asp?" : "honmon.asp?", 0) == 0) {
        hits.push_back(link);
      }
    }
    if (headwords && !hits.empty()) {
      PlannedRequest drug{Kind::kDrug, "GET", "/" + hits[random() % hits.size()], {}, {}};
      answerList(drug);
      plan.push_back(std::move(drug));
      continue;
    }
    if (hits.empty()) continue;
    PlannedRequest content{Kind::kContent, "GET", "/" + hits[random() % hits.size()], {}, {}};
    answer(content);
    if (!ShowsContent(content.page)) throw std::runtime_error("no content for " + content.target);
    std::vector<std::string> tables = Links(content.page, "href=\"table.asp?");
    plan.push_back(std::move(content));
    if (!tables.empty()) {
      PlannedRequest table{Kind::kTable, "GET", "/table.asp?" + Unescape(tables.front()), {}, {}};
      answer(table);
      plan.push_back(std::move(table));
    }
  }
  return plan;
}

std::vector<std::string> FetchSessions(int port, size_t count) {
  httplib::Client client("127.0.0.1", port);
  std::vector<std::string> ids;
  const std::string prefix = "site_session=";
  for (size_t n = 0; n < count; ++n) {
    httplib::Result result = client.Get("/search.asp");
    if (!result) throw std::runtime_error("no answer from the host for a session");
    std::string cookie = result->get_header_value("Set-Cookie");
    if (cookie.rfind(prefix, 0) != 0) throw std::runtime_error("no session cookie: " + cookie);
    ids.push_back(cookie.substr(prefix.size(), cookie.find(';') - prefix.size()));
  }
  return ids;
}

}  // namespace site::load
