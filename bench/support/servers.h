// The build's servers as the benchmarks reach them: registered in a private registry of this
// process, deployed as a site deploys them (the libraries copied into a directory of their own,
// which is Mirvale's work directory), and the full-text engine created by class id as the search
// server creates it. Registration sets this process's registry setting: not thread-safe; an
// engine is used by the thread that made it.
#pragma once

#include <string>
#include <vector>

#include "bindings/full_text_engine.h"
#include "platform/com/com_ptr.h"

namespace bench {

// Points this process's registry at `registryDir` (created when missing) and registers every
// server library of `libraryPaths` there. Throws Error.
void RegisterServers(const std::string& registryDir, const std::vector<std::string>& libraryPaths);

// Copies every library of `libDir` (a build's lib/, which holds exactly what a deployment
// copies) into `deployDir`, made anew, and registers Mirvale and FullText.Engine from there in
// the registry `registryDir`, also made anew. Mirvale's searches then write their work files into
// `deployDir`. Throws Error.
void DeployServers(const std::string& libDir, const std::string& deployDir,
                   const std::string& registryDir);

// A new FullText.Engine from the registry, as a request creates one. Throws Error.
com::ComPtr<IFullTextEngine> CreateFullTextEngine();

}  // namespace bench
