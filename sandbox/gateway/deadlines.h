// Deadlines for connections: a worker blocked in a read cannot watch the
// clock itself, so one thread does it for all of them and shuts down the
// socket of a connection whose deadline passes, which ends the blocked read.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>

namespace qelvo::sandbox {

class Deadlines {
 public:
  using Clock = std::chrono::steady_clock;
  using Id = uint64_t;

  Deadlines();
  ~Deadlines();
  Deadlines(const Deadlines&) = delete;
  Deadlines& operator=(const Deadlines&) = delete;

  // A connection without a socket or a deadline yet.
  Id Open();
  // The socket is duplicated, so the number this keeps can never name a
  // later connection's socket once the caller closes its own.
  void SetSocket(Id id, int fd);
  void Arm(Id id, Clock::time_point at);
  void Disarm(Id id);
  // Forgets the connection and closes the duplicate.
  void Close(Id id);

  // Connections cut off since start.
  uint64_t expired() const;

 private:
  struct Entry {
    int fd = -1;
    bool armed = false;
    bool overdue = false;  // passed before the socket was known
    Clock::time_point at;
  };

  void Watch();
  void ExpireDue(Clock::time_point now);
  void Cut(Entry& entry);

  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::map<Id, Entry> entries_;
  Id next_id_ = 1;
  Clock::time_point wake_at_ = Clock::time_point::max();
  uint64_t expired_ = 0;
  bool stopping_ = false;
  std::thread watcher_;
};

}  // namespace qelvo::sandbox
