// Loading outside libraries by name.
#include "bindings/outside_library.h"

#include "common/automation_error.h"

namespace bindings {
namespace {

// The host directory of the library that holds this code, with a final "/".
std::string OwnDirectory() {
  static const std::string directory = [] {
    std::string path = win32::ModuleHostPath(reinterpret_cast<const void*>(&OwnDirectory));
    size_t cut = path.find_last_of('/');
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
  }();
  return directory;
}

}  // namespace

void* OutsideLibrary::Function(const char* name) {
  std::lock_guard lock(mutex_);
  if (!library_.IsLoaded()) {
    library_ = win32::Library::Load(OwnDirectory() + fileName_);
    if (!library_.IsLoaded()) library_ = win32::Library::Load(fileName_);
    if (!library_.IsLoaded()) vb::Raise(vb::kDllLoadError);
  }
  void* function = library_.GetProcAddress(name);
  if (function == nullptr) vb::Raise(vb::kDllFunctionNotFound);
  return function;
}

}  // namespace bindings
