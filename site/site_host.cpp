// The HTTP side of the site host: routing, decoding, sessions, the catch-all and the log.
#include "site/site_host.h"

#include <httplib.h>
#include <sys/socket.h>

#include <atomic>
#include <cstdio>
#include <ctime>
#include <map>

#include "platform/win32/code_page.h"
#include "site/html.h"

namespace site {
namespace {

// The time the page handler of this thread's current request took, for the logger, which
// httplib calls on the same thread once the response is written; -1 when no handler ran
// (httplib answered itself, e.g. for an oversized request line).
thread_local long long tElapsedMs = -1;

constexpr int kListenQueue = 1024;
constexpr size_t kMostBodyBytes = 64 * 1024;

std::string LowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string_view PathOf(std::string_view target) {
  return target.substr(0, target.find('?'));
}

std::string_view QueryOf(std::string_view target) {
  size_t mark = target.find('?');
  return mark == std::string_view::npos ? std::string_view() : target.substr(mark + 1);
}

// The value of our cookie among the Cookie headers, or "".
std::string SessionCookie(const httplib::Request& req) {
  size_t count = req.get_header_value_count("Cookie");
  for (size_t n = 0; n < count; ++n) {
    const std::string header = req.get_header_value("Cookie", n);
    if (auto value = SessionCookieIn(header)) return std::string(*value);
  }
  return {};
}

std::u16string_view StatusHeading(int status) {
  switch (status) {
    case 400:
      return u"リクエストが正しくありません";
    case 404:
      return u"ページが見つかりません";
    case 405:
      return u"この方法では要求できません";
    case 413:
    case 414:
    case 431:
      return u"リクエストが大きすぎます";
    case 503:
      return u"ただいま利用できません";
    default:
      return status >= 500 ? u"サーバーでエラーが発生しました" : u"リクエストを処理できません";
  }
}

std::u16string_view StatusExplanation(int status) {
  switch (status) {
    case 400:
      return u"リクエストの内容を読み取れませんでした。";
    case 404:
      return u"指定されたページはこのサイトにありません。";
    case 405:
      return u"このページはGETまたはPOSTで要求してください。";
    case 413:
    case 414:
    case 431:
      return u"検索条件を短くして、もう一度お試しください。";
    default:
      return status >= 500 ? u"しばらくしてから、もう一度お試しください。" : u"";
  }
}

void Send(const PageResponse& page, httplib::Response& res) {
  res.status = page.status;
  res.set_content(page.body, page.contentType.c_str());
  res.set_header("Cache-Control", page.cacheable ? "max-age=3600" : "no-store");
}

}  // namespace

PageResponse HtmlPage(std::u16string_view document, int status) {
  PageResponse page;
  page.status = status;
  page.body = win32::ToCp932(document);
  return page;
}

PageResponse ErrorPage(int status, std::u16string_view explanation) {
  if (explanation.empty()) explanation = StatusExplanation(status);
  return HtmlPage(ErrorDocument(status, StatusHeading(status), explanation), status);
}

std::optional<std::string_view> SessionCookieIn(std::string_view header) {
  std::string_view rest = header;
  while (!rest.empty()) {
    size_t end = rest.find(';');
    std::string_view pair = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    while (!pair.empty() && pair.front() == ' ') pair.remove_prefix(1);
    size_t equals = pair.find('=');
    if (equals != std::string_view::npos && pair.substr(0, equals) == kSessionCookie) {
      return pair.substr(equals + 1);
    }
  }
  return std::nullopt;
}

std::string AccessLogLine(std::chrono::system_clock::time_point when, std::string_view method,
                          std::string_view target, int status, long long milliseconds) {
  auto since = when.time_since_epoch();
  std::time_t seconds = std::chrono::duration_cast<std::chrono::seconds>(since).count();
  int millis =
      static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count() % 1000);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, millis);
  auto printable = [](std::string_view text, size_t limit) {
    std::string out;
    for (char c : text.substr(0, limit)) out += c > 0x20 && c < 0x7F ? c : '?';
    return out.empty() ? std::string("-") : out;
  };
  std::string line = stamp;
  line += ' ';
  line += printable(method, 16);
  line += ' ';
  line += printable(PathOf(target), 100);
  line += ' ';
  line += std::to_string(status);
  line += ' ';
  line += milliseconds < 0 ? std::string("-") : std::to_string(milliseconds) + "ms";
  return line;
}

struct SiteHost::Impl {
  struct Page {
    PageKind kind;
    PageHandler handler;
  };

  HostOptions options;
  LogSink log;
  SessionTable sessions;
  std::map<std::string, Page> pages;  // by lower-case path
  httplib::Server server;
  // The listening socket, seen by the socket options at bind; -1 before.
  std::atomic<int> listener{-1};

  Impl(HostOptions o, LogSink l)
      : options(std::move(o)),
        log(std::move(l)),
        sessions(options.sessionIdle, options.sessionCapacity) {}

  void Dispatch(const httplib::Request& req, httplib::Response& res);
  PageResponse Run(const httplib::Request& req, httplib::Response& res);
};

PageResponse SiteHost::Impl::Run(const httplib::Request& req, httplib::Response& res) {
  auto found = pages.find(LowerAscii(PathOf(req.target)));
  if (found == pages.end()) return ErrorPage(404);
  const Page& page = found->second;
  if (req.method != "GET" && req.method != "HEAD" && req.method != "POST") return ErrorPage(405);

  Parameters parameters;
  QueryProblem problem = DecodeParameters(QueryOf(req.target), options.limits, &parameters);
  if (problem == QueryProblem::kNone && req.method == "POST" && !req.body.empty()) {
    std::string type = LowerAscii(req.get_header_value("Content-Type"));
    if (type.rfind("application/x-www-form-urlencoded", 0) != 0) {
      return ErrorPage(400, u"フォームの形式が正しくありません。");
    }
    problem = DecodeParameters(req.body, options.limits, &parameters);
  }
  if (problem != QueryProblem::kNone) return ErrorPage(400, ProblemText(problem));

  SessionLock session;
  if (page.kind != PageKind::kStatic) {
    session = sessions.Open(SessionCookie(req), page.kind == PageKind::kServerPage);
    if (session.fresh()) {
      res.set_header("Set-Cookie", std::string(kSessionCookie) + "=" + session->id() +
                                       "; Path=/; HttpOnly; SameSite=Strict");
    }
  }
  PageRequest request{req.method, parameters, session ? &*session : nullptr};
  return page.handler(request);
}

void SiteHost::Impl::Dispatch(const httplib::Request& req, httplib::Response& res) {
  auto start = std::chrono::steady_clock::now();
  PageResponse page;
  try {
    page = Run(req, res);
  } catch (...) {
    page = ErrorPage(500);
  }
  Send(page, res);
  if (page.status == 405) res.set_header("Allow", "GET, HEAD, POST");
  tElapsedMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now() - start)
                   .count();
}

SiteHost::SiteHost(HostOptions options, LogSink log)
    : impl_(std::make_unique<Impl>(std::move(options), std::move(log))) {
  httplib::Server& server = impl_->server;
  int threads = impl_->options.threads < 1 ? 1 : impl_->options.threads;
  server.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
  // Without it a response sent as two writes (head, body) waits for the client's delayed
  // acknowledgement of the first, some 40 ms, on every request of a kept-alive connection.
  server.set_tcp_nodelay(true);
  server.set_socket_options([impl = impl_.get()](socket_t sock) {
    httplib::default_socket_options(sock);
    impl->listener = sock;
  });
  server.set_default_headers({
      {"X-Content-Type-Options", "nosniff"},
      {"X-Frame-Options", "SAMEORIGIN"},
      {"Referrer-Policy", "same-origin"},
      {"Content-Security-Policy",
       "default-src 'self'; script-src 'none'; object-src 'none'; style-src 'self' "
       "'unsafe-inline'; img-src 'self' data:; frame-ancestors 'self'; base-uri 'none'; "
       "form-action 'self'"},
  });
  auto dispatch = [impl = impl_.get()](const httplib::Request& req, httplib::Response& res) {
    impl->Dispatch(req, res);
  };
  server.Get(".*", dispatch);
  server.Post(".*", dispatch);
  // The other methods get the 405 page, not the 404 of a page that is not there.
  server.Put(".*", dispatch);
  server.Patch(".*", dispatch);
  server.Delete(".*", dispatch);
  server.Options(".*", dispatch);
  // No page takes a body beyond a form's; a larger one (of any type) is refused before it is
  // read into memory.
  server.set_payload_max_length(kMostBodyBytes);
  // Answers that httplib gives itself (an unreadable request, one too large, a method without
  // a handler) get the site's error page too.
  server.set_error_handler(
      httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
        if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
        Send(ErrorPage(res.status), res);
        return httplib::Server::HandlerResponse::Handled;
      }));
  server.set_exception_handler([](const httplib::Request&, httplib::Response& res,
                                  std::exception_ptr) { Send(ErrorPage(500), res); });
  server.set_logger(
      [impl = impl_.get()](const httplib::Request& req, const httplib::Response& res) {
        long long elapsed = tElapsedMs;
        tElapsedMs = -1;
        if (!impl->log) return;
        try {
          impl->log(AccessLogLine(std::chrono::system_clock::now(), req.method, req.target,
                                  res.status, elapsed));
        } catch (...) {
          // A log that cannot be written loses its line, not the request.
        }
      });
}

SiteHost::~SiteHost() = default;

void SiteHost::AddPage(std::string path, PageKind kind, PageHandler handler) {
  impl_->pages[LowerAscii(path)] = Impl::Page{kind, std::move(handler)};
}

int SiteHost::Bind() {
  const HostOptions& o = impl_->options;
  int port = o.port == 0 ? impl_->server.bind_to_any_port(o.bind)
                         : (impl_->server.bind_to_port(o.bind, o.port) ? o.port : -1);
  // httplib listens with a queue of 5, which drops the connections of a burst of clients
  // (each then waits a second or more for the kernel's retry); listening again lengthens it.
  if (port > 0 && impl_->listener >= 0) ::listen(impl_->listener, kListenQueue);
  return port;
}

bool SiteHost::Serve() {
  return impl_->server.listen_after_bind();
}

void SiteHost::Stop() {
  impl_->server.stop();
}

SessionTable& SiteHost::sessions() {
  return impl_->sessions;
}

}  // namespace site
