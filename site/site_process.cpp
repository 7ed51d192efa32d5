// The site host as a process of a test, and the raw client.
#include "site/site_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>

#include "tests/support/test_support.h"

extern char** environ;

namespace site::testing {
namespace {

constexpr std::string_view kServing = "serving http://127.0.0.1:";

// The first line of `fd`, waiting at most `timeout`; "" at its end or on time-out.
std::string FirstLine(int fd, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  std::string line;
  char c;
  while (true) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd wait{fd, POLLIN, 0};
    if (left.count() <= 0 || ::poll(&wait, 1, static_cast<int>(left.count())) <= 0) return {};
    if (::read(fd, &c, 1) != 1 || c == '\n') return line;
    line += c;
  }
}

// True when `response` holds its head and the whole body its Content-Length announces.
bool Complete(const std::string& response) {
  size_t end = response.find("\r\n\r\n");
  if (end == std::string::npos) return false;
  std::string head = response.substr(0, end + 2);
  for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  size_t length = head.find("\r\ncontent-length:");
  if (length == std::string::npos) return false;  // to the close, then
  return response.size() >= end + 4 + std::strtoull(head.c_str() + length + 17, nullptr, 10);
}

}  // namespace

SiteProcess::SiteProcess(const std::vector<std::string>& arguments, const std::string& logPath) {
  int out[2];
  if (::pipe(out) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addclose(&actions, out[1]);
  posix_spawn_file_actions_addopen(&actions, 2, logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                   0600);
  std::string program = test_support::BuildProgram("site");
  std::vector<std::string> all = {program, "--port", "0"};
  all.insert(all.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  int spawned = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  if (spawned != 0) {
    pid_ = -1;
    ::close(out[0]);
    return;
  }
  std::string line = FirstLine(out[0], std::chrono::seconds(30));
  ::close(out[0]);  // the host writes nothing more to its standard output
  if (line.rfind(kServing, 0) == 0) port_ = std::atoi(line.c_str() + kServing.size());
}

SiteProcess::~SiteProcess() {
  if (pid_ > 0 && Running()) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &status_, 0);
  }
}

bool SiteProcess::Running() {
  if (pid_ <= 0 || ended_) return false;
  if (::waitpid(pid_, &status_, WNOHANG) == pid_) ended_ = true;
  return !ended_;
}

int SiteProcess::Stop() {
  if (Running()) {
    ::kill(pid_, SIGTERM);
    while (::waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
    }
    ended_ = true;
  }
  if (pid_ <= 0) return -1;
  return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
}

std::string Exchange(int port, std::string_view request) {
  int sock = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (sock < 0) return {};
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  timeval timeout{30, 0};
  ::setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  ::setsockopt(sock, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
  std::string response;
  if (::connect(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    // The server may answer and close before it has read all of a request it refuses; what
    // it sent before is read all the same.
    for (size_t sent = 0; sent < request.size();) {
      ssize_t n = ::send(sock, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += static_cast<size_t>(n);
    }
    // No half-close: the server takes a connection closed for writing as gone and would not
    // answer. Every request of ours asks it to close the connection after its response.
    // To the end of the body its Content-Length gives: a server may keep a connection open
    // after a request it could not read far enough to see "Connection: close".
    char buffer[8192];
    ssize_t n;
    while (!Complete(response) && (n = ::recv(sock, buffer, sizeof buffer, 0)) > 0) {
      response.append(buffer, static_cast<size_t>(n));
    }
  }
  ::close(sock);
  return response;
}

int StatusOf(std::string_view response) {
  if (response.rfind("HTTP/1.", 0) != 0 || response.size() < 12) return -1;
  return std::atoi(std::string(response.substr(9, 3)).c_str());
}

}  // namespace site::testing
