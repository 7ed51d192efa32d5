// The four entry points of the in-process server Mirvale.
#include "platform/com/registry.h"
#include "search/search.h"

#define SERVER_EXPORT extern "C" __attribute__((visibility("default")))

SERVER_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** object) {
  return com::GetClassObject<mirvale::Search>(CLSID_Search, clsid, riid, object);
}

SERVER_EXPORT HRESULT DllCanUnloadNow() {
  return com::CanUnloadNow();
}

SERVER_EXPORT HRESULT DllRegisterServer() {
  return com::RegisterInprocServer(reinterpret_cast<const void*>(&DllRegisterServer), CLSID_Search,
                                   kSearchProgId);
}

SERVER_EXPORT HRESULT DllUnregisterServer() {
  return com::UnregisterInprocServer(CLSID_Search, kSearchProgId);
}
