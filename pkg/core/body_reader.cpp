#include "pkg/core/body_reader.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>

#include "pkg/json/document.h"

namespace qelvo::core {

bool SeveralCPUs() {
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  return sched_getaffinity(0, sizeof cpus, &cpus) == 0 && CPU_COUNT(&cpus) > 1;
}

BodyReader::BodyReader(const std::string& body, size_t size)
    : size_(size), text_(body.data()), document_(std::make_shared<json::ArrivingDocument>(text_, size)) {
  // Signals stay with the main thread, whose handlers expect them: the
  // reader starts with all of them blocked.
  sigset_t all, before;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  thread_ = std::thread([document = document_] { document->Read(); });
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

BodyReader::~BodyReader() {
  if (!finished_) text_.Stop();
  if (thread_.joinable()) thread_.join();
}

std::shared_ptr<json::ArrivingDocument> BodyReader::Finish(size_t total) {
  bool whole = total == size_;
  text_.End(total, whole);
  finished_ = true;
  thread_.join();
  return whole ? document_ : nullptr;
}

}  // namespace qelvo::core
