#include "pkg/core/secret_text.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "pkg/core/secret_name.h"
#include "pkg/json/json.h"

namespace qelvo::core {
namespace {

// As the decoders: deeper texts are not walked further.
constexpr size_t kMaxDepth = 1024;
constexpr char kMasked[] = "\"******\"";

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool IsScalarByte(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '+' ||
         c == '.';
}

// Walks the JSON values of a text without building them, noting where the
// values of secret-named members lie. Each walk stops at the first byte that
// cannot continue its value, so a text is read once from end to end.
class SecretSpans {
 public:
  explicit SecretSpans(std::string_view text) : text_(text) {}

  // The position past the value at i, or where it stopped being one
  // (*complete false).
  size_t Walk(size_t i, bool* complete) {
    complete_ = true;
    size_t end = Value(i, 0);
    *complete = complete_;
    return end;
  }

  // In text order; a secret's nested secrets come after it.
  std::vector<std::pair<size_t, size_t>> SortedSpans() {
    std::sort(spans_.begin(), spans_.end());
    return std::move(spans_);
  }

 private:
  size_t Fail(size_t at) {
    complete_ = false;
    return at;
  }

  size_t SkipBlanks(size_t i) const {
    while (i < text_.size() && IsBlank(text_[i])) ++i;
    return i;
  }

  size_t Value(size_t i, size_t depth) {
    i = SkipBlanks(i);
    if (i == text_.size()) return Fail(i);
    switch (text_[i]) {
      case '{': return Object(i, depth + 1);
      case '[': return Array(i, depth + 1);
      case '"': return String(i);
      default: {
        size_t end = i;
        while (end < text_.size() && IsScalarByte(text_[end])) ++end;
        return end == i ? Fail(i) : end;
      }
    }
  }

  size_t String(size_t i) {
    for (++i; i < text_.size(); ++i) {
      if (text_[i] == '\\') {
        ++i;
      } else if (text_[i] == '"') {
        return i + 1;
      }
    }
    return Fail(i);
  }

  size_t Array(size_t i, size_t depth) {
    if (depth > kMaxDepth) return Fail(i);
    i = SkipBlanks(i + 1);
    if (i < text_.size() && text_[i] == ']') return i + 1;
    while (true) {
      i = Value(i, depth);
      if (!complete_) return i;
      i = SkipBlanks(i);
      if (i == text_.size()) return Fail(i);
      char c = text_[i++];
      if (c == ']') return i;
      if (c != ',') return Fail(i - 1);
    }
  }

  size_t Object(size_t i, size_t depth) {
    if (depth > kMaxDepth) return Fail(i);
    i = SkipBlanks(i + 1);
    if (i < text_.size() && text_[i] == '}') return i + 1;
    while (true) {
      i = SkipBlanks(i);
      if (i == text_.size() || text_[i] != '"') return Fail(i);
      size_t key_end = String(i);
      if (!complete_) return key_end;
      bool secret = IsSecretKey(text_.substr(i, key_end - i));
      i = SkipBlanks(key_end);
      if (i == text_.size() || text_[i] != ':') return Fail(i);
      size_t value_begin = SkipBlanks(i + 1);
      i = Value(value_begin, depth);
      // A cut value is masked up to the cut.
      if (secret && i > value_begin) spans_.emplace_back(value_begin, i);
      if (!complete_) return i;
      i = SkipBlanks(i);
      if (i == text_.size()) return Fail(i);
      char c = text_[i++];
      if (c == '}') return i;
      if (c != ',') return Fail(i - 1);
    }
  }

  // The quoted key, unescaped as the decoder does.
  static bool IsSecretKey(std::string_view quoted) {
    auto key = json::Decode(quoted);
    return key.ok() && key->is_string() && isSecretName(key->as_string());
  }

  std::string_view text_;
  bool complete_ = true;
  std::vector<std::pair<size_t, size_t>> spans_;
};

}  // namespace

std::string maskSecretsInText(std::string_view text) {
  SecretSpans walker(text);
  for (size_t i = text.find('{'); i != std::string_view::npos; i = text.find('{', i)) {
    bool complete = false;
    size_t end = walker.Walk(i, &complete);
    // A walk that stopped at once has still read its opening brace.
    i = end > i ? end : i + 1;
  }
  auto spans = walker.SortedSpans();
  if (spans.empty()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  size_t from = 0;
  for (const auto& [begin, end] : spans) {
    // Spans of nested secrets lie inside an outer one already masked.
    if (begin < from) continue;
    out.append(text.substr(from, begin - from));
    out += kMasked;
    from = end;
  }
  out.append(text.substr(from));
  return out;
}

}  // namespace qelvo::core
