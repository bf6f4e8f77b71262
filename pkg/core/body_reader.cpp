#include "pkg/core/body_reader.h"

#include "pkg/base/worker_thread.h"
#include "pkg/json/document.h"

namespace qelvo::core {

BodyReader::BodyReader(const std::string& body, size_t size)
    : size_(size), text_(body.data()), document_(std::make_shared<json::ArrivingDocument>(text_, size)) {
  thread_ = StartWorker([document = document_] { document->Read(); });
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
