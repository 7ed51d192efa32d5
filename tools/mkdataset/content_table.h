// A content pair of the data set: <Name>.dat holds the entries one after the other, each the
// Shift-JIS bytes of its HTML scrambled with the content key from the start of the keystream;
// <Name>.tbl holds 8 bytes per entry, entry N at offset 8*(N-1): its offset in the .dat and its
// length (int32 each, little-endian). Not thread-safe per object.
#pragma once

#include <string>
#include <string_view>

#include "tools/mkdataset/output_file.h"

namespace mkdataset {

class ContentTableWriter {
 public:
  // Starts `directory`/<name>.tbl and .dat; throws BuildError when they cannot be created.
  ContentTableWriter(const std::string& directory, const std::string& name,
                     std::string_view contentKey);

  // Appends the next entry; throws BuildError when the .dat would outgrow a 32-bit offset.
  void Add(std::string_view html);
  // Renames both files into place; throws BuildError.
  void Commit();

 private:
  std::string datPath_;
  std::string key_;
  OutputFile table_;
  OutputFile data_;
  std::string scrambled_;
};

}  // namespace mkdataset
