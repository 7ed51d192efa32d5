// Whole-file and directory operations: measuring, copying, deleting, renaming, and the wildcard
// deletion of the Scripting.FileSystemObject, by Windows-style path; the same by host path for
// code that holds one (tools, benchmarks, tests, the registry), whose text goes to the host as
// it is, "\" included. Each returns false and sets the thread's last error on failure; renames
// and the opens, reads and writes inside a copy or a whole-file read pass the fault seam
// (fault_injection.h). Thread-safe.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace win32 {

bool GetFileLength(std::u16string_view path, uint64_t* length);
bool FileExists(std::u16string_view path);
// Copies `from` to `to`, replacing an existing `to`. The copy appears under its name only when
// it is complete.
bool CopyFile(std::u16string_view from, std::u16string_view to);
bool DeleteFile(std::u16string_view path);
bool DeleteFileA(std::string_view ansiPath);
// Renames `from` to `to` in one step, replacing an existing `to` (MoveFileEx with
// MOVEFILE_REPLACE_EXISTING): readers of `to` see the old file or the new one, never a mix.
bool MoveFileReplacing(std::u16string_view from, std::u16string_view to);

// The file-system object's DeleteFile: `pattern` is a directory path followed by a file name
// that may hold the wildcards "*" (any run of characters) and "?" (any one character). Names
// match with their case, as this file system tells them apart: on Windows "SID1.ADP" and
// "sid1.adp" are one file, here they are two, and a pattern must not delete the other one.
// Every matching plain file is deleted.
// Fails with ENOENT when nothing matches. A read-only file (no write permission for anybody)
// is not deleted unless `force` is set, and the call then fails with EACCES after deleting
// the rest. Wildcards in the directory part are not expanded.
bool DeleteMatchingFiles(std::u16string_view pattern, bool force);
// DeleteMatchingFiles of several name patterns (no directory part) in `directory` (ending in
// "\", or empty for the current one), read once: a file goes when it matches any of them. Fails
// with ENOENT only when nothing matches any pattern.
bool DeleteMatchingFilesIn(std::u16string_view directory,
                           std::initializer_list<std::u16string_view> namePatterns, bool force);

// True when `name` matches the wildcard `pattern` as DeleteMatchingFiles matches them.
bool MatchesWildcard(std::u16string_view name, std::u16string_view pattern);

// By host path.
bool GetFileLengthHost(const std::string& hostPath, uint64_t* length);  // EISDIR for a directory
bool FileExistsHost(const std::string& hostPath);       // a plain file (or a link to one)
bool DirectoryExistsHost(const std::string& hostPath);  // a directory (or a link to one)
bool PathExistsHost(const std::string& hostPath);       // anything at all, a dangling link too
// What is at a path, links followed: a reader that expects a file can refuse anything else up
// front, before opening it (opening a named pipe waits for a writer).
enum class FileKind { kFile, kDirectory, kNamedPipe, kCharacterDevice, kBlockDevice, kSocket };
// Fails (ENOENT, ...) when nothing is there or the path cannot be looked up.
bool GetFileKindHost(const std::string& hostPath, FileKind* kind);
bool CopyFileHost(const std::string& from, const std::string& to);
bool DeleteFileHost(const std::string& hostPath);
bool MoveFileReplacingHost(const std::string& from, const std::string& to);
// The whole content of the file, read with one read after measuring it.
bool ReadFileHost(const std::string& hostPath, std::string* bytes);
// Creates or truncates the file and writes `bytes` into it: not atomic (ReplacingFile is).
bool WriteFileHost(const std::string& hostPath, std::string_view bytes);

// Creates one directory; fails with EEXIST when something is there.
bool CreateDirectoryHost(const std::string& hostPath);
// Creates the directory and every missing parent; an existing directory is no failure.
bool CreateDirectoriesHost(const std::string& hostPath);
// Creates a new empty directory named `prefix` followed by six characters that make it unique
// (mkdtemp); its path goes to *hostPath.
bool CreateUniqueDirectoryHost(const std::string& prefix, std::string* hostPath);
// Removes `hostPath` and, for a directory, everything below it; links are removed, never
// followed. A missing path is no failure.
bool RemoveTreeHost(const std::string& hostPath);

// What tells one version of a file from another: a cache that keeps what it read from a file
// compares it before it trusts what it kept.
struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  uint64_t size = 0;
  int64_t modifiedNs = 0;
  int64_t changedNs = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};
// The identity of the plain file at `hostPath`; fails (EISDIR) for anything else.
bool GetFileIdentityHost(const std::string& hostPath, FileIdentity* identity);
// Whether an identity may stand for the file's content: its file was last modified a few
// seconds ago or more. A rewrite within the same tick of the file system's clock can keep the
// size and the times; one after those seconds cannot.
bool IsSettled(const FileIdentity& identity);

}  // namespace win32
