// The first lookup of a fresh process: engine_bench runs itself as a child that maps the index
// once on its own (the cost of mapping), then creates the engine and times its first FindWord
// (which maps the index and looks up, checking the chunks its answer rests on) and warm ones after
// it. The page cache holds the index already, as it does on a serving machine. Not thread-safe.
#pragma once

#include <string>
#include <vector>

#include "bench/engine/key_mix.h"
#include "bench/engine/report.h"
#include "bench/support/data_set.h"

namespace engine_bench {

// The argument that makes engine_bench the child.
inline constexpr const char* kFirstUseChild = "--first-use-child";

// The child's work: args are the registry, library, data and work directories (host paths) and
// the key in hexadecimal Shift-JIS. Prints "map first warm" in milliseconds and the page faults
// of the first FindWord; returns the exit status.
int RunFirstUseChild(const std::vector<std::string>& args);

// Runs `processes` children for `key` and returns the medians of their figures. Throws
// EngineError when a child fails.
FirstUse MeasureFirstUse(const std::string& registryDir, const bench::DataSetPaths& paths,
                         const std::string& workDir, const ChosenKey& key,
                         const std::string& className, int processes);

}  // namespace engine_bench
