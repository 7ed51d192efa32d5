// The loader of the outside libraries: each library is loaded by its file name on the first
// call of one of its functions, first from the directory of the server library that holds
// this code, then through the host's library search path; each function is looked up by its
// export name on its first call. A library that cannot be loaded raises run-time error 48, a
// missing export error 453; neither failure is remembered, so a later call tries again.
// Loaded libraries and found functions stay for the life of the process. Thread-safe.
#pragma once

#include <atomic>
#include <mutex>

#include "platform/win32/library.h"

namespace bindings {

class OutsideLibrary {
 public:
  explicit OutsideLibrary(const char* fileName) : fileName_(fileName) {}
  OutsideLibrary(const OutsideLibrary&) = delete;
  OutsideLibrary& operator=(const OutsideLibrary&) = delete;

  // The address of the export `name`, loading the library first if needed.
  void* Function(const char* name);
  const char* fileName() const { return fileName_; }

 private:
  const char* fileName_;
  std::mutex mutex_;
  win32::Library library_;
};

// One export of an outside library, with the signature Fn.
template <class Fn>
class OutsideFunction {
 public:
  OutsideFunction(OutsideLibrary& library, const char* name) : library_(library), name_(name) {}

  Fn* get() {
    Fn* found = function_.load(std::memory_order_acquire);
    if (found == nullptr) {
      found = reinterpret_cast<Fn*>(library_.Function(name_));
      function_.store(found, std::memory_order_release);
    }
    return found;
  }

 private:
  OutsideLibrary& library_;
  const char* name_;
  std::atomic<Fn*> function_{nullptr};
};

}  // namespace bindings
