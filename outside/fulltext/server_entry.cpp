// The entry points of libFullTextEngine.so, the in-process server of CLSID_FullTextEngine
// ("FullText.Engine"). No C++ exception leaves them.
#include "bindings/full_text_engine.h"
#include "outside/fulltext/engine_object.h"
#include "platform/com/object.h"
#include "platform/com/registry.h"

#define FULLTEXT_EXPORT extern "C" __attribute__((visibility("default")))

FULLTEXT_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** object) {
  try {
    return com::GetClassObject<fulltext::FullTextEngine>(CLSID_FullTextEngine, clsid, riid, object);
  } catch (...) {
    return E_UNEXPECTED;
  }
}

FULLTEXT_EXPORT HRESULT DllCanUnloadNow() {
  return com::CanUnloadNow();
}

FULLTEXT_EXPORT HRESULT DllRegisterServer() {
  try {
    return com::RegisterInprocServer(reinterpret_cast<const void*>(&DllRegisterServer),
                                     CLSID_FullTextEngine, kFullTextEngineProgId);
  } catch (...) {
    return E_UNEXPECTED;
  }
}

FULLTEXT_EXPORT HRESULT DllUnregisterServer() {
  try {
    return com::UnregisterInprocServer(CLSID_FullTextEngine, kFullTextEngineProgId);
  } catch (...) {
    return E_UNEXPECTED;
  }
}
