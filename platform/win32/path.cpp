// Windows-style path text to host paths and back.
#include "platform/win32/path.h"

#include <cerrno>
#include <string>
#include <utility>

#include "platform/win32/code_page.h"
#include "platform/win32/last_error.h"

namespace win32 {

namespace {

// The host form of a path's UTF-8 text: backslashes become slashes; a NUL is refused.
bool HostForm(std::string utf8, std::string* host) {
  if (utf8.find('\0') != std::string::npos) {
    SetLastError(EINVAL);
    return false;
  }
  for (char& c : utf8) {
    if (c == '\\') c = '/';
  }
  *host = std::move(utf8);
  return true;
}

}  // namespace

bool HostPath(std::u16string_view path, std::string* host) {
  return HostForm(ToUtf8(path), host);
}

bool HostPathA(std::string_view ansiPath, std::string* host) {
  // ASCII text is its own code page 932 and UTF-8 form: such a path, the usual kind, is taken
  // as it stands, without decoding it into UTF-16 and encoding it again (and without touching
  // the decoder's tables, pages a fresh process would otherwise fault in on its first open).
  bool ascii = true;
  for (char c : ansiPath) ascii &= static_cast<unsigned char>(c) < 0x80;
  if (!ascii) return HostPath(FromCp932(ansiPath), host);
  return HostForm(std::string(ansiPath), host);
}

std::u16string WindowsPath(std::string_view hostPath) {
  std::u16string path = FromUtf8(hostPath);
  for (char16_t& c : path) {
    if (c == u'/') c = u'\\';
  }
  return path;
}

}  // namespace win32
