// The operating-system error recorded after the most recent call into an outside library, as
// the failure text reports it. Kept per thread; a public method resets it when it starts, so it
// is 0 until the method's first outside call.
#pragma once

#include <cstdint>

namespace vb {

uint32_t LastDllError();
void ResetLastDllError();
// Takes the platform's last error right after an outside call.
void RecordLastDllError();

}  // namespace vb
