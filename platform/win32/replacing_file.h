// Replacing a file or a directory safely: the new content is written under a temporary name
// beside the target and renamed onto it only when it is complete, so that readers of the target
// see the old version or the whole new one, never a mix, and a failure leaves the old version
// as it was. The one way the system replaces a file. Move-only; not thread-safe per object,
// distinct objects may work at once (temporary names are unique per process, thread and call).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/win32/file.h"

namespace win32 {

// A name beside `path` (Windows-style) that no other call of any thread of any live process
// gets: `path` + ".tmp<process>-<thread>-<call>", for a scratch file that somebody else writes.
std::u16string TemporaryNameBeside(std::u16string_view path);

class ReplacingFile {
 public:
  ReplacingFile() = default;
  // Removes the temporary file unless Commit succeeded; keeps the thread's last error.
  ~ReplacingFile();
  ReplacingFile(ReplacingFile&& other) noexcept;
  ReplacingFile& operator=(ReplacingFile&& other) noexcept;
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // Where the new content is written until Commit.
  enum class Placement {
    // Under a temporary name beside the target.
    kBeside,
    // Into the target itself when nothing is at its path (the file is created exclusively, so
    // no link is followed): a reader may find it incomplete until Commit, and a failure removes
    // it. Where something is at the path, as kBeside. For the short-lived work files of a
    // request, which nobody reads meanwhile: it saves the rename.
    kInPlaceWhenAbsent,
  };

  // Creates an empty file, open for reading and writing, where `placement` says (by
  // Windows-style, code page 932 or host path). Not open (IsOpen() false, last error set)
  // when it cannot be created; nothing is created then.
  static ReplacingFile Create(std::u16string_view path, Placement placement = Placement::kBeside);
  static ReplacingFile CreateA(std::string_view ansiPath, Placement placement = Placement::kBeside);
  static ReplacingFile CreateHost(std::string hostPath, Placement placement = Placement::kBeside);

  bool IsOpen() const { return file_.IsOpen(); }
  // The temporary file, for writing the new content.
  File& file() { return file_; }
  bool Write(const void* data, size_t size) { return file_.Write(data, size); }
  const std::string& target() const { return target_; }  // host path
  const std::string& temporary() const { return temporary_; }

  // How Commit puts the new file where a plain file is already.
  enum class Swap {
    // One rename onto the old file: a reader finds the old file or the new one, always.
    kOnto,
    // The old file renamed aside first, the new one renamed into its free place, the old one
    // then removed: a reader may find no file in between. For the short-lived work files of a
    // request, which nobody reads meanwhile: ext4 (auto_da_alloc) writes a file that is renamed
    // onto another out to disk at once, and deleting it then waits for the disk, some
    // milliseconds that such a file gains nothing from.
    kAside,
  };

  // Closes the temporary file and puts it in place of the target, replacing an existing file
  // (a file written in place is only closed). False, with the last error set, when a step
  // fails (or nothing is open): the temporary file is then removed and the target is as it was
  // (with kAside, should even putting the old file back fail, it is whole under a name beside
  // the target). Either way the object is done.
  bool Commit(Swap swap = Swap::kOnto);

 private:
  void Discard();
  std::string target_;
  std::string temporary_;  // the target itself when written in place
  File file_;
};

// A directory built beside its target and put in its place when complete: created empty as a
// hidden directory in the target's parent, named after the creating process and locked by it
// while it lives, removed with its content unless committed. A process killed outright leaves
// it behind; RemoveStaleHost removes such directories once their process is gone.
class ReplacingDirectory {
 public:
  ReplacingDirectory() = default;
  ~ReplacingDirectory();
  ReplacingDirectory(ReplacingDirectory&& other) noexcept;
  ReplacingDirectory& operator=(ReplacingDirectory&& other) noexcept;
  ReplacingDirectory(const ReplacingDirectory&) = delete;
  ReplacingDirectory& operator=(const ReplacingDirectory&) = delete;

  // Creates the empty directory "<parent>/.<name>.new-<process id>-XXXXXX" for the host path
  // `target` and holds an exclusive lock (flock) on it. Not created (IsCreated() false, last
  // error set) when it cannot be; ENOTDIR when the target exists and is no directory.
  static ReplacingDirectory CreateHost(const std::string& target);

  // Removes the directories that CreateHost made for `target` and that nobody will finish:
  // named as above, beside the target, whose process no longer runs and whose lock nobody
  // holds. Everything else is left alone: other names, files, links, the directories of live
  // processes. Returns the host paths removed; a directory that cannot be removed is skipped.
  static std::vector<std::string> RemoveStaleHost(const std::string& target);

  bool IsCreated() const { return !path_.empty(); }
  const std::string& path() const { return path_; }  // where to build, a host path
  const std::string& target() const { return target_; }

  // Renames an existing target aside, renames the new directory into its place and removes the
  // old one. False, with the last error set, when a rename fails: the target is then as it was
  // (should even putting it back fail, it is whole under its temporary name) and the new
  // directory stays for the destructor to remove.
  bool Commit();

 private:
  void Unlock();
  std::string target_;
  std::string path_;
  int lock_ = -1;  // a descriptor of the directory, holding its lock
  bool committed_ = false;
};

}  // namespace win32
