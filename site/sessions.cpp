// The session table: ids, expiry, and one request at a time per session.
#include "site/sessions.h"

#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <stdexcept>

namespace site {
namespace {

constexpr uint64_t kLowestId = 100000000000000000ULL;  // 18 digits
constexpr uint64_t kIdCount = 900000000000000000ULL;   // 10^17 .. 10^18 - 1
// How often opening a session also drops the expired ones, at most.
constexpr std::chrono::seconds kSweepInterval(60);

uint64_t RandomWord() {
  uint64_t word;
  unsigned char* at = reinterpret_cast<unsigned char*>(&word);
  size_t got = 0;
  while (got < sizeof word) {
    ssize_t n = ::getrandom(at + got, sizeof word - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("getrandom failed");
    }
    got += static_cast<size_t>(n);
  }
  return word;
}

}  // namespace

std::string NewSessionId() {
  // Rejection keeps every id equally likely.
  constexpr uint64_t kLimit = UINT64_MAX - UINT64_MAX % kIdCount;
  uint64_t word;
  do word = RandomWord();
  while (word >= kLimit);
  return std::to_string(kLowestId + word % kIdCount);
}

SessionLock::SessionLock(SessionLock&& other) noexcept
    : table_(other.table_),
      session_(std::move(other.session_)),
      locked_(other.locked_),
      fresh_(other.fresh_) {
  other.table_ = nullptr;
  other.locked_ = false;
}

SessionLock& SessionLock::operator=(SessionLock&& other) noexcept {
  if (this != &other) {
    Release();
    table_ = other.table_;
    session_ = std::move(other.session_);
    locked_ = other.locked_;
    fresh_ = other.fresh_;
    other.table_ = nullptr;
    other.locked_ = false;
  }
  return *this;
}

SessionLock::~SessionLock() {
  Release();
}

void SessionLock::Release() {
  if (!session_) return;
  if (locked_) session_->turn_.unlock();
  locked_ = false;
  table_->Done(*session_);
  session_.reset();
}

SessionTable::SessionTable(std::chrono::seconds idle, size_t capacity, SteadyClock clock)
    : idle_(idle), capacity_(capacity < 1 ? 1 : capacity), clock_(std::move(clock)) {
  lastSweep_ = Now();
}

std::chrono::steady_clock::time_point SessionTable::Now() const {
  return clock_ ? clock_() : std::chrono::steady_clock::now();
}

bool SessionTable::IsWellFormedId(std::string_view text) {
  if (text.size() != 18 || text[0] == '0') return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

SessionLock SessionTable::Open(std::string_view cookieId, bool exclusive) {
  SessionLock lock;
  {
    std::lock_guard guard(mutex_);
    auto now = Now();
    if (now - lastSweep_ >= std::min<std::chrono::steady_clock::duration>(kSweepInterval, idle_)) {
      SweepIdle(now);
    }
    lock.session_ = IsWellFormedId(cookieId) ? Find(cookieId) : nullptr;
    if (!lock.session_) {
      lock.session_ = Create();
      lock.fresh_ = true;
    }
    ++lock.session_->users_;
    Touch(*lock.session_, now);
    lock.table_ = this;
  }
  if (exclusive) {
    lock.session_->turn_.lock();
    lock.locked_ = true;
  }
  return lock;
}

std::shared_ptr<Session> SessionTable::Find(std::string_view id) {
  auto it = sessions_.find(id);
  if (it == sessions_.end()) return nullptr;
  if (it->second->users_ == 0 && Now() - it->second->lastUsed_ > idle_) {
    Drop(it);  // expired, though not yet swept
    return nullptr;
  }
  return it->second;
}

void SessionTable::Touch(Session& session, std::chrono::steady_clock::time_point now) {
  session.lastUsed_ = now;
  byUse_.splice(byUse_.end(), byUse_, session.byUse_);
}

void SessionTable::Drop(Map::iterator it) {
  byUse_.erase(it->second->byUse_);
  sessions_.erase(it);
}

std::shared_ptr<Session> SessionTable::Create() {
  MakeRoom();
  std::string id;
  do id = NewSessionId();
  while (sessions_.count(id) != 0);
  auto session = std::make_shared<Session>(id);
  session->byUse_ = byUse_.insert(byUse_.end(), session.get());
  sessions_.emplace(std::move(id), session);
  return session;
}

void SessionTable::MakeRoom() {
  if (sessions_.size() < capacity_) return;
  // The sessions in use (at most one request each per serving thread) are passed over; when
  // every session is in use the table grows past its capacity for a while.
  for (Session* session : byUse_) {
    if (session->users_ == 0) {
      Drop(sessions_.find(session->id()));
      return;
    }
  }
}

void SessionTable::Done(Session& session) {
  std::lock_guard guard(mutex_);
  --session.users_;
  Touch(session, Now());
}

size_t SessionTable::size() const {
  std::lock_guard guard(mutex_);
  return sessions_.size();
}

size_t SessionTable::ExpireIdle() {
  std::lock_guard guard(mutex_);
  return SweepIdle(Now());
}

size_t SessionTable::SweepIdle(std::chrono::steady_clock::time_point now) {
  lastSweep_ = now;
  size_t dropped = 0;
  // In order of use: the first session used within the idle time ends the sweep.
  for (auto it = byUse_.begin(); it != byUse_.end() && now - (*it)->lastUsed_ > idle_;) {
    Session* session = *it++;
    if (session->users_ != 0) continue;
    Drop(sessions_.find(session->id()));
    ++dropped;
  }
  return dropped;
}

}  // namespace site
