// A second thread for work that overlaps the main thread's. Where only one
// CPU may run the process it would only take turns with the main thread,
// so callers ask first; and it takes no signals, which stay with the main
// thread and the handlers it set.
#pragma once

#include <functional>
#include <thread>

namespace qelvo {

// Whether more than one CPU may run this process.
bool SeveralCPUs();

// A thread running work, started with every signal blocked.
std::thread StartWorker(std::function<void()> work);

}  // namespace qelvo
