// The command line of mkdataset and the content key it scrambles with. Every mistake is a
// UsageError, whose message never holds the key. Thread-safe; no state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace mkdataset {

class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Options {
  bool help = false;
  std::optional<size_t> synthetic;  // --synthetic N
  uint64_t seed = 1;                // --seed S
  std::string sourcePath;           // host path; empty with --synthetic
  std::string outDir;               // host path without a final "/"
  std::optional<std::string> contentKey;
  std::optional<std::string> contentKeyFile;
};

// What mkdataset prints with a usage error and for --help.
const char* UsageText();

// The options of `args` (without the program name); options may stand before, between or
// after the operands, as "--name value" or "--name=value". Throws UsageError.
Options ParseCommandLine(const std::vector<std::string>& args);

// The content key: --content-key, else the first line of --content-key-file, else
// `environment` (the CONTENT_KEY setting, null when unset). Throws UsageError when there is
// none, when the file cannot be read, or when it is not 8 printable ASCII characters.
std::string ContentKey(const Options& options, const char* environment);

}  // namespace mkdataset
