// Parsing of engine_bench's command line.
#include "bench/engine/bench_options.h"

#include <charconv>
#include <cstdint>

namespace engine_bench {
namespace {

size_t ParseCount(const std::string& text) {
  size_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 1 || value > INT32_MAX) {
    throw UsageError("--records needs a count from 1 to 2147483647, not \"" + text + "\"");
  }
  return value;
}

}  // namespace

const char* UsageText() {
  return "usage: engine_bench [--records N] [--keep DIR]\n"
         "  --records N  records of the synthetic data set (default 1000000)\n"
         "  --keep DIR   work in DIR and keep it; a data set already there (DIR/set and\n"
         "               DIR/set.jsonl) is reused whatever its size\n";
}

Options ParseOptions(const std::vector<std::string>& args) {
  Options options;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i], value;
    bool inlineValue = false;
    if (size_t eq = name.find('='); name.starts_with("--") && eq != std::string::npos) {
      value = name.substr(eq + 1);
      name.resize(eq);
      inlineValue = true;
    }
    if (name == "--help" || name == "-h") {
      options.help = true;
      continue;
    }
    if (name != "--records" && name != "--keep") throw UsageError("unknown argument " + name);
    if (!inlineValue) {
      if (i + 1 >= args.size()) throw UsageError(name + " needs a value");
      value = args[++i];
    }
    if (name == "--records") {
      options.records = ParseCount(value);
      options.recordsGiven = true;
    } else {
      if (value.empty()) throw UsageError("--keep needs a directory");
      options.keepDir = value;
    }
  }
  return options;
}

}  // namespace engine_bench
