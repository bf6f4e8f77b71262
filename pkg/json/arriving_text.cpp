/*
 * Writer and reader meet under one mutex. The writer updates state_ and wakes more_. The reader
 * waits on more_ and announces on reader_ where it waits, so a pacing writer can hand over one
 * piece at a time.
 */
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

void ArrivingText::Stop() {
  {
    std::lock_guard lock(mu_);
    state_.ended = true;
    state_.whole = false;
  }
  more_.notify_all();
}

ArrivingText::Known ArrivingText::WaitPast(size_t known) {
  std::unique_lock lock(mu_);
  if (state_.size <= known && !state_.ended) {
    reader_waits_ = true;
    // Records the point the reader has reached, so WaitForReader can tell that it has read
    // everything that arrived.
    reader_waits_past_ = known;
    reader_.notify_all();
    more_.wait(lock, [&] { return state_.size > known || state_.ended; });
    reader_waits_ = false;
  }
  return state_;
}

void ArrivingText::ReaderDone() {
  {
    std::lock_guard lock(mu_);
    reader_done_ = true;
  }
  reader_.notify_all();
}

bool ArrivingText::WaitForReader() {
  std::unique_lock lock(mu_);
  // Wakes once the reader waits exactly at the current size or is done. A false return tells the
  // writer the reader reads no more.
  reader_.wait(lock, [&] { return (reader_waits_ && reader_waits_past_ == state_.size) || reader_done_; });
  return !reader_done_;
}

}  // namespace qelvo::json
