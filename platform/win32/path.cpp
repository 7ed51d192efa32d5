// Windows-style path text to host paths and back.
#include "platform/win32/path.h"

#include <cerrno>

#include "platform/win32/code_page.h"
#include "platform/win32/last_error.h"

namespace win32 {

bool HostPath(std::u16string_view path, std::string* host) {
  if (path.find(u'\0') != std::u16string_view::npos) {
    SetLastError(EINVAL);
    return false;
  }
  *host = ToUtf8(path);
  for (char& c : *host) {
    if (c == '\\') c = '/';
  }
  return true;
}

bool HostPathA(std::string_view ansiPath, std::string* host) {
  return HostPath(FromCp932(ansiPath), host);
}

std::u16string WindowsPath(std::string_view hostPath) {
  std::u16string path = FromUtf8(hostPath);
  for (char16_t& c : path) {
    if (c == u'/') c = u'\\';
  }
  return path;
}

}  // namespace win32
