// Temporary directories by mkdtemp, swapped in by rename.
#include "tools/mkdataset/staging_directory.h"

#include <stdlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "tools/mkdataset/output_file.h"

namespace mkdataset {
namespace {

namespace fs = std::filesystem;

// A new empty directory "<parent>/.<name>.<tag>-XXXXXX" for the target `target`.
std::string MakeSibling(const fs::path& target, const char* tag) {
  fs::path parent = target.parent_path();
  std::string pattern =
      (parent.empty() ? fs::path(".") : parent) / ("." + target.filename().string() + "." + tag);
  pattern += "-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw BuildError("cannot create a directory beside " + target.string() + ": " +
                     std::strerror(errno));
  }
  return pattern;
}

void Rename(const std::string& from, const std::string& to) {
  if (std::rename(from.c_str(), to.c_str()) != 0) {
    throw BuildError("cannot rename " + from + " to " + to + ": " + std::strerror(errno));
  }
}

}  // namespace

StagingDirectory::StagingDirectory(const std::string& target) : target_(target) {
  std::error_code error;
  if (fs::exists(target, error) && !fs::is_directory(target, error)) {
    throw BuildError(target + " exists and is not a directory");
  }
  path_ = MakeSibling(fs::path(target), "new");
}

StagingDirectory::~StagingDirectory() {
  if (committed_) return;
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

void StagingDirectory::Commit() {
  std::error_code error;
  bool replacing = fs::exists(target_, error);
  std::string old;
  if (replacing) {
    // rename(2) replaces an empty directory, so the old one goes onto a fresh empty one.
    old = MakeSibling(fs::path(target_), "old");
    Rename(target_, old);
  }
  try {
    Rename(path_, target_);
  } catch (const BuildError&) {
    // Should even this fail, the old data set is still whole under its temporary name.
    if (replacing) std::rename(old.c_str(), target_.c_str());
    throw;
  }
  committed_ = true;
  if (replacing) fs::remove_all(old, error);
}

}  // namespace mkdataset
