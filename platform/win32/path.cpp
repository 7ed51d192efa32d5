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
  // ASCII text is its own code page 932 and UTF-8 form: such a path, the usual kind, is turned
  // as it stands, without the decoder (whose tables a process would otherwise build on its
  // first open of a file).
  bool ascii = true;
  for (char c : ansiPath) ascii &= static_cast<unsigned char>(c) < 0x80;
  if (!ascii) return HostPath(FromCp932(ansiPath), host);
  if (ansiPath.find('\0') != std::string_view::npos) {
    SetLastError(EINVAL);
    return false;
  }
  host->assign(ansiPath);
  for (char& c : *host) {
    if (c == '\\') c = '/';
  }
  return true;
}

std::u16string WindowsPath(std::string_view hostPath) {
  std::u16string path = FromUtf8(hostPath);
  for (char16_t& c : path) {
    if (c == u'/') c = u'\\';
  }
  return path;
}

}  // namespace win32
