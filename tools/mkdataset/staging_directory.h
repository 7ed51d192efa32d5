// A directory built beside its final place and swapped in only when complete: created as a
// hidden temporary directory in the same parent, removed with its content unless committed.
// Commit renames an existing target aside, renames the new directory in and deletes the old
// one. Not thread-safe per object.
#pragma once

#include <string>

namespace mkdataset {

class StagingDirectory {
 public:
  // Creates the temporary directory for the host path `target`; throws BuildError when the
  // target exists and is no directory, or the temporary directory cannot be created.
  explicit StagingDirectory(const std::string& target);
  ~StagingDirectory();
  StagingDirectory(const StagingDirectory&) = delete;
  StagingDirectory& operator=(const StagingDirectory&) = delete;

  const std::string& path() const { return path_; }
  // Puts the directory in the target's place; throws BuildError, leaving the target as it
  // was, when a rename fails.
  void Commit();

 private:
  std::string target_;
  std::string path_;
  bool committed_ = false;
};

}  // namespace mkdataset
