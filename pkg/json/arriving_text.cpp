#include "pkg/json/arriving_text.h"

namespace qelvo::json {

void ArrivingText::Arrived(size_t total) {
  {
    std::lock_guard lock(mu_);
    state_.size = total;
  }
  more_.notify_one();
}

void ArrivingText::End(size_t total, bool whole) {
  {
    std::lock_guard lock(mu_);
    state_ = Known{total, true, whole};
  }
  more_.notify_all();
}

ArrivingText::Known ArrivingText::WaitPast(size_t known) {
  std::unique_lock lock(mu_);
  more_.wait(lock, [&] { return state_.size > known || state_.ended; });
  return state_;
}

}  // namespace qelvo::json
