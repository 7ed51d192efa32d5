// The per-thread record of the last outside call's error.
#include "common/last_dll_error.h"

#include "platform/win32/last_error.h"

namespace vb {
namespace {
thread_local uint32_t tLastDllError = 0;
}  // namespace

uint32_t LastDllError() {
  return tLastDllError;
}
void ResetLastDllError() {
  tLastDllError = 0;
}
void RecordLastDllError() {
  tLastDllError = win32::GetLastError();
}

}  // namespace vb
