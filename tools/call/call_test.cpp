// The command-line host end to end: registration in a private registry, invocation by name
// with by-reference arguments, the JSON form with write-backs, and raised errors.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/test_support.h"

namespace {

class CallTest : public ::testing::Test {
 protected:
  CallTest() {
    std::filesystem::copy_file(test_support::BuildLibrary("libMirvale.so"),
                               deploy_.Host("libMirvale.so"));
  }
  int Call(const std::string& args, std::string* out) {
    return test_support::RunCommand(test_support::BuildProgram("call") + " --registry " +
                                        registry_.path() + " " + args + " 2>&1",
                                    out);
  }
  test_support::TempDir registry_, deploy_;
};

TEST_F(CallTest, RegistersInvokesAndShowsWriteBacks) {
  std::string out;
  ASSERT_EQ(Call("--register " + deploy_.Host("libMirvale.so"), &out), 0) << out;
  EXPECT_EQ(Call("Mirvale.Search ItoStr h:7 i:3", &out), 0);
  EXPECT_EQ(out, "007\n");
  ASSERT_EQ(Call("--json Mirvale.Search SearchAlphaI 's:D:\\data' i:5 e:", &out), 0) << out;
  EXPECT_EQ(out,
            "{\"result\": {\"vt\": 8, \"value\": \"<HEAD><BASEFONT SIZE=2></HEAD>\xE3\x80\x80"
            "\xE6\xA4\x9C\xE7\xB4\xA2\xE7\xB5\x90\xE6\x9E\x9C 0\xE4\xBB\xB6<BR>\"}, \"args\": "
            "[{\"vt\": 8, \"value\": "
            "\"D:\\\\data\\\\\"}, {\"vt\": 3, \"value\": 5}, {\"vt\": 0, \"value\": null}], "
            "\"hresult\": 0}\n");
}

TEST_F(CallTest, RaisedErrorsAndBadArgumentsExitNonZero) {
  std::string out;
  ASSERT_EQ(Call("--register " + deploy_.Host("libMirvale.so"), &out), 0) << out;
  EXPECT_EQ(Call("Mirvale.Search ItoStr h:100 h:2", &out), 1);
  EXPECT_NE(out.find("0x800A0005"), std::string::npos) << out;
  EXPECT_NE(out.find("Invalid procedure call or argument"), std::string::npos) << out;
  EXPECT_EQ(Call("Mirvale.Search ItoStr x:1 h:2", &out), 2);
  EXPECT_EQ(Call("Mirvale.Search NoSuchMethod", &out), 1);
  EXPECT_EQ(Call("No.Such.Class ItoStr", &out), 1);
  ASSERT_EQ(Call("--unregister " + deploy_.Host("libMirvale.so"), &out), 0) << out;
  EXPECT_EQ(Call("Mirvale.Search ItoStr h:7 h:3", &out), 1);
}

}  // namespace
