// The loader's failures: a library that cannot be loaded, an export that is missing.
#include "bindings/outside_library.h"

#include <gtest/gtest.h>

#include "common/automation_error.h"

namespace bindings {
namespace {

int32_t ErrorOf(auto&& call) {
  try {
    call();
  } catch (const vb::AutomationError& e) {
    return e.number();
  }
  return 0;
}

TEST(OutsideLibraryTest, MissingLibraryIsError48AndMissingExportError453) {
  OutsideLibrary missing("libNoSuchOutsideLibrary.so");
  EXPECT_EQ(ErrorOf([&] { missing.Function("Anything"); }), vb::kDllLoadError);
  EXPECT_EQ(ErrorOf([&] { missing.Function("Anything"); }), vb::kDllLoadError);  // tried again

  OutsideLibrary platform("libplatform_win32.so");
  EXPECT_EQ(ErrorOf([&] { platform.Function("NoSuchExport"); }), vb::kDllFunctionNotFound);
  OutsideFunction<int()> absent(platform, "NoSuchExport");
  EXPECT_EQ(ErrorOf([&] { absent.get(); }), vb::kDllFunctionNotFound);
}

TEST(OutsideLibraryTest, FindsAnExportOfALibraryOnTheSearchPath) {
  OutsideLibrary platform("libplatform_win32.so");
  EXPECT_NE(platform.Function("_ZN5win3212GetLastErrorEv"), nullptr);
}

}  // namespace
}  // namespace bindings
