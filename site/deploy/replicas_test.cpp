// Two replicas of the site behind nginx with the deployment's own configuration
// (nginx-site.conf), on loopback: each host deployed by deploy-servers into a directory of its
// own (its work directory and its registry) over its own copy of the data set, a bounded mixed
// load sent through nginx by browsers that keep whatever cookie they get, and one host stopped
// in the middle. Every request gets the very page a single host gives, the stopped host exits
// cleanly and leaves no work file behind, and the other serves the rest.
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <regex>
#include <thread>

#include "site/load/load_plan.h"
#include "site/site_process.h"
#include "tests/support/test_support.h"

extern char** environ;

namespace site {
namespace {

using load::PlannedRequest;
using testing::SiteProcess;
using namespace std::chrono_literals;

constexpr const char* kNginx = "/usr/sbin/nginx";

// A port of the loopback address that was free a moment ago.
int FreePort() {
  int sock = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::getsockname(sock, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(sock);
  return ntohs(address.sin_port);
}

// The deployment's configuration for `replicas` on loopback, listening on `port`, logging
// into `logs`: its listen line, upstream servers and log paths replaced, all else as it is.
std::string SiteConfiguration(const std::vector<int>& replicas, int port, const std::string& logs) {
  std::string text =
      test_support::ReadFile(std::string(SOURCE_DIR) + "/site/deploy/nginx-site.conf");
  std::string servers;
  for (int replica : replicas) {
    servers +=
        "    server 127.0.0.1:" + std::to_string(replica) + " max_fails=1 fail_timeout=10s;\n";
  }
  std::regex upstreamServers(R"((    server [0-9.]+:[0-9]+ [^\n]*;\n)+)");
  std::regex listen(R"(listen 80;)");
  std::regex logDirectory(R"(/var/log/nginx/)");
  EXPECT_TRUE(std::regex_search(text, upstreamServers));
  EXPECT_TRUE(std::regex_search(text, listen));
  text = std::regex_replace(text, upstreamServers, servers);
  text = std::regex_replace(text, listen, "listen 127.0.0.1:" + std::to_string(port) + ";");
  return std::regex_replace(text, logDirectory, logs + "/");
}

// nginx as this user, in the foreground, with everything it writes under `prefix`.
class Nginx {
 public:
  Nginx(const std::string& prefix, const std::string& siteConfiguration, int port) {
    test_support::WriteFile(prefix + "/site.conf", siteConfiguration);
    std::string main = "daemon off;\npid " + prefix + "/nginx.pid;\nerror_log " + prefix +
                       "/error.log;\nworker_processes 2;\nevents { worker_connections 512; }\n";
    // Run as root, nginx would hand its workers to "nobody", which may not enter `prefix`.
    if (::geteuid() == 0) main += "user root;\n";
    main += "http {\n";
    for (const char* temp : {"client_body", "proxy", "fastcgi", "uwsgi", "scgi"}) {
      main += "  " + std::string(temp) + "_temp_path " + prefix + "/" + temp + ";\n";
    }
    main += "  include " + prefix + "/site.conf;\n}\n";
    test_support::WriteFile(prefix + "/nginx.conf", main);
    std::string directory = prefix, conf = prefix + "/nginx.conf", errors = prefix + "/error.log";
    std::vector<char*> argv = {const_cast<char*>(kNginx),
                               const_cast<char*>("-p"),
                               directory.data(),
                               const_cast<char*>("-c"),
                               conf.data(),
                               const_cast<char*>("-e"),
                               errors.data(),
                               nullptr};
    if (posix_spawn(&pid_, kNginx, nullptr, nullptr, argv.data(), environ) != 0) pid_ = -1;
    // Ready when it accepts a connection.
    for (int i = 0; i < 100 && pid_ > 0; ++i) {
      httplib::Client probe("127.0.0.1", port);
      probe.set_connection_timeout(0, 100000);
      if (probe.Get("/healthz")) {
        ready_ = true;
        break;
      }
      std::this_thread::sleep_for(50ms);
    }
  }
  ~Nginx() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  bool ready() const { return ready_; }

 private:
  pid_t pid_ = -1;
  bool ready_ = false;
};

// One deployed replica: its own copy of the data set, the servers deployed and registered by
// deploy-servers in a directory of its own, and the host serving them.
struct Replica {
  Replica(const test_support::TempDir& root, const std::string& name, const std::string& data) {
    dir = root.Host(name);
    std::string output;
    std::string build = std::filesystem::path(BUILD_BIN_DIR).parent_path().string();
    EXPECT_EQ(test_support::RunCommand("cp -R " + data + " " + dir + "-data && " +
                                           std::string(SOURCE_DIR) + "/site/deploy-servers " +
                                           build + " " + dir,
                                       &output),
              0);
    host = std::make_unique<SiteProcess>(
        std::vector<std::string>{"--data", dir + "-data", "--registry", dir + "/registry",
                                 "--content-key-file", root.Host("key")},
        dir + ".log");
  }
  size_t Served() const { return test_support::ReadLines(dir + ".log").size(); }
  std::vector<std::string> WorkFiles() const {
    return test_support::FileNames(dir + "/lib", "sid");
  }

  std::string dir;
  std::unique_ptr<SiteProcess> host;
};

TEST(Replicas, EveryRequestGetsItsPageWhileOneReplicaStops) {
  if (::access(kNginx, X_OK) != 0)
    GTEST_SKIP() << "nginx is not installed (./run test installs it)";
  test_support::TempDir root;
  test_support::WriteFile(root.Host("key"), "Test1234\n");
  std::string output;
  ASSERT_EQ(test_support::RunCommand(test_support::BuildProgram("mkdataset") +
                                         " --synthetic 20000 --seed 2 --content-key-file " +
                                         root.Host("key") + " " + root.Host("data") + " 2>&1",
                                     &output),
            0)
      << output;
  Replica a(root, "a", root.Host("data")), b(root, "b", root.Host("data"));
  ASSERT_TRUE(a.host->started()) << test_support::ReadFile(a.dir + ".log");
  ASSERT_TRUE(b.host->started()) << test_support::ReadFile(b.dir + ".log");

  // The pages of a single host.
  load::PlanOptions options;
  options.searches = 120;
  options.seed = 7;
  std::vector<PlannedRequest> plan =
      load::MakeLoadPlan(root.Host("data.jsonl"), a.host->port(), options);
  ASSERT_GT(plan.size(), 200u);

  int port = FreePort();
  std::filesystem::create_directory(root.Host("nginx"));
  Nginx nginx(root.Host("nginx"),
              SiteConfiguration({a.host->port(), b.host->port()}, port, root.Host("nginx")), port);
  ASSERT_TRUE(nginx.ready()) << test_support::ReadFile(root.Host("nginx/error.log"));
  size_t servedBefore = a.Served() + b.Served();

  // Browsers through nginx, each keeping the cookie it was given last; host b stops when a
  // third of the requests are answered.
  constexpr int kBrowsers = 8;
  const size_t kRequests = plan.size() * 4;
  std::atomic<size_t> answered{0};
  std::vector<std::future<std::vector<std::string>>> browsers;
  for (int n = 0; n < kBrowsers; ++n) {
    browsers.push_back(std::async(std::launch::async, [&, n] {
      std::vector<std::string> wrong;
      httplib::Client client("127.0.0.1", port);
      client.set_url_encode(false);
      client.set_read_timeout(60, 0);
      std::string cookie;
      for (size_t k = n; k < kRequests; k += kBrowsers) {
        const PlannedRequest& r = plan[k % plan.size()];
        httplib::Headers headers;
        if (!cookie.empty()) headers.emplace("Cookie", "site_session=" + cookie);
        httplib::Result result = r.method == "POST"
                                     ? client.Post(r.target.c_str(), headers, r.body,
                                                   "application/x-www-form-urlencoded")
                                     : client.Get(r.target.c_str(), headers);
        if (!result) {
          wrong.push_back(r.target + ": no answer (" + httplib::to_string(result.error()) + ")");
        } else if (result->status != 200 || result->body != r.page) {
          wrong.push_back(r.method + " " + r.target + " " + r.body + ": " +
                          std::to_string(result->status));
        } else if (std::string set = result->get_header_value("Set-Cookie"); !set.empty()) {
          cookie = set.substr(13, set.find(';') - 13);
        }
        ++answered;
      }
      return wrong;
    }));
  }
  while (answered < kRequests / 3) std::this_thread::sleep_for(1ms);
  size_t servedByBBeforeItsStop = b.Served();
  EXPECT_EQ(b.host->Stop(), 0);
  size_t servedByAAtBsStop = a.Served();
  std::vector<std::string> wrong;
  for (auto& browser : browsers) {
    for (std::string& w : browser.get()) wrong.push_back(std::move(w));
  }
  EXPECT_EQ(wrong.size(), 0u) << (wrong.empty() ? "" : wrong.front());
  EXPECT_EQ(b.WorkFiles(), std::vector<std::string>{});
  EXPECT_EQ(a.WorkFiles(), std::vector<std::string>{});
  // Both served; after b stopped, a served the rest (its log is whole once it stopped).
  EXPECT_TRUE(a.host->Running());
  EXPECT_EQ(a.host->Stop(), 0);
  EXPECT_GT(servedByBBeforeItsStop, 0u);
  EXPECT_GT(a.Served(), servedByAAtBsStop);
  EXPECT_GE(a.Served() + b.Served(), servedBefore + kRequests);
  // nginx passed on the requests that met the stopped host ("502, 200" in its log).
  size_t passedOn = 0;
  for (const std::string& line : test_support::ReadLines(root.Host("nginx/site-access.log"))) {
    passedOn += line.find(" 502, 200") != std::string::npos;
  }
  EXPECT_GT(passedOn, 0u);
  std::printf("%zu requests through nginx, %zu passed on from the stopped replica\n", kRequests,
              passedOn);
}

}  // namespace
}  // namespace site
