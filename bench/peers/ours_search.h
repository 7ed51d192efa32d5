// Our engine as a user meets it: one whole SearchTessaraI of Mirvale.Search per search, called
// as the site's pages call it (bench::CallSearch: a fresh object created by ProgID, the method
// bound late by name, its 23 arguments passed by reference as the page's variables), the HTML
// page included; the hit count and the page's record numbers read back from that HTML. The
// servers must be deployed and registered (bench::DeployServers). Not thread-safe: one client
// per thread, each with its own session id.
#pragma once

#include <string>

#include "bench/peers/search_client.h"

namespace peers_bench {

class OursSearch : public SearchClient {
 public:
  // Searches the data set at the host path `dataSet` under the session id `sid` (digits).
  OursSearch(const std::string& dataSet, const std::string& sid);

  std::string Name() const override { return "ours"; }
  bool Answers(const Query&) const override { return true; }
  // Throws BenchError when the call fails or returns no result page (a failure text).
  Answer Run(const Query& query) override;

 private:
  std::u16string root_;  // Windows-style, ending in "\"
  std::u16string sid_;
};

}  // namespace peers_bench
