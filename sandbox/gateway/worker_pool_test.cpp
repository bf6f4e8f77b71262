#include "sandbox/gateway/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <latch>
#include <thread>

namespace qelvo::sandbox {
namespace {

// Jobs that block until released stand for connections held open.
TEST(WorkerPoolTest, GrowsForJobsThatRunTogetherUpToItsCap) {
  struct Case {
    size_t cap;
    int jobs;
    size_t running_together;
  };
  for (const Case& c : {Case{200, 200, 200}, Case{3, 5, 3}}) {
    WorkerPool pool(c.cap);
    std::latch started(static_cast<std::ptrdiff_t>(c.running_together));
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> done = 0;
    for (int i = 0; i < c.jobs; ++i) {
      pool.Enqueue([&] {
        started.count_down();
        released.wait();
        ++done;
      });
    }
    // Every job of the first wave runs at once, or this waits for ever.
    started.wait();
    EXPECT_EQ(pool.workers(), c.running_together) << c.cap;
    release.set_value();
    pool.Shutdown();
    EXPECT_EQ(done, c.jobs) << c.cap;
  }
}

TEST(WorkerPoolTest, AnIdleWorkerTakesTheNextJob) {
  WorkerPool pool(8);
  for (int i = 0; i < 20; ++i) {
    std::promise<void> ran;
    pool.Enqueue([&] { ran.set_value(); });
    ran.get_future().wait();
    // A worker counts as idle once back in its wait, a moment after its job.
    while (pool.idle() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(pool.workers(), 1u);
}

TEST(WorkerPoolTest, ShutdownRunsWhatIsQueued) {
  std::atomic<int> done = 0;
  {
    WorkerPool pool(1);
    for (int i = 0; i < 50; ++i) pool.Enqueue([&] { ++done; });
  }
  EXPECT_EQ(done, 50);
}

}  // namespace
}  // namespace qelvo::sandbox
