// Loading shared libraries by path or file name: the platform's LoadLibrary, GetProcAddress
// and FreeLibrary, with the handle owned by a move-only Library. A library, once loaded by
// anybody, stays in the process until the last Library that loaded it is gone.
#pragma once

#include <string>

namespace win32 {

class Library {
 public:
  Library() = default;
  ~Library();
  Library(Library&& other) noexcept;
  Library& operator=(Library&& other) noexcept;
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  // Loads by host path, or by bare file name through the host's search path (which includes
  // the run path of the calling library). Not loaded (IsLoaded() false) on failure;
  // `LoadError()` then tells why.
  static Library Load(const std::string& hostPath);

  bool IsLoaded() const { return handle_ != nullptr; }
  // The address of an exported symbol, or nullptr.
  void* GetProcAddress(const char* name) const;
  // The loader's message for the most recent failure of Load on this thread.
  static std::string LoadError();

 private:
  void* handle_ = nullptr;
};

// The host path of the loaded module (library or program) that contains `address`, and the
// Windows-style directory that holds it, without a final "\". Empty when unknown.
std::string ModuleHostPath(const void* address);
std::u16string ModuleDirectory(const void* address);

}  // namespace win32
