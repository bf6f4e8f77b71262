#include "pkg/base/worker_thread.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

namespace qelvo {
namespace {

sigset_t CurrentMask() {
  sigset_t mask;
  pthread_sigmask(SIG_SETMASK, nullptr, &mask);
  return mask;
}

// A worker takes no signal: a SIGTERM or SIGINT sent to the process goes to
// the main thread and its handlers. Its start leaves the caller's mask as
// it was.
TEST(WorkerThreadTest, AWorkerTakesNoSignalAndTheCallerKeepsItsMask) {
  sigset_t before = CurrentMask();
  bool blocks_term = false, blocks_int = false, blocks_hup = false;
  std::thread worker = StartWorker([&] {
    sigset_t mask = CurrentMask();
    blocks_term = sigismember(&mask, SIGTERM) == 1;
    blocks_int = sigismember(&mask, SIGINT) == 1;
    blocks_hup = sigismember(&mask, SIGHUP) == 1;
  });
  worker.join();
  EXPECT_TRUE(blocks_term);
  EXPECT_TRUE(blocks_int);
  EXPECT_TRUE(blocks_hup);
  sigset_t after = CurrentMask();
  for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGPIPE, SIGUSR1}) {
    EXPECT_EQ(sigismember(&after, signal), sigismember(&before, signal)) << signal;
  }
}

}  // namespace
}  // namespace qelvo
