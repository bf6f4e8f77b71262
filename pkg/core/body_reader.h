// A large answer decoded on a second core while it arrives: the exchange
// hands each piece of the body to a reader thread that builds the
// document as the bytes come, so decoding overlaps receiving instead of
// following it. Only advice: whatever the reader does not finish (the
// answer is not a JSON document, or stops short), the body is decoded
// afterwards as always.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <thread>

#include "pkg/json/arriving_text.h"

namespace qelvo::json {
class ArrivingDocument;
}

namespace qelvo::core {

class BodyReader {
 public:
  // body: reserved for size bytes, the whole answer; it must not move, nor
  // change below what has arrived, until the reader is finished or gone.
  BodyReader(const std::string& body, size_t size);
  // Ends the reading unfinished and waits for the thread.
  ~BodyReader();
  BodyReader(const BodyReader&) = delete;
  BodyReader& operator=(const BodyReader&) = delete;

  // The first total bytes of the body are there.
  void Arrived(size_t total) { text_.Arrived(total); }
  // No more bytes come; total arrived. The document read, if the answer
  // came whole and the reader read one.
  std::shared_ptr<json::ArrivingDocument> Finish(size_t total);

 private:
  size_t size_;
  json::ArrivingText text_;
  std::shared_ptr<json::ArrivingDocument> document_;
  std::thread thread_;
  bool finished_ = false;
};

}  // namespace qelvo::core
