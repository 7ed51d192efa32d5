// Windows-style paths on the host file system. A path is text with "\" as the separator; when a
// file is opened the separators become "/" and the text is handed to the host as UTF-8, with
// nothing else changed. "D:\data\x" thus names the relative host path "D:/data/x".
// Paths in the "A" functions are code page 932 text, decoded before the separators are turned,
// so a Shift-JIS trail byte 0x5C never counts as a separator.
#pragma once

#include <string>
#include <string_view>

namespace win32 {

// The host path for a Windows-style path. Returns false (last error EINVAL) for a path that
// holds a NUL character, which the host could only truncate.
bool HostPath(std::u16string_view path, std::string* host);
bool HostPathA(std::string_view ansiPath, std::string* host);

// The Windows-style text for a host path ("/" becomes "\").
std::u16string WindowsPath(std::string_view hostPath);

}  // namespace win32
