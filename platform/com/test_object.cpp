// The runtime's test class and, built as its own library, its server entry points.
#include "platform/com/test_object.h"

#include <string>

#include "platform/com/dispatch.h"
#include "platform/com/registry.h"

namespace {

std::u16string TextOf(const VARIANT* v) {
  com::Variant text;
  VariantChangeType(&text, v, VARIANT_ALPHABOOL, VT_BSTR);
  return std::u16string(text.text());
}

constexpr com::ParamInfo kConcatParams[] = {{u"first", VT_VARIANT | VT_BYREF},
                                            {u"second", VT_VARIANT | VT_BYREF}};
constexpr com::ParamInfo kShoutParams[] = {{u"text", VT_VARIANT | VT_BYREF}};
constexpr com::ParamInfo kTwiceParams[] = {{u"value", VT_I2 | VT_BYREF}};
constexpr com::ParamInfo kFailParams[] = {{u"number", VT_I2 | VT_BYREF}};

constexpr com::MethodInfo kMethods[] = {
    {0x60030000, u"Concat", kConcatParams, VT_VARIANT,
     com::InvokeThunk<&ITestObject::Concat, true>},
    {0x60030001, u"Shout", kShoutParams, VT_EMPTY, com::InvokeThunk<&ITestObject::Shout, false>},
    {0x60030005, u"Twice", kTwiceParams, VT_BSTR, com::InvokeThunk<&ITestObject::Twice, true>},
    {0x60030006, u"Fail", kFailParams, VT_EMPTY, com::InvokeThunk<&ITestObject::Fail, false>},
};
constexpr com::InterfaceInfo kInterface{u"ITestObject", IID_ITestObject, kMethods};
constexpr com::FieldInfo kPairFields[] = {{u"theLeft", VT_I4, 0, 1}, {u"theRight", VT_I2, 4, 2}};
constexpr com::RecordInfo kPair{
    u"Pair",
    {0x6D1F4C1E, 0x2A0B, 0x4E55, {0x9C, 0x7A, 0x1B, 0x5E, 0x0C, 0x3D, 0x2F, 0x12}},
    8,
    kPairFields};
constexpr com::CoclassInfo kCoclass{u"TestObject", CLSID_TestObject, &kInterface};
constexpr const com::InterfaceInfo* kInterfaces[] = {&kInterface};
constexpr const com::RecordInfo* kRecords[] = {&kPair};
constexpr const com::CoclassInfo* kCoclasses[] = {&kCoclass};
constexpr com::TypeLibraryInfo kLibrary{
    u"ComTest",
    {0x6D1F4C1E, 0x2A0B, 0x4E55, {0x9C, 0x7A, 0x1B, 0x5E, 0x0C, 0x3D, 0x2F, 0x13}},
    kInterfaces,
    kRecords,
    kCoclasses};

}  // namespace

const com::InterfaceInfo& TestObject::InterfaceDescription() {
  return kInterface;
}
const com::TypeLibraryInfo& TestObject::TypeLibraryDescription() {
  return kLibrary;
}

HRESULT TestObject::Concat(VARIANT* first, VARIANT* second, VARIANT* result) {
  *result = com::Variant(TextOf(first) + u"|" + TextOf(second)).Detach();
  return S_OK;
}

HRESULT TestObject::Shout(VARIANT* text) {
  std::u16string shouted = TextOf(text) + u"!";
  VariantClear(text);
  text->vt = VT_BSTR;
  text->bstrVal = com::AllocBstr(shouted);
  return S_OK;
}

HRESULT TestObject::Twice(SHORT* value, BSTR* result) {
  std::string digits = std::to_string(*value * 2);
  *result = com::AllocBstr(std::u16string(digits.begin(), digits.end()));
  return S_OK;
}

HRESULT TestObject::Fail(SHORT* number) {
  return com::RaiseError(VbErrorHresult(*number), u"ComTest", u"failed");
}

#ifdef COM_TEST_SERVER
extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid,
                                                                            REFIID riid,
                                                                            void** object) {
  return com::GetClassObject<TestObject>(CLSID_TestObject, clsid, riid, object);
}
extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow() {
  return com::CanUnloadNow();
}
extern "C" __attribute__((visibility("default"))) HRESULT DllRegisterServer() {
  return com::RegisterInprocServer(reinterpret_cast<const void*>(&DllRegisterServer),
                                   CLSID_TestObject, u"ComTest.Object");
}
extern "C" __attribute__((visibility("default"))) HRESULT DllUnregisterServer() {
  return com::UnregisterInprocServer(CLSID_TestObject, u"ComTest.Object");
}
#endif
