// Registration and creation through the registry of platform/com; the copies through the
// platform's files.
#include "bench/support/servers.h"

#include <stdlib.h>

#include <filesystem>

#include "bench/support/bench_support.h"
#include "platform/com/registry.h"
#include "platform/win32/file_system.h"

namespace bench {

void RegisterServers(const std::string& registryDir, const std::vector<std::string>& libraryPaths) {
  if (!win32::CreateDirectoriesHost(registryDir)) throw Error("cannot create " + registryDir);
  ::setenv(com::kRegistrySetting, registryDir.c_str(), 1);
  for (const std::string& library : libraryPaths) {
    HRESULT hr = com::RegisterServerLibrary(library, false);
    if (FAILED(hr)) throw Error("cannot register " + library + ": " + Hex(hr));
  }
}

void DeployServers(const std::string& libDir, const std::string& deployDir,
                   const std::string& registryDir) {
  if (!win32::RemoveTreeHost(deployDir) || !win32::CreateDirectoriesHost(deployDir) ||
      !win32::RemoveTreeHost(registryDir)) {
    throw Error("cannot make " + deployDir + " and " + registryDir + " anew");
  }
  // A walk of the directory, which the platform layer has no counterpart of.
  for (const auto& entry : std::filesystem::directory_iterator(libDir)) {
    if (!entry.is_regular_file()) continue;
    const std::string name = entry.path().filename().string();
    if (!win32::CopyFileHost(entry.path().string(), deployDir + "/" + name)) {
      throw Error("cannot copy " + name + " into " + deployDir);
    }
  }
  RegisterServers(registryDir, {deployDir + "/libMirvale.so", deployDir + "/libFullTextEngine.so"});
}

com::ComPtr<IFullTextEngine> CreateFullTextEngine() {
  com::ComPtr<IFullTextEngine> engine;
  HRESULT hr = CoCreateInstance(CLSID_FullTextEngine, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IFullTextEngine, engine.OutVoid());
  if (FAILED(hr)) throw Error("cannot create FullText.Engine: " + Hex(hr));
  return engine;
}

}  // namespace bench
