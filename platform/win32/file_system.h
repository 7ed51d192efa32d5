// Whole-file operations by Windows-style path: measuring, copying, deleting, and the wildcard
// deletion of the Scripting.FileSystemObject. Each returns false and sets the thread's last
// error on failure. Thread-safe.
#pragma once

#include <cstdint>
#include <string_view>

namespace win32 {

bool GetFileLength(std::u16string_view path, uint64_t* length);
bool FileExists(std::u16string_view path);
// Copies `from` to `to`, replacing an existing `to`. The copy appears under its name only when
// it is complete.
bool CopyFile(std::u16string_view from, std::u16string_view to);
bool DeleteFile(std::u16string_view path);
// Renames `from` to `to` in one step, replacing an existing `to` (MoveFileEx with
// MOVEFILE_REPLACE_EXISTING): readers of `to` see the old file or the new one, never a mix.
bool MoveFileReplacing(std::u16string_view from, std::u16string_view to);

// The file-system object's DeleteFile: `pattern` is a directory path followed by a file name
// that may hold the wildcards "*" (any run of characters) and "?" (any one character); names
// match case-insensitively in ASCII, as on Windows. Every matching plain file is deleted.
// Fails with ENOENT when nothing matches. A read-only file (no write permission for anybody)
// is not deleted unless `force` is set, and the call then fails with EACCES after deleting
// the rest. Wildcards in the directory part are not expanded.
bool DeleteMatchingFiles(std::u16string_view pattern, bool force);

// True when `name` matches the wildcard `pattern` as DeleteMatchingFiles matches them.
bool MatchesWildcard(std::u16string_view name, std::u16string_view pattern);

}  // namespace win32
