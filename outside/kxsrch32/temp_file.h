// A file written under a temporary name beside its destination and renamed onto it when
// complete, so that readers see either the old file or the whole new one. Removed when it is
// destroyed before Commit. Not thread-safe per object; distinct objects may work at once.
#pragma once

#include <string>

#include "platform/win32/file.h"

namespace kxsrch32 {

class TempFile {
 public:
  // Creates the temporary file for the host path `destination`; IsOpen() is false (and
  // *error holds why) when it cannot be created.
  TempFile(std::string destination, std::string* error);
  ~TempFile();
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  bool IsOpen() const { return file_.IsOpen(); }
  win32::File& file() { return file_; }
  // Closes the file and renames it onto the destination, replacing an existing file. False,
  // with *error set and the temporary file removed, when either step fails.
  bool Commit(std::string* error);

 private:
  std::string destination_;
  std::string temporary_;
  win32::File file_;
  bool committed_ = false;
};

// The host error text for the thread's last error, after `what`.
std::string LastErrorText(const std::string& what);

}  // namespace kxsrch32
