// The export of Qecom32 over its C++ core. Returns the length written (bytes, NUL not
// counted), -1 for a null pointer and -2 when the deletion failed inside (memory running out);
// on failure nothing is written. `destination` may be `source` itself: the result is never
// longer. Thread-safe; no state.
#include <cstring>
#include <string>

#include "bindings/qecom32.h"
#include "outside/qecom32/qecom32_core.h"

QE_EXPORT int32_t QEKeyTableDelete(const char* source, char* destination, const char* table) {
  if (source == nullptr || destination == nullptr || table == nullptr) return -1;
  try {
    std::string kept = qecom32::KeyTableDelete(source, table);
    std::memcpy(destination, kept.data(), kept.size() + 1);
    return static_cast<int32_t>(kept.size());
  } catch (...) {
    return -2;
  }
}
