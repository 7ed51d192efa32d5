// Registration, creation by ProgID and class id, and unregistration in a private registry.
#include "platform/com/registry.h"

#include <gtest/gtest.h>

#include "platform/com/com_ptr.h"
#include "platform/com/test_object.h"
#include "tests/support/test_support.h"

namespace {

TEST(RegistryTest, RegisterCreateAndUnregisterRoundTrip) {
  test_support::TempDir registry, deploy;
  test_support::UsePrivateRegistry(registry.path());
  std::string copy = test_support::DeployServer(deploy.path(), "libComTestServer.so");

  com::ClassEntry entry;
  ASSERT_EQ(com::FindClassEntry(CLSID_TestObject, &entry), S_OK);
  EXPECT_EQ(entry.libraryPath, copy);
  EXPECT_EQ(entry.threadingModel, "Apartment");
  EXPECT_EQ(entry.progId, u"ComTest.Object");

  CLSID clsid;
  ASSERT_EQ(CLSIDFromProgID(u"comtest.OBJECT", &clsid), S_OK);  // ProgIDs ignore case
  EXPECT_EQ(clsid, CLSID_TestObject);

  com::ComPtr<IDispatch> object;
  ASSERT_EQ(com::CreateObject(u"ComTest.Object", object.Out()), S_OK);
  com::ComPtr<ITestObject> typed;
  ASSERT_EQ(object.As(IID_ITestObject, &typed), S_OK);
  com::Variant a(u"x"), b(LONG{5}), result;
  ASSERT_EQ(typed->Concat(&a, &b, &result), S_OK);  // early binding through the vtable
  EXPECT_EQ(result.text(), u"x|5");

  ASSERT_EQ(com::RegisterServerLibrary(copy, true), S_OK);
  EXPECT_EQ(CLSIDFromProgID(u"ComTest.Object", &clsid), CO_E_CLASSSTRING);
  EXPECT_EQ(CoCreateInstance(CLSID_TestObject, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                             object.OutVoid()),
            REGDB_E_CLASSNOTREG);
}

TEST(RegistryTest, RefusesProgIdsThatAreNotPlainNames) {
  test_support::TempDir registry;
  test_support::UsePrivateRegistry(registry.path());
  for (const char16_t* name : {u"", u"../x", u"a/b", u"1abc", u"x y"}) {
    com::ClassEntry entry{CLSID_TestObject, name, "/lib/x.so", "Apartment"};
    EXPECT_EQ(com::RegisterClassEntry(entry), E_INVALIDARG);
    CLSID clsid;
    EXPECT_EQ(CLSIDFromProgID(name, &clsid), CO_E_CLASSSTRING);
  }
}

}  // namespace
