// KxNotAddress, the export of Kxcom that subtracts one address pool from another (pool files
// as in outside/joinset/pool_file.h). Writes into `output` every record of `a` not in `b`,
// ascending and each once, through a temporary file renamed into place; the output exists
// after every successful call, empty when `b` holds all of `a`. Sorted pools take one pass;
// unsorted ones are sorted in the copy read from the file. Returns the number of records
// written, or a status after which no output file is there (a file left at `output` by an
// earlier call is removed unless `output` is written as `a` or `b`), so that the caller, which
// measures the output, reports the file as not found:
//   -1  a path is null or empty                                             last error EINVAL
//   -2  `a` or `b` does not exist                                           ENOENT
//   -3  `a` or `b` has a length that is not a multiple of 4                 EINVAL
//   -4  `a` or `b` exists but cannot be read                                the host's error
//   -5  the output cannot be written                                        the host's error
//   -7  anything else, such as memory running out                           ENOMEM or EFAULT
// On success the last error is 0. Thread-safe: calls share nothing.
#include <cerrno>
#include <limits>
#include <new>
#include <string_view>

#include "bindings/kxcom.h"
#include "outside/joinset/pool_algebra.h"
#include "outside/joinset/pool_file.h"
#include "platform/win32/last_error.h"

namespace {

enum Status : int32_t {
  kBadArgument = -1,
  kMissingPool = -2,
  kMalformedPool = -3,
  kUnreadablePool = -4,
  kUnwritableOutput = -5,
  kInternalError = -7,
};

int32_t ReadInput(std::string_view path, joinset::Pool* pool) {
  switch (joinset::ReadPoolFile(path, pool)) {
    case joinset::ReadResult::kRead:
      joinset::MakeAscending(*pool);
      return 0;
    case joinset::ReadResult::kMissing:
      return kMissingPool;
    case joinset::ReadResult::kMalformed:
      return kMalformedPool;
    case joinset::ReadResult::kUnreadable:
      break;
  }
  return kUnreadablePool;
}

int32_t Subtract(std::string_view a, std::string_view b, std::string_view output) {
  joinset::Pool poolA, poolB;
  if (int32_t status = ReadInput(a, &poolA); status != 0) return status;
  if (int32_t status = ReadInput(b, &poolB); status != 0) return status;
  joinset::Pool result = joinset::Difference(poolA.records(), poolB.records());
  if (result.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
    win32::SetLastError(EFBIG);
    return kUnwritableOutput;
  }
  if (!joinset::WritePoolFile(output, result.records())) return kUnwritableOutput;
  win32::SetLastError(0);
  return static_cast<int32_t>(result.size());
}

// True when a failed call is to remove `output`: it names a file, and not one of the inputs.
bool MayRemove(const char* output, const char* a, const char* b) {
  if (output == nullptr || *output == '\0') return false;
  std::string_view out(output);
  return (a == nullptr || out != a) && (b == nullptr || out != b);
}

}  // namespace

KX_EXPORT int32_t KxNotAddress(const char* a, const char* b, const char* output) {
  int32_t result;
  if (a == nullptr || b == nullptr || output == nullptr || !*a || !*b || !*output) {
    win32::SetLastError(EINVAL);
    result = kBadArgument;
  } else {
    try {
      result = Subtract(a, b, output);
    } catch (const std::bad_alloc&) {
      win32::SetLastError(ENOMEM);
      result = kInternalError;
    } catch (...) {
      win32::SetLastError(EFAULT);
      result = kInternalError;
    }
  }
  if (result < 0 && MayRemove(output, a, b)) joinset::RemovePoolFile(output);
  return result;
}
