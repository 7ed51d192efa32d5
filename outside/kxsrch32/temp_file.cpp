// Temporary files renamed into place, named uniquely per process and call.
#include "outside/kxsrch32/temp_file.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/win32/last_error.h"
#include "platform/win32/path.h"

namespace kxsrch32 {
namespace {

std::atomic<uint64_t> temporaryCounter{0};

}  // namespace

std::string LastErrorText(const std::string& what) {
  return what + ": " + std::strerror(static_cast<int>(win32::GetLastError()));
}

TempFile::TempFile(std::string destination, std::string* error)
    : destination_(std::move(destination)) {
  temporary_ = destination_ + ".tmp" + std::to_string(::getpid()) + "-" +
               std::to_string(temporaryCounter.fetch_add(1));
  file_ = win32::File::Open(win32::WindowsPath(temporary_), win32::Access::kWrite,
                            win32::Disposition::kCreateAlways);
  if (!file_.IsOpen()) *error = LastErrorText("cannot create " + temporary_);
}

TempFile::~TempFile() {
  if (committed_) return;
  bool wasOpen = file_.IsOpen();
  file_.Close();
  if (wasOpen) std::remove(temporary_.c_str());
}

bool TempFile::Commit(std::string* error) {
  if (!file_.Close()) {
    *error = LastErrorText("cannot write " + temporary_);
  } else if (std::rename(temporary_.c_str(), destination_.c_str()) != 0) {
    win32::FailFromErrno();
    *error = LastErrorText("cannot rename " + temporary_ + " to " + destination_);
  } else {
    committed_ = true;
    return true;
  }
  std::remove(temporary_.c_str());
  committed_ = true;  // nothing is left to remove
  return false;
}

}  // namespace kxsrch32
