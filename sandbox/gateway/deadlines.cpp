/*
 * A watcher thread started by the constructor sleeps until the earliest armed deadline, cuts every
 * entry that is due, and sleeps again; worker threads change entries_ under mu_, and Arm wakes the
 * watcher only for a deadline earlier than the one it waits for.
 */
#include "sandbox/gateway/deadlines.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qelvo::sandbox {

// watcher_ is the last member, so mu_, cv_ and entries_ exist before the thread starts; it must
// stay last.
Deadlines::Deadlines() : watcher_([this] { Watch(); }) {}

Deadlines::~Deadlines() {
  {
    std::lock_guard lock(mu_);
    stopping_ = true;
  }
  cv_.notify_all();
  // Joining before closing keeps the watcher from acting on descriptors already closed.
  watcher_.join();
  for (auto& [id, entry] : entries_) {
    if (entry.fd >= 0) ::close(entry.fd);
  }
}

Deadlines::Id Deadlines::Open() {
  std::lock_guard lock(mu_);
  Id id = next_id_++;
  entries_.emplace(id, Entry{});
  return id;
}

void Deadlines::SetSocket(Id id, int fd) {
  std::lock_guard lock(mu_);
  auto it = entries_.find(id);
  if (it == entries_.end() || it->second.fd >= 0) return;
  // The close-on-exec duplicate is what shutdown acts on; a second call for the same id is
  // ignored.
  it->second.fd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (it->second.overdue) Cut(it->second);
}

void Deadlines::Arm(Id id, Clock::time_point at) {
  bool earlier;
  {
    std::lock_guard lock(mu_);
    auto it = entries_.find(id);
    if (it == entries_.end()) return;
    it->second.armed = true;
    // Re-arming clears an overdue mark too, so the new time replaces a deadline that passed before
    // the socket was set.
    it->second.overdue = false;
    it->second.at = at;
    earlier = at < wake_at_;
  }
  // Deadlines are mostly later than the next wake; only an earlier one needs
  // the watcher to look again.
  if (earlier) cv_.notify_one();
}

void Deadlines::Disarm(Id id) {
  std::lock_guard lock(mu_);
  auto it = entries_.find(id);
  if (it != entries_.end()) it->second.armed = it->second.overdue = false;
}

void Deadlines::Close(Id id) {
  std::lock_guard lock(mu_);
  auto it = entries_.find(id);
  if (it == entries_.end()) return;
  if (it->second.fd >= 0) ::close(it->second.fd);
  entries_.erase(it);
}

uint64_t Deadlines::expired() const {
  std::lock_guard lock(mu_);
  return expired_;
}

void Deadlines::Watch() {
  std::unique_lock lock(mu_);
  while (!stopping_) {
    ExpireDue(Clock::now());
    wake_at_ = Clock::time_point::max();
    for (const auto& [id, entry] : entries_) {
      if (entry.armed && entry.at < wake_at_) wake_at_ = entry.at;
    }
    if (wake_at_ == Clock::time_point::max()) {
      cv_.wait(lock);
    } else {
      cv_.wait_until(lock, wake_at_);
    }
  }
}

void Deadlines::ExpireDue(Clock::time_point now) {
  for (auto& [id, entry] : entries_) {
    if (!entry.armed || entry.at > now) continue;
    // Disarmed before the cut, so each deadline fires once.
    entry.armed = false;
    Cut(entry);
  }
}

void Deadlines::Cut(Entry& entry) {
  // Without a socket yet there is nothing to cut; it is cut once known.
  entry.overdue = entry.fd < 0;
  if (entry.overdue) return;
  ::shutdown(entry.fd, SHUT_RDWR);
  ++expired_;
}

}  // namespace qelvo::sandbox
