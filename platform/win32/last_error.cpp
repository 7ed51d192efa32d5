// The per-thread last error of the platform layer.
#include "platform/win32/last_error.h"

#include <cerrno>

namespace win32 {
namespace {
thread_local uint32_t tLastError = 0;
}  // namespace

uint32_t GetLastError() {
  return tLastError;
}
void SetLastError(uint32_t code) {
  tLastError = code;
}

bool FailFromErrno() {
  tLastError = static_cast<uint32_t>(errno);
  return false;
}

}  // namespace win32
