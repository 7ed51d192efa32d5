// The thread's last operating-system error, as the platform keeps it for GetLastError.
// Every call of this layer that fails sets it; the codes are the host system's errno values.
// Thread-safe: each thread has its own value.
#pragma once

#include <cstdint>

namespace win32 {

uint32_t GetLastError();
void SetLastError(uint32_t code);

// Sets the last error from errno and returns false, for `return Fail();` in failing calls.
bool FailFromErrno();

}  // namespace win32
