#include "sandbox/gateway/worker_pool.h"

namespace qelvo::sandbox {

WorkerPool::WorkerPool(size_t max_workers) : max_workers_(max_workers < 1 ? 1 : max_workers) {}

WorkerPool::~WorkerPool() { Shutdown(); }

void WorkerPool::Enqueue(std::function<void()> job) {
  std::lock_guard lock(mu_);
  jobs_.push_back(std::move(job));
  // Idle workers that have not woken yet still count as idle, so compare
  // with all the jobs waiting, not just this one.
  if (jobs_.size() > idle_ && workers_.size() < max_workers_) {
    workers_.emplace_back([this] { Work(); });
  } else {
    cv_.notify_one();
  }
}

void WorkerPool::Shutdown() {
  std::vector<std::thread> workers;
  {
    std::lock_guard lock(mu_);
    stopping_ = true;
    workers.swap(workers_);
  }
  cv_.notify_all();
  for (auto& worker : workers) worker.join();
}

size_t WorkerPool::workers() const {
  std::lock_guard lock(mu_);
  return workers_.size();
}

size_t WorkerPool::idle() const {
  std::lock_guard lock(mu_);
  return idle_;
}

void WorkerPool::Work() {
  std::unique_lock lock(mu_);
  for (;;) {
    ++idle_;
    cv_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
    --idle_;
    if (jobs_.empty()) return;
    std::function<void()> job = std::move(jobs_.front());
    jobs_.pop_front();
    lock.unlock();
    job();
    lock.lock();
  }
}

}  // namespace qelvo::sandbox
