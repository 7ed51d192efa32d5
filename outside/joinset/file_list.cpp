// Splitting and checking the pool name list, character by character.
#include "outside/joinset/file_list.h"

#include "outside/kxcom/sjis_chars.h"

namespace joinset {

std::vector<std::string_view> SplitFileList(std::string_view list, std::string_view separator) {
  if (separator.empty()) return {list};
  std::vector<std::string_view> names;
  size_t start = 0, i = 0;
  while (i < list.size()) {
    if (list.substr(i, separator.size()) == separator) {
      names.push_back(list.substr(start, i - start));
      i += separator.size();
      start = i;
    } else {
      i += sjis::CharLength(list, i);
    }
  }
  names.push_back(list.substr(start));
  return names;
}

bool IsBareName(std::string_view name) {
  if (name.empty()) return false;
  for (size_t i = 0; i < name.size(); i += sjis::CharLength(name, i)) {
    if (sjis::CharLength(name, i) == 1 && (name[i] == '\\' || name[i] == '/')) return false;
  }
  return true;
}

}  // namespace joinset
