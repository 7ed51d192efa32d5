// Shared-library loading over dlopen.
#include "platform/win32/library.h"

#include <dlfcn.h>

#include <cstdlib>
#include <memory>

#include <utility>

#include "platform/win32/path.h"

namespace win32 {
namespace {
thread_local std::string tLoadError;
}  // namespace

Library::~Library() {
  if (handle_ != nullptr) ::dlclose(handle_);
}

Library::Library(Library&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}

Library& Library::operator=(Library&& other) noexcept {
  if (this != &other) {
    if (handle_ != nullptr) ::dlclose(handle_);
    handle_ = std::exchange(other.handle_, nullptr);
  }
  return *this;
}

Library Library::Load(const std::string& hostPath) {
  Library library;
  library.handle_ = ::dlopen(hostPath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library.handle_ == nullptr) {
    const char* message = ::dlerror();
    tLoadError = message != nullptr ? message : "unknown loader error";
  }
  return library;
}

void* Library::GetProcAddress(const char* name) const {
  return handle_ != nullptr ? ::dlsym(handle_, name) : nullptr;
}

std::string Library::LoadError() {
  return tLoadError;
}

std::string ModuleHostPath(const void* address) {
  Dl_info info{};
  if (::dladdr(address, &info) == 0 || info.dli_fname == nullptr) return {};
  // The loader keeps the name it was given, which may be relative.
  std::unique_ptr<char, void (*)(void*)> absolute(::realpath(info.dli_fname, nullptr), ::free);
  return absolute ? std::string(absolute.get()) : std::string(info.dli_fname);
}

std::u16string ModuleDirectory(const void* address) {
  std::string path = ModuleHostPath(address);
  size_t cut = path.find_last_of('/');
  if (cut == std::string::npos) return {};
  return WindowsPath(path.substr(0, cut));
}

}  // namespace win32
