// The document's own parser takes every well-formed container the common
// way; anything it does not take (a malformed text, a scalar at the top, a
// number beyond double's range) goes to Decode, which decides and words the
// error, so both agree on every text by construction.
#include "pkg/json/document.h"

#include <algorithm>
#include <string>

#include "pkg/json/document_builder.h"
#include "pkg/json/json.h"
#include "pkg/json/utf8.h"

namespace qelvo::json {

// Storage lives on the heap, so Refs and nodes keep pointing at the same place when the Document
// moves.
Document::Document() : storage_(std::make_unique<Storage>()) {}

Result<Document> Document::DecodeFirst(std::string text) {
  // Node offsets and lengths are 32-bit, so a longer text skips the tape parser and is decoded as
  // a Value.
  if (text.size() <= builder::kMaxText) {
    Document doc;
    doc.storage_->text_ = std::move(text);
    auto outcome = DocumentBuilder(doc).Parse();
    if (outcome == DocumentBuilder::Outcome::kDone) return doc;
    // The text is taken back from the failed document so that the paths below can read it.
    text = std::move(doc.storage_->text_);
    if (outcome == DocumentBuilder::Outcome::kInvalidUTF8) {
      // Decode's repair, before parsing again.
      Document repaired;
      repaired.storage_->text_ = internal::ReplaceInvalidUTF8(text);
      // A repaired text that still fails, for instance on a bad escape, falls through with the
      // original text, and json::DecodeFirst words the error.
      if (DocumentBuilder(repaired).Parse() == DocumentBuilder::Outcome::kDone) return repaired;
    }
  }
  // Scalars at the top, malformed texts and numbers beyond double's range end here, so values and
  // errors match json::DecodeFirst.
  auto value = json::DecodeFirst(text);
  if (!value.ok()) return value.error();
  return FromValue(*value);
}

Result<Document> Document::DecodeInPlace(const std::string& text) {
  if (text.size() <= builder::kMaxText) {
    Document doc;
    doc.storage_->source_ = &text;
    DocumentBuilder builder(doc);
    // Parse stops after the first container, and AtEnd rejects anything but blanks after it. Such
    // texts, and texts with invalid UTF-8, which are not repaired here, go to json::Decode.
    if (builder.Parse() == DocumentBuilder::Outcome::kDone && builder.AtEnd()) return doc;
  }
  auto value = json::Decode(text);
  if (!value.ok()) return value.error();
  return FromValue(*value);
}

Document Document::FromValue(const Value& v) {
  Document doc;
  DocumentBuilder(doc).Add(v, {}, 0);
  return doc;
}

Document Document::FromList(const std::vector<Ref>& values) {
  Document doc;
  DocumentBuilder(doc).AddList(values);
  return doc;
}

Document::Ref Document::root() const { return Ref(storage_.get(), 0); }

// For a document built from values, source_ still points at the empty text_, which gives 0.
size_t Document::text_size() const { return storage_->source_->size(); }

DocumentWriter::DocumentWriter() : builder_(std::make_unique<DocumentBuilder>(doc_)) {}

DocumentWriter::~DocumentWriter() = default;

// Inside an object, the index the next node will take is queued as a pending member, to be sorted
// at End. Inside an array, only the count grows, and at the top level nothing is noted.
void DocumentWriter::Next() {
  if (open_.empty()) return;
  if (open_.back().object) {
    builder_->NoteMember();
  } else {
    ++open_.back().count;
  }
}

void DocumentWriter::BeginObject(std::string_view key) {
  Next();
  uint32_t index = builder_->OpenContainer(Kind::kObject, key);
  // base is read after Next has queued this object in its parent, so its own sort takes only
  // members noted after it.
  open_.push_back(Open{index, builder_->PendingMembers(), 0, true});
}

void DocumentWriter::BeginArray(std::string_view key) {
  Next();
  open_.push_back(Open{builder_->OpenContainer(Kind::kArray, key), 0, 0, false});
}

// Must match an earlier Begin. Closing an object sorts its members and keeps the last of equal
// keys.
void DocumentWriter::End() {
  Open ended = open_.back();
  open_.pop_back();
  if (ended.object) {
    builder_->CloseObject(ended.index, ended.base);
  } else {
    builder_->CloseArray(ended.index, ended.count);
  }
}

void DocumentWriter::Add(Document::Ref value, std::string_view key) {
  Next();
  builder_->Add(value, key);
}

void DocumentWriter::AddNumber(double number, std::string_view key) {
  Next();
  builder_->AddNumber(number, key);
}

Document DocumentWriter::Finish() {
  // The writer cannot be used after this, since its builder is gone.
  builder_.reset();
  return std::move(doc_);
}

bool Document::Ref::as_bool() const { return node().span.a != 0; }

size_t Document::Ref::size() const {
  switch (kind()) {
    case Kind::kArray: return node().span.a;
    // span.a indexes the object's list in members_, whose first entry is the member count.
    case Kind::kObject: return doc_->members_[node().span.a];
    default: return 0;
  }
}

uint32_t Document::Ref::next() const {
  Kind k = kind();
  // A container's span.b already holds the index past its subtree, and a scalar takes one node.
  return k == Kind::kArray || k == Kind::kObject ? node().span.b : index_ + 1;
}

Document::Ref Document::Ref::element(size_t i) const {
  uint32_t at = index_ + 1;
  // Walks from the first element, skipping whole subtrees. For [[1,2],3] the tape is outer, inner,
  // 1, 2, 3, and element(1) jumps from index 1 to index 4.
  for (size_t n = 0; n < i; ++n) at = Ref(doc_, at).next();
  return Ref(doc_, at);
}

Document::Ref Document::Ref::find(std::string_view name) const {
  if (!is_object()) return Ref();
  // Binary search over members in key order, at most one per key. compare orders bytes as unsigned
  // char, the order KeyLess sorts by.
  size_t lo = 0, hi = size();
  while (lo < hi) {
    size_t mid = (lo + hi) / 2;
    Ref m = member(mid);
    int order = m.key().compare(name);
    if (order == 0) return m;
    if (order < 0) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return Ref();
}

Value Document::Ref::ToValue() const {
  switch (kind()) {
    case Kind::kNull: return Value();
    case Kind::kBool: return Value(as_bool());
    case Kind::kInt:
    case Kind::kDouble: return Value(as_double());
    case Kind::kString: return Value(as_string());
    case Kind::kArray: {
      Array out;
      out.reserve(size());
      ForEachElement([&](Ref e) { out.push_back(e.ToValue()); });
      return Value(std::move(out));
    }
    case Kind::kObject: {
      Object out;
      for (size_t i = 0, n = size(); i < n; ++i) {
        Ref m = member(i);
        // Members arrive in ascending key order, so each one is inserted at the end, where the
        // hint points.
        out.emplace_hint(out.end(), std::string(m.key()), m.ToValue());
      }
      return Value(std::move(out));
    }
  }
  return Value();
}

size_t Document::Ref::CopyCost() const {
  switch (kind()) {
    // One plus one per 64 bytes, so a 130-byte string costs 3.
    case Kind::kString: return 1 + as_string().size() / 64;
    case Kind::kArray: {
      size_t cost = 1;
      ForEachElement([&](Ref e) { cost += e.CopyCost(); });
      return cost;
    }
    case Kind::kObject: {
      size_t cost = 1;
      for (size_t i = 0, n = size(); i < n; ++i) {
        Ref m = member(i);
        // Each member adds one, plus one per 64 bytes of its key, to its value's cost.
        cost += 1 + m.key().size() / 64 + m.CopyCost();
      }
      return cost;
    }
    default: return 1;
  }
}

}  // namespace qelvo::json
