#include "pkg/base/worker_thread.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>

namespace qelvo {

bool SeveralCPUs() {
  static const bool several = [] {
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    return sched_getaffinity(0, sizeof cpus, &cpus) == 0 && CPU_COUNT(&cpus) > 1;
  }();
  return several;
}

// A new thread takes its creator's signal mask: blocked around the start.
std::thread StartWorker(std::function<void()> work) {
  sigset_t all, before;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  std::thread worker(std::move(work));
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return worker;
}

}  // namespace qelvo
