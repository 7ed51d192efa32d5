// site_load_plan: writes the plan of a load on the site as a Lua table for the wrk script
// (site/load/mixed.lua): the requests with the length of the page each must get, and the
// session ids the load spreads them over, fetched from the host that will be loaded.
//
//   site_load_plan --source SOURCE.jsonl --port N --out FILE [--searches N] [--sessions N]
//                  [--seed S]
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

#include "site/load/load_plan.h"

namespace {

constexpr const char* kUsage =
    "usage: site_load_plan --source SOURCE.jsonl --port N --out FILE [--searches N]\n"
    "                      [--sessions N] [--seed S]\n"
    "Writes to FILE the requests of a load on the site host at 127.0.0.1:N, which serves the\n"
    "data set built from SOURCE.jsonl, and N session ids of that host, as a Lua table.\n";

std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  std::string source, out;
  int port = 0;
  site::load::PlanOptions options;
  size_t sessions = 1000;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string name = argv[i], value = argv[i + 1];
    if (name == "--source") {
      source = value;
    } else if (name == "--port") {
      port = std::atoi(value.c_str());
    } else if (name == "--out") {
      out = value;
    } else if (name == "--searches") {
      options.searches = std::strtoul(value.c_str(), nullptr, 10);
    } else if (name == "--sessions") {
      sessions = std::strtoul(value.c_str(), nullptr, 10);
    } else if (name == "--seed") {
      options.seed = std::strtoull(value.c_str(), nullptr, 10);
    } else {
      std::fprintf(stderr, "site_load_plan: unknown option %s\n%s", name.c_str(), kUsage);
      return 2;
    }
  }
  if (argc % 2 == 0 || source.empty() || out.empty() || port <= 0 || sessions == 0) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  try {
    std::vector<site::load::PlannedRequest> plan = site::load::MakeLoadPlan(source, port, options);
    std::vector<std::string> ids = site::load::FetchSessions(port, sessions);
    std::ofstream file(out);
    file << "-- The plan of a load, written by site_load_plan.\nreturn {\n  sessions = {\n";
    for (const std::string& id : ids) file << "    " << Quoted(id) << ",\n";
    file << "  },\n  requests = {\n";
    std::map<std::string, size_t> kinds;
    for (const site::load::PlannedRequest& r : plan) {
      file << "    {" << Quoted(r.method) << ", " << Quoted(r.target) << ", " << Quoted(r.body)
           << ", " << r.page.size() << "},\n";
      ++kinds[site::load::KindName(r.kind)];
    }
    file << "  },\n}\n";
    file.close();
    if (!file) {
      std::fprintf(stderr, "site_load_plan: cannot write %s\n", out.c_str());
      return 1;
    }
    std::printf("plan: %zu requests over %zu sessions", plan.size(), ids.size());
    const char* separator = ": ";
    for (const auto& [kind, count] : kinds) {
      std::printf("%s%s %zu", separator, kind.c_str(), count);
      separator = ", ";
    }
    std::printf("\n");
  } catch (const std::exception& error) {
    std::fprintf(stderr, "site_load_plan: %s\n", error.what());
    return 1;
  }
  return 0;
}
