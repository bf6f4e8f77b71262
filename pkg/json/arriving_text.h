// Text that arrives while it is read: one thread appends to a buffer that
// never moves and says how much is there; another reads up to that and
// waits for more. What lets a large answer be decoded while it is still
// being received, on a second core, instead of after it.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace qelvo::json {

class ArrivingText {
 public:
  // data: the buffer's start. It must neither move nor change below what
  // has arrived until the reader is done.
  explicit ArrivingText(const char* data) : data_(data) {}
  ArrivingText(const ArrivingText&) = delete;
  ArrivingText& operator=(const ArrivingText&) = delete;

  const char* data() const { return data_; }

  // The writer: the first total bytes are there.
  void Arrived(size_t total);
  // The writer: no more bytes will come; total arrived. whole: that is the
  // text, all of it, and a NUL follows it (as std::string keeps one), so
  // the reader may take it as a whole text; otherwise it must fail.
  void End(size_t total, bool whole);
  // The writer: no more bytes will come, and what came is not the text.
  void Stop();

  struct Known {
    size_t size;  // bytes there
    bool ended;
    bool whole;
  };
  // The reader: waits until more than known bytes are there or the text
  // has ended.
  Known WaitPast(size_t known);
  // The reader: it reads no more.
  void ReaderDone();

  // For a writer that hands over one piece at a time, so that the reader
  // meets every edge between pieces (tests): waits until the reader has
  // read all that is there and waits for more; false once it reads no more.
  bool WaitForReader();

 private:
  const char* data_;
  std::mutex mu_;
  std::condition_variable more_;
  std::condition_variable reader_;
  Known state_{0, false, false};
  bool reader_waits_ = false;
  size_t reader_waits_past_ = 0;
  bool reader_done_ = false;
};

}  // namespace qelvo::json
