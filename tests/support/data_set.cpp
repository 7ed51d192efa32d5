// Building small data sets with mkdataset.
#include "tests/support/data_set.h"

#include <gtest/gtest.h>

#include "platform/win32/path.h"

namespace test_support {

DataSet::DataSet(const std::vector<std::string>& records) {
  std::string source;
  for (const std::string& record : records) source += record + "\n";
  WriteFile(root_.Host("source.jsonl"), source);
  std::string output;
  int status = RunCommand(BuildProgram("mkdataset") + " --content-key Test1234 " +
                              root_.Host("source.jsonl") + " " + root_.Host("set") + " 2>&1",
                          &output);
  if (status != 0) ADD_FAILURE() << "mkdataset failed: " << output;
}

std::u16string DataSet::Root(bool finalBackslash) const {
  return win32::WindowsPath(root_.Host("set")) + (finalBackslash ? u"\\" : u"");
}

SearchDeployment::SearchDeployment() : DeployedServer("libMirvale.so", u"Mirvale.Search") {
  DeployServer(directory().path(), "libFullTextEngine.so");
}

}  // namespace test_support
