// Writing list files through OutputFile.
#include "tools/mkdataset/list_file.h"

#include <algorithm>

#include "tools/mkdataset/output_file.h"

namespace mkdataset {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

void AppendPercent(unsigned char b, std::string* out) {
  out->push_back('%');
  out->push_back(kHexDigits[b >> 4]);
  out->push_back(kHexDigits[b & 0xF]);
}

bool PassesThrough(unsigned char b) {
  return (b >= '0' && b <= '9') || (b >= 0x40 && b <= 0x5A) || (b >= 'a' && b <= 'z') || b == '*' ||
         b == '-' || b == '.' || b == '_';
}

}  // namespace

std::string HtmlEscape(std::string_view sjis) {
  std::string out;
  out.reserve(sjis.size());
  for (char c : sjis) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string LinkEncode(std::string_view sjis) {
  std::string out;
  out.reserve(sjis.size() * 3);
  for (size_t i = 0; i < sjis.size(); ++i) {
    unsigned char b = static_cast<unsigned char>(sjis[i]);
    if ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xEF)) {
      AppendPercent(b, &out);
      if (i + 1 < sjis.size()) AppendPercent(static_cast<unsigned char>(sjis[++i]), &out);
    } else if (b == ' ') {
      out.push_back('+');
    } else if (PassesThrough(b)) {
      out.push_back(static_cast<char>(b));
    } else {
      AppendPercent(b, &out);
    }
  }
  return out;
}

size_t WriteListFile(const std::string& directory, const std::string& name, size_t count,
                     const ListLine& line) {
  std::string text;
  size_t longest = 0;
  for (size_t i = 0; i < count; ++i) {
    line(i, &text);
    longest = std::max(longest, text.size());
  }
  size_t length = longest + 1;
  OutputFile list(directory + "/" + name + ".lst");
  std::string record;
  for (size_t i = 0; i < count; ++i) {
    line(i, &text);
    record.assign(text);
    record.resize(length, '\0');
    list.Append(record);
  }
  OutputFile info(directory + "/" + name + ".inf");
  info.Append(std::to_string(length) + "\r\n");
  list.Commit();
  info.Commit();
  return length;
}

}  // namespace mkdataset
