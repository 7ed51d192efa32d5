// Browser sessions of the site: a cookie carries a numeric session id, the id that names the
// servers' work files of that browser's requests. Ids are 18 random decimal digits from the
// operating system's random source, so none is the prefix of another and none can be guessed.
// The servers require that two calls with one session id never overlap: a SessionLock holds
// its session for one request, and requests of one session wait for each other. Sessions idle
// longer than the idle time expire. Thread-safe.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace site {

using SteadyClock = std::function<std::chrono::steady_clock::time_point()>;

// What the site keeps of one browser between its requests: its id, and nothing else, for every
// request carries all it needs in its own parameters.
class Session {
 public:
  explicit Session(std::string id) : id_(std::move(id)) {}
  const std::string& id() const { return id_; }

 private:
  friend class SessionTable;
  friend class SessionLock;
  const std::string id_;
  std::mutex turn_;  // held by the request that runs
  // Guarded by the table's mutex.
  std::chrono::steady_clock::time_point lastUsed_;
  int users_ = 0;                        // requests that hold or wait for the session
  std::list<Session*>::iterator byUse_;  // its place in the table's order of use
};

class SessionTable;

// Holds a session for one request: while it lives, no other request of the session runs.
// Move-only; releasing marks the session used now.
class SessionLock {
 public:
  SessionLock() = default;
  SessionLock(SessionLock&& other) noexcept;
  SessionLock& operator=(SessionLock&& other) noexcept;
  ~SessionLock();

  Session* operator->() const { return session_.get(); }
  Session& operator*() const { return *session_; }
  explicit operator bool() const { return session_ != nullptr; }
  // True when the session was made for this request (the browser sent no id of ours).
  bool fresh() const { return fresh_; }

 private:
  friend class SessionTable;
  void Release();

  SessionTable* table_ = nullptr;
  std::shared_ptr<Session> session_;
  bool locked_ = false;
  bool fresh_ = false;
};

class SessionTable {
 public:
  // Sessions expire after `idle` without a request; at most `capacity` are kept, the least
  // recently used idle one giving way to a new one.
  SessionTable(std::chrono::seconds idle, size_t capacity, SteadyClock clock = nullptr);

  // The session of `cookieId`, or a fresh one when it names none of ours (absent, malformed,
  // expired or made up). With `exclusive`, waits until no other request of the session runs
  // and holds it until the lock is released; otherwise only marks it used.
  SessionLock Open(std::string_view cookieId, bool exclusive);

  size_t size() const;
  // Drops the sessions idle for longer than the idle time; returns how many.
  size_t ExpireIdle();

  // True for text that could be an id of ours: 18 decimal digits, the first not "0".
  static bool IsWellFormedId(std::string_view text);

 private:
  friend class SessionLock;
  using Map = std::map<std::string, std::shared_ptr<Session>, std::less<>>;
  // With mutex_ held:
  std::shared_ptr<Session> Find(std::string_view id);
  std::shared_ptr<Session> Create();
  void MakeRoom();
  size_t SweepIdle(std::chrono::steady_clock::time_point now);
  void Touch(Session& session, std::chrono::steady_clock::time_point now);
  void Drop(Map::iterator it);

  void Done(Session& session);
  std::chrono::steady_clock::time_point Now() const;

  const std::chrono::seconds idle_;
  const size_t capacity_;
  SteadyClock clock_;
  mutable std::mutex mutex_;
  Map sessions_;
  // Every session of sessions_, least recently used first: making room and sweeping take
  // the oldest without looking at the others, so a table kept full by clients that send no
  // cookie costs no more per request than an empty one.
  std::list<Session*> byUse_;
  std::chrono::steady_clock::time_point lastSweep_;
};

// A new session id: 18 decimal digits from the operating system's random source.
std::string NewSessionId();

}  // namespace site
