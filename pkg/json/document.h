// A decoded answer kept compact: the text stays in one buffer (strings are
// unescaped in place and read as views into it), and a tape of 16-byte
// nodes, one per value, records the structure; objects list their members
// sorted by key. Decoding a large answer this way costs a fraction of the
// time and memory of a Value tree, and queries and printers read it by
// reference. It decodes exactly what Decode does, to the same values.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pkg/base/error.h"
#include "pkg/json/value.h"

namespace qelvo::json {

class ArrivingText;
template <bool>
class BasicDocumentBuilder;
class DocumentBuilder;

class Document {
 public:
  class Ref;

  // Move-only: Refs point at the storage, which stays where it is when the
  // document moves, and a copy would be a second answer in memory.
  Document(Document&&) noexcept = default;
  Document& operator=(Document&&) noexcept = default;
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  // The first JSON value of text, as DecodeFirst reads it (same values, same
  // errors); text becomes the document's buffer.
  static Result<Document> DecodeFirst(std::string text);
  // The one JSON value of text, as Decode reads it (nothing but blanks may
  // follow), read where it is: text must outlive the document unchanged.
  // What only Decode takes (a scalar, a repair) is copied.
  static Result<Document> DecodeInPlace(const std::string& text);
  // A document holding v.
  static Document FromValue(const Value& v);
  // A document holding an array of copies of values (of other documents).
  static Document FromList(const std::vector<Ref>& values);

  Ref root() const;
  // The length of the text the document was read from; 0 for one built
  // from values.
  size_t text_size() const;

 private:
  friend class ArrivingDocument;
  template <bool>
  friend class BasicDocumentBuilder;
  friend class DocumentWriter;
  friend class Ref;
  struct Storage;

  Document();

  // One value. A member of an object also carries its key: offset and
  // length in text_.
  struct Node {
    // The node's own kind in the low 3 bits (Kind, or kArenaString for a
    // string that had escapes and lives unescaped in arena_), then 1 when the
    // key lives in arena_, then the key's length.
    uint32_t tag;
    uint32_t key;
    union {
      double number;
      struct {
        // string: offset in text_, length; bool: value, -; array: element
        // count, index past its subtree; object: its list in members_,
        // index past its subtree
        uint32_t a;
        uint32_t b;
      } span;
    };
  };
  static_assert(sizeof(Node) == 16);
  // The layout of Node::tag.
  static constexpr uint32_t kKindMask = 7;
  static constexpr uint32_t kArenaString = 7;  // a kind no Value has
  static constexpr uint32_t kKeyInArena = 8;
  static constexpr uint32_t kKeyLengthShift = 4;

  std::unique_ptr<Storage> storage_;
};

struct Document::Storage {
  std::string text_;
  // The text the nodes point into: text_, or a text read in place.
  const std::string* source_ = &text_;
  // Strings and keys that had escapes, unescaped; the text itself is never
  // changed, so a failed decoding can still be described from it.
  std::string arena_;
  std::vector<Node> nodes_;
  // Per object: its member count, then the tape index of each member's value
  // in key order (the last of duplicate keys only).
  std::vector<uint32_t> members_;
  // Every string and key is valid UTF-8: the parser checked each of them
  // (or copied them from documents it had checked), so writers need not
  // check them again.
  bool valid_utf8_ = false;
};

// A value of a document: a node, or null for a member that is not there.
class Document::Ref {
 public:
  Ref() = default;  // null

  Kind kind() const {
    if (doc_ == nullptr) return Kind::kNull;
    uint32_t kind = node().tag & kKindMask;
    return kind == kArenaString ? Kind::kString : static_cast<Kind>(kind);
  }
  bool is_null() const { return kind() == Kind::kNull; }
  bool is_object() const { return kind() == Kind::kObject; }
  bool is_array() const { return kind() == Kind::kArray; }
  bool as_bool() const;
  // Every number of a document is a double, as decoded answers are.
  double as_double() const { return node().number; }
  // Whether the document's strings and keys are known to be valid UTF-8.
  bool valid_utf8() const { return doc_ != nullptr && doc_->valid_utf8_; }
  std::string_view as_string() const {
    const Node& n = node();
    const std::string& where = (n.tag & kKindMask) == kArenaString ? doc_->arena_ : *doc_->source_;
    return std::string_view(where.data() + n.span.a, n.span.b);
  }
  // Elements of an array or members of an object.
  size_t size() const;
  // Element i of an array (found by walking from the first).
  Ref element(size_t i) const;
  // The value after this element of an array.
  Ref following() const { return Ref(doc_, next()); }
  // The bytes of the tape this value and everything in it take.
  size_t tape_bytes() const { return (next() - index_) * sizeof(Node); }
  // Member i of an object in key order, its key.
  Ref member(size_t i) const { return Ref(doc_, doc_->members_[node().span.a + 1 + i]); }
  std::string_view key() const {
    const Node& n = node();
    const std::string& where = (n.tag & kKeyInArena) != 0 ? doc_->arena_ : *doc_->source_;
    return std::string_view(where.data() + n.key, n.tag >> kKeyLengthShift);
  }
  // Member of an object, or null when absent or not an object.
  Ref find(std::string_view key) const;

  // Calls fn(Ref) for each element of an array, in order.
  template <typename Fn>
  void ForEachElement(Fn&& fn) const;

  // A Value with the same content.
  Value ToValue() const;
  // What query::CopyCost says of ToValue().
  size_t CopyCost() const;

  bool operator==(const Ref& other) const { return doc_ == other.doc_ && index_ == other.index_; }

 private:
  friend class Document;
  Ref(const Storage* doc, uint32_t index) : doc_(doc), index_(index) {}
  const Node& node() const { return doc_->nodes_[index_]; }
  // The index past this value's subtree.
  uint32_t next() const;

  const Storage* doc_ = nullptr;
  uint32_t index_ = 0;
};

// A document read while its text arrives (see ArrivingText), on a thread
// of its own, so that decoding a large answer overlaps receiving it.
class ArrivingDocument {
 public:
  // text will hold size bytes, the whole text, when it ends; it is read
  // only while Read runs.
  ArrivingDocument(ArrivingText& text, size_t size);

  // Reads the text as it arrives; returns when it has ended.
  void Read();
  // What DecodeFirst makes of text, when Read took the text as a document
  // and text holds the very bytes that arrived (it is then moved in);
  // nothing otherwise, text untouched, for DecodeFirst to read it as ever.
  std::optional<Document> Take(std::string& text);

 private:
  ArrivingText& text_;
  const char* data_;  // where the text is
  size_t size_;
  Document doc_;
  bool read_ = false;
};

// A document written value by value, as copies of values of other
// documents: what merges several answers into one without a Value tree.
// Members of an object may come in any order (the last of equal keys is
// kept); a member takes a key, an element of an array none.
class DocumentWriter {
 public:
  DocumentWriter();
  ~DocumentWriter();
  DocumentWriter(const DocumentWriter&) = delete;
  DocumentWriter& operator=(const DocumentWriter&) = delete;

  void BeginObject(std::string_view key = {});
  void BeginArray(std::string_view key = {});
  // Ends the innermost object or array begun.
  void End();
  void Add(Document::Ref value, std::string_view key = {});
  void AddNumber(double number, std::string_view key = {});
  // The document written, once every container begun has ended.
  Document Finish();

 private:
  struct Open {
    uint32_t index;  // of its node
    size_t base;     // of its members among the builder's pending ones
    uint32_t count;  // of its elements
    bool object;
  };
  // Notes a value about to be added to the innermost container.
  void Next();

  Document doc_;
  std::unique_ptr<DocumentBuilder> builder_;
  std::vector<Open> open_;
};

template <typename Fn>
void Document::Ref::ForEachElement(Fn&& fn) const {
  uint32_t count = node().span.a;
  uint32_t i = index_ + 1;
  for (uint32_t n = 0; n < count; ++n) {
    Ref e(doc_, i);
    fn(e);
    i = e.next();
  }
}

}  // namespace qelvo::json
