// Workers for connections, one connection at a time each: a pool that grows
// as connections arrive, up to a cap, so connections that are slow or idle
// (each ends at its deadline) leave workers for the others.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace qelvo::sandbox {

class WorkerPool {
 public:
  explicit WorkerPool(size_t max_workers);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Runs job on an idle worker, else on a new one while under the cap, else
  // once a worker is free.
  void Enqueue(std::function<void()> job);

  // Runs what is queued, then joins every worker.
  void Shutdown();

  size_t workers() const;
  size_t idle() const;

 private:
  void Work();

  const size_t max_workers_;
  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> jobs_;
  std::vector<std::thread> workers_;
  size_t idle_ = 0;
  bool stopping_ = false;
};

}  // namespace qelvo::sandbox
