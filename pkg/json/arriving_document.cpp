// Decoding a text while it arrives: the parser's checked kind, compiled
// apart from the whole-text kind so that neither changes how the other is
// inlined.
#include <optional>
#include <string>

#include "pkg/json/document.h"
#include "pkg/json/document_builder.h"

namespace qelvo::json {

ArrivingDocument::ArrivingDocument(ArrivingText& text, size_t size) : text_(text), data_(text.data()), size_(size) {}

void ArrivingDocument::Read() {
  if (size_ <= builder::kMaxText) {
    using Builder = BasicDocumentBuilder<true>;
    read_ = Builder(doc_, text_, size_).Parse() == Builder::Outcome::kDone;
  }
  text_.ReaderDone();
}

std::optional<Document> ArrivingDocument::Take(std::string& text) {
  if (!read_ || text.data() != data_ || text.size() != size_) return std::nullopt;
  read_ = false;
  doc_.storage_->text_ = std::move(text);
  return std::move(doc_);
}

}  // namespace qelvo::json
