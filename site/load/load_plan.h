// The requests of a load on the site: a mix of the four searches as the search form posts
// them, their next pages and the content pages as the result pages link to them, made from
// the real words of a data set's source (headwords, drug fields, identification codes) and
// completed against a host that serves that data set, whose answers become the expected
// pages. Used by the load test (site_load_plan, ./run load) and the replica test. Not
// thread-safe; no state between calls.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace site::load {

struct PlannedRequest {
  enum class Kind { kFullText, kPerBook, kDrug, kAlpha, kHeadword, kPaging, kContent, kTable };
  Kind kind;
  std::string method;  // "GET" or "POST"
  std::string target;  // path and query string, percent-encoded Shift-JIS
  std::string body;    // the form of a POST, application/x-www-form-urlencoded
  std::string page;    // the body of the host's answer (200), byte for byte
};

// The name of a kind in the mix ("full-text", "paging", ...).
const char* KindName(PlannedRequest::Kind kind);

struct PlanOptions {
  size_t searches = 800;  // first pages of searches; each adds up to two further requests
  uint64_t seed = 1;
};

// Reads the JSON-lines `sourcePath` the data set was built from, makes the first pages of the
// searches from its words, sends each to 127.0.0.1:`port` and adds, from the pages that come
// back, a next page and a content page (and, from the content page, an auxiliary table) of
// each. Every request of the plan was answered 200 with a page that holds no failure text of
// the servers. Throws std::runtime_error saying what went wrong otherwise.
std::vector<PlannedRequest> MakeLoadPlan(const std::string& sourcePath, int port,
                                         const PlanOptions& options);

// Up to `count` session ids that the host at `port` hands out, one fresh session per request
// of its search page.
std::vector<std::string> FetchSessions(int port, size_t count);

}  // namespace site::load
