// The frame set of the site and the pages that fill its frames before a search: "/" holds the
// search form above, the result frame "frame_list" and the content frame "frame_honmon" below,
// the names that the servers' links target. search.asp holds the four search forms, one at a
// time (tabs are plain links: no script). The forms post to the result pages in "frame_list".
#include <array>

#include "site/html.h"
#include "site/site_pages.h"
#include "site/style_sheet.h"

namespace site {
namespace {

constexpr char16_t kSiteTitle[] = u"医療情報リファレンス 検索";

PageResponse FrameSet() {
  return HtmlPage(
      u"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Frameset//EN\">\n"
      u"<html lang=\"ja\"><head>"
      u"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\">"
      u"<title>" +
      std::u16string(kSiteTitle) +
      u"</title></head>\n"
      u"<frameset rows=\"200,*\">\n"
      u"<frame name=\"frame_search\" src=\"search.asp\" title=\"検索条件\">\n"
      u"<frameset cols=\"42%,*\">\n"
      u"<frame name=\"frame_list\" src=\"welcome.asp\" title=\"検索結果\">\n"
      u"<frame name=\"frame_honmon\" src=\"blank.asp\" title=\"本文\">\n"
      u"</frameset>\n"
      u"<noframes><body><p>このサイトはフレームを使います。"
      u"<a href=\"search.asp\">検索画面</a>から検索してください。</p></body></noframes>\n"
      u"</frameset></html>\n");
}

enum class Tab { kFullText, kDrug, kAlpha, kHeadword };

struct TabInfo {
  Tab tab;
  const char16_t* name;
  const char16_t* label;
};
constexpr std::array<TabInfo, 4> kTabs = {{
    {Tab::kFullText, u"book", u"全文検索"},
    {Tab::kDrug, u"drug", u"医薬品検索"},
    {Tab::kAlpha, u"alpha", u"識別コード検索"},
    {Tab::kHeadword, u"headword", u"見出し語検索"},
}};

// The hidden fields of a first display: the first page, no count yet.
constexpr char16_t kFirstDisplay[] =
    u"<input type=\"hidden\" name=\"first\" value=\"first\">"
    u"<input type=\"hidden\" name=\"pos\" value=\"1\">"
    u"<input type=\"hidden\" name=\"count\" value=\"0\">";

// The button whose name and value are both "検索": the pair the site's result pages receive
// from every search.
constexpr char16_t kSubmit[] = u"<input type=\"submit\" name=\"検索\" value=\"検索\">";

constexpr char16_t kUnitChooser[] =
    u"<label>表示件数 <select name=\"unit\"><option value=\"10\">10件</option>"
    u"<option value=\"20\" selected>20件</option><option value=\"50\">50件</option>"
    u"<option value=\"999\">すべて</option></select></label>";

std::u16string FormStart(const char16_t* action) {
  return u"<form class=\"search\" action=\"" + std::u16string(action) +
         u"\" method=\"post\" target=\"frame_list\" accept-charset=\"Shift_JIS\">" + kFirstDisplay;
}

std::u16string WordField(std::u16string_view name, std::u16string_view label) {
  return u"<input type=\"text\" name=\"" + std::u16string(name) + u"\" aria-label=\"" +
         std::u16string(label) + u"\" size=\"16\" maxlength=\"50\">";
}

std::u16string OperatorChooser(std::u16string_view name, std::u16string_view label) {
  return u"<select name=\"" + std::u16string(name) + u"\" aria-label=\"" + std::u16string(label) +
         u"\"><option value=\"AND\" selected>かつ</option>"
         u"<option value=\"OR\">または</option></select>";
}

std::u16string FullTextForm(const SiteContext& context) {
  std::u16string form = FormStart(u"book_sub.asp");
  form += u"<p>検索語 " + WordField(u"words1", u"検索語1") + u" " +
          OperatorChooser(u"AO1", u"検索語1と2の結び方") + u" " + WordField(u"words2", u"検索語2") +
          u" " + OperatorChooser(u"AO2", u"検索語3の結び方") + u" " +
          WordField(u"words3", u"検索語3") + u" " + kSubmit + u"</p>";
  form += u"<p>" + std::u16string(kUnitChooser) +
          u"　索引 <label><input type=\"radio\" name=\"kind\" value=\"all\" checked>全体</label>"
          u" <label><input type=\"radio\" name=\"kind\" value=\"book\">書籍ごと"
          u"（見出しの一致を先に）</label></p>";
  form += u"<fieldset class=\"books\"><legend>対象の書籍</legend>";
  for (int b = 1; b <= kBookCount; ++b) {
    form += u"<label><input type=\"checkbox\" name=\"ck" + Decimal(b) + u"\" value=\"1\" checked>" +
            EscapeHtml(context.dataSet.bookTitles[b - 1]) + u"</label>";
  }
  form += u"</fieldset></form>";
  form +=
      u"<p class=\"hint\">ひらがなとカタカナ、全角と半角、大文字と小文字は区別しません。"
      u"チェックを外した書籍は探しません。</p>";
  return form;
}

std::u16string DrugForm() {
  static constexpr std::array<const char16_t*, 6> kFields = {u"薬品名", u"適応症",   u"禁忌",
                                                             u"副作用", u"薬効分類", u"製薬会社"};
  std::u16string form = FormStart(u"medicine_joken_sub.asp");
  form += u"<table class=\"fields\">";
  for (int n = 1; n <= 6; ++n) {
    if (n % 3 == 1) form += u"<tr>";
    form += u"<th><label for=\"drug" + Decimal(n) + u"\">" + kFields[n - 1] +
            u"</label></th><td><input type=\"text\" id=\"drug" + Decimal(n) + u"\" name=\"words" +
            Decimal(n) + u"\" size=\"16\" maxlength=\"50\"></td>";
    if (n % 3 == 0) form += u"</tr>";
  }
  form += u"</table><p>" + std::u16string(kUnitChooser) + u" " + kSubmit + u"</p></form>";
  form += u"<p class=\"hint\">入力した条件をすべて満たす医薬品を探します。</p>";
  return form;
}

std::u16string AlphaForm() {
  std::u16string form =
      u"<form class=\"search\" action=\"alpha_sub.asp\" method=\"post\" "
      u"target=\"frame_list\" accept-charset=\"Shift_JIS\">";
  form +=
      u"<p><label>識別コード <input type=\"text\" name=\"word\" size=\"16\" "
      u"maxlength=\"50\"></label> " +
      std::u16string(kSubmit) + u"</p></form>";
  form +=
      u"<p class=\"hint\">錠剤やカプセルに記された英数字の識別コードを、先頭から探します"
      u"（例：AB、MP-60）。すべての該当を一度に表示します。</p>";
  return form;
}

std::u16string HeadwordForm() {
  std::u16string form = FormStart(u"act_ref.asp");
  form +=
      u"<p><select name=\"mode\" aria-label=\"見出しの種類\">"
      u"<option value=\"1\" selected>薬品名</option><option value=\"2\">適応症</option>"
      u"<option value=\"5\">薬効分類</option><option value=\"6\">製薬会社</option></select> "
      u"<input type=\"text\" name=\"word\" aria-label=\"見出し語\" size=\"16\" "
      u"maxlength=\"50\"> " +
      std::u16string(kUnitChooser) + u" " + kSubmit + u"</p></form>";
  form +=
      u"<p class=\"hint\">見出し語を先頭から探します。結果の見出し語を選ぶと、"
      u"その語で医薬品検索をします。</p>";
  return form;
}

PageResponse SearchPage(const SiteContext& context, const PageRequest& request) {
  std::u16string chosen = request.parameters.Get(u"tab", u"book");
  Tab tab = Tab::kFullText;
  for (const TabInfo& info : kTabs) {
    if (chosen == info.name) tab = info.tab;
  }
  std::u16string body =
      u"<div class=\"tabs\"><span class=\"site\">" + std::u16string(kSiteTitle) + u"</span>";
  for (const TabInfo& info : kTabs) {
    body += u" <a href=\"search.asp?tab=" + std::u16string(info.name) + u"\"" +
            (info.tab == tab ? u" class=\"current\" aria-current=\"page\"" : u"") + u">" +
            info.label + u"</a>";
  }
  body += u"</div>\n";
  switch (tab) {
    case Tab::kFullText:
      body += FullTextForm(context);
      break;
    case Tab::kDrug:
      body += DrugForm();
      break;
    case Tab::kAlpha:
      body += AlphaForm();
      break;
    case Tab::kHeadword:
      body += HeadwordForm();
      break;
  }
  return HtmlPage(Document(kSiteTitle, u"search", body));
}

PageResponse Welcome() {
  return HtmlPage(Document(u"検索結果", u"list",
                           u"<p class=\"note\">上の欄に検索語を入れて［検索］を押すと、"
                           u"ここに結果の一覧が出ます。</p>"));
}

PageResponse Blank() {
  return HtmlPage(Document(u"本文", u"content",
                           u"<p class=\"note\">一覧の見出しを選ぶと、ここに本文が出ます。</p>"));
}

PageResponse StyleSheet() {
  PageResponse page;
  page.contentType = "text/css; charset=Shift_JIS";
  page.body = kStyleSheet;
  page.cacheable = true;
  return page;
}

}  // namespace

void AddFramePages(SiteHost& host, const SiteContext& context) {
  auto frameSet = [](const PageRequest&) { return FrameSet(); };
  host.AddPage("/", PageKind::kPage, frameSet);
  host.AddPage("/index.asp", PageKind::kPage, frameSet);
  host.AddPage("/search.asp", PageKind::kPage,
               [&context](const PageRequest& request) { return SearchPage(context, request); });
  host.AddPage("/welcome.asp", PageKind::kPage, [](const PageRequest&) { return Welcome(); });
  host.AddPage("/blank.asp", PageKind::kPage, [](const PageRequest&) { return Blank(); });
  host.AddPage("/site.css", PageKind::kStatic, [](const PageRequest&) { return StyleSheet(); });
}

void AddSitePages(SiteHost& host, const SiteContext& context) {
  AddFramePages(host, context);
  AddResultPages(host, context);
  AddContentPages(host, context);
  AddHealthPage(host, context);
}

}  // namespace site
