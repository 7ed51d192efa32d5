// Small data sets built by tests: a JSON-lines source written by the test and turned into a
// data-set tree by the build's mkdataset, in a private directory.
#pragma once

#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace test_support {

class DataSet {
 public:
  // Builds the data set of `records` (JSON objects, one per line; UTF-8).
  explicit DataSet(const std::vector<std::string>& records);

  std::string Host(const std::string& relative) const { return root_.Host(relative); }
  // The Windows-style root, with or without its final "\".
  std::u16string Root(bool finalBackslash = true) const;

 private:
  TempDir root_;
};

// The search server and the real full-text engine, deployed and registered privately.
class SearchDeployment : public DeployedServer {
 public:
  SearchDeployment();
};

}  // namespace test_support
