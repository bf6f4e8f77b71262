// Output gathered in a buffer of its own and written a chunk at a time, so
// a large answer is never held as one text; cells are copied in without the
// bookkeeping of a growing string.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string_view>

#include "pkg/base/error.h"

namespace qelvo::printer {

class ChunkedOutput {
 public:
  static constexpr size_t kChunk = 1 << 20;

  explicit ChunkedOutput(std::function<Status(std::string_view)> write)
      : write_(std::move(write)), buffer_(new char[kChunk]) {}

  void Append(std::string_view text) {
    // A table's cells are mostly short: they are copied inline.
    if (text.size() <= kShort && kChunk - used_ >= kShort) {
      CopyShort(text, buffer_.get() + used_);
      used_ += text.size();
      return;
    }
    // An empty view may hold no pointer at all, which memcpy must not see.
    if (text.empty()) return;
    if (text.size() > kChunk - used_) Send();
    if (text.size() > kChunk) {
      Write(text);
      return;
    }
    std::memcpy(buffer_.get() + used_, text.data(), text.size());
    used_ += text.size();
  }
  void Append(char c) {
    if (used_ == kChunk) Send();
    buffer_[used_++] = c;
  }
  void Pad(size_t n) {
    // Most pads are a few spaces: one store of a fixed size, of which the
    // spaces past n are overwritten by what comes next.
    if (n <= kShort && kChunk - used_ >= kShort) {
      std::memcpy(buffer_.get() + used_, kSpaces, kShort);
      used_ += n;
      return;
    }
    while (n > 0) {
      if (used_ == kChunk) Send();
      size_t step = std::min(n, kChunk - used_);
      std::memset(buffer_.get() + used_, ' ', step);
      used_ += step;
      n -= step;
    }
  }
  // Writes what is left; the first failed write, if any.
  Status Finish() {
    Send();
    return status_;
  }

 private:
  void Send() {
    Write(std::string_view(buffer_.get(), used_));
    used_ = 0;
  }
  // After a failed write the rest is dropped: the first failure is reported.
  void Write(std::string_view text) {
    if (status_.ok() && !text.empty()) status_ = write_(text);
  }

  static constexpr size_t kShort = 16;
  static constexpr char kSpaces[kShort + 1] = "                ";

  // Up to kShort bytes as two overlapping loads and stores; no call.
  static void CopyShort(std::string_view text, char* to) {
    const char* from = text.data();
    size_t n = text.size();
    if (n >= 8) {
      uint64_t head, tail;
      std::memcpy(&head, from, 8);
      std::memcpy(&tail, from + n - 8, 8);
      std::memcpy(to, &head, 8);
      std::memcpy(to + n - 8, &tail, 8);
    } else if (n >= 4) {
      uint32_t head, tail;
      std::memcpy(&head, from, 4);
      std::memcpy(&tail, from + n - 4, 4);
      std::memcpy(to, &head, 4);
      std::memcpy(to + n - 4, &tail, 4);
    } else {
      for (size_t i = 0; i < n; ++i) to[i] = from[i];
    }
  }

  std::function<Status(std::string_view)> write_;
  std::unique_ptr<char[]> buffer_;
  size_t used_ = 0;
  Status status_ = Status::Ok();
};

}  // namespace qelvo::printer
