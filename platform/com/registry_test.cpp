// Registration, creation by ProgID and class id, and unregistration in a private registry.
#include "platform/com/registry.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <map>

#include "platform/com/com_ptr.h"
#include "platform/com/test_object.h"
#include "platform/win32/fault_injection.h"
#include "tests/support/test_support.h"

namespace {

// A class id names its registry entry in the registry's text form, upper-case hexadecimal
// digits in the five groups; the form reads back to the same id.
TEST(RegistryTest, ClassIdsHaveTheirTextForm) {
  GUID zero{}, mixed{0x0123ABCD, 0x00EF, 0xA000, {0x00, 0x9B, 0xF1, 0x02, 0x30, 0x4E, 0x5F, 0xFF}};
  EXPECT_EQ(GuidToString(zero), "{00000000-0000-0000-0000-000000000000}");
  EXPECT_EQ(GuidToString(mixed), "{0123ABCD-00EF-A000-009B-F102304E5FFF}");
  GUID back;
  ASSERT_TRUE(GuidFromString(GuidToString(mixed), &back));
  EXPECT_EQ(GuidToString(back), GuidToString(mixed));
}

TEST(RegistryTest, RegisterCreateAndUnregisterRoundTrip) {
  test_support::TempDir registry, deploy;
  test_support::UsePrivateRegistry(registry.path());
  std::string copy = test_support::DeployTestDouble(deploy.path(), "libComTestServer.so");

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

// Every file of the registry under `root` with its content.
std::map<std::string, std::string> Snapshot(const std::string& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (entry.is_regular_file())
      files[entry.path().string()] = test_support::ReadFile(entry.path());
  }
  return files;
}

// The n-th open, read, write or rename of a registration fails, for n = 1, 2, ... until one
// registration meets no fault: each failed one leaves the registry exactly as it was.
TEST(RegistryTest, AFailedRegistrationLeavesTheRegistryAsItWas) {
  test_support::TempDir registry;
  test_support::UsePrivateRegistry(registry.path());
  const com::ClassEntry old{CLSID_TestObject, u"ComTest.Object", "/lib/old.so", "Apartment"};
  const com::ClassEntry fresh{CLSID_TestObject, u"ComTest.Object", "/lib/new.so", "Apartment"};
  for (win32::FileOperation operation :
       {win32::FileOperation::kOpen, win32::FileOperation::kRead, win32::FileOperation::kWrite,
        win32::FileOperation::kRename}) {
    int64_t failed = 0;
    for (int64_t nth = 1;; ++nth) {
      SCOPED_TRACE(testing::Message()
                   << "operation " << static_cast<int>(operation) << " call " << nth);
      ASSERT_EQ(com::RegisterClassEntry(old), S_OK);
      const auto before = Snapshot(registry.path());
      HRESULT hr;
      bool fired;
      {
        win32::InjectedFault fault(operation, nth, EIO);
        hr = com::RegisterClassEntry(fresh);
        fired = fault.fired();
      }
      if (!fired) {
        EXPECT_EQ(hr, S_OK);
        break;
      }
      EXPECT_TRUE(FAILED(hr));
      EXPECT_EQ(Snapshot(registry.path()), before);
      ++failed;
    }
    EXPECT_GT(failed, 0) << "no registration met the fault";
    com::ClassEntry found;
    ASSERT_EQ(com::FindClassEntry(CLSID_TestObject, &found), S_OK);
    EXPECT_EQ(found.libraryPath, "/lib/new.so");
  }
}

TEST(RegistryTest, CreationReadsAnEntryAgainOnlyWhenItChanged) {
  test_support::TempDir registry;
  test_support::UsePrivateRegistry(registry.path());
  const com::ClassEntry old{CLSID_TestObject, u"ComTest.Object", "/lib/old.so", "Apartment"};
  const com::ClassEntry fresh{CLSID_TestObject, u"ComTest.Object", "/lib/new.so", "Apartment"};
  // Entries written a while ago, as a deployment finds them.
  auto settle = [&] {
    for (const auto& file : std::filesystem::recursive_directory_iterator(registry.path())) {
      if (!file.is_regular_file()) continue;
      std::filesystem::last_write_time(
          file.path(), std::filesystem::file_time_type::clock::now() - std::chrono::minutes(1));
    }
  };
  ASSERT_EQ(com::RegisterClassEntry(old), S_OK);
  settle();
  auto libraryPath = [] {
    CLSID clsid;
    com::ClassEntry entry;
    if (FAILED(CLSIDFromProgID(u"ComTest.Object", &clsid)) ||
        FAILED(com::FindClassEntry(clsid, &entry))) {
      return std::string("none");
    }
    return entry.libraryPath;
  };
  EXPECT_EQ(libraryPath(), "/lib/old.so");
  {
    win32::InjectedFault fault(win32::FileOperation::kOpen, 1, EIO);
    EXPECT_EQ(libraryPath(), "/lib/old.so");
    EXPECT_FALSE(fault.fired()) << "a settled entry that did not change was read again";
  }
  ASSERT_EQ(com::RegisterClassEntry(fresh), S_OK);
  EXPECT_EQ(libraryPath(), "/lib/new.so");
  settle();
  EXPECT_EQ(libraryPath(), "/lib/new.so");
  ASSERT_EQ(com::UnregisterClassEntry(CLSID_TestObject, u"ComTest.Object"), S_OK);
  EXPECT_EQ(libraryPath(), "none");
}

}  // namespace
