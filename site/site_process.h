// The site host program (build/bin/site) run by a test as a process of its own, serving on a
// free port of the loopback address, and a client that sends a request's bytes exactly as
// written. Test-only; one object per process, used from one thread.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace site::testing {

class SiteProcess {
 public:
  // Starts `build/bin/site --port 0` with `arguments` (--data and the others), its standard
  // error (the access log and the warnings) going to `logPath`; waits until it serves.
  // started() is false when it did not.
  SiteProcess(const std::vector<std::string>& arguments, const std::string& logPath);
  ~SiteProcess();  // kills the process if it still runs
  SiteProcess(const SiteProcess&) = delete;
  SiteProcess& operator=(const SiteProcess&) = delete;

  bool started() const { return port_ > 0; }
  int port() const { return port_; }
  // True while the process has not ended.
  bool Running();
  // Asks the process to stop (SIGTERM) and waits for it; its exit status, or -1 when it did
  // not exit by itself (a signal ended it).
  int Stop();

 private:
  pid_t pid_ = -1;
  int port_ = -1;
  bool ended_ = false;
  int status_ = 0;
};

// Sends `request` to 127.0.0.1:`port` as it stands, reads the response until the server
// closes the connection and returns it; "" when nothing came back.
std::string Exchange(int port, std::string_view request);

// The status code of a raw response ("HTTP/1.1 404 Not Found..." gives 404), or -1.
int StatusOf(std::string_view response);

}  // namespace site::testing
