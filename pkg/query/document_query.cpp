// Queries that only walk into an answer (the common "a.b", "a.b[0]",
// "a.b[].c") are answered on the document without building a Value of it,
// which for a large answer would cost more than the rest of the command.
// The walk counts its steps the way the interpreter does, and leaves any
// query that could come near the interpreter's budget to the interpreter,
// so the two never differ in results or errors.
#include "pkg/base/strings.h"
#include "pkg/query/interpreter.h"
#include "pkg/query/parser.h"
#include "pkg/query/query.h"

namespace qelvo::query {
namespace {

using json::Document;

bool IsPath(const Node& node) {
  switch (node.type) {
    case NodeType::kCurrent:
    case NodeType::kField:
    case NodeType::kIndex: return true;
    case NodeType::kSubexpression:
    case NodeType::kPipe: return IsPath(*node.children[0]) && IsPath(*node.children[1]);
    default: return false;
  }
}

// A projection of a path over the list a path reaches, flattened or not.
bool IsPathProjection(const Node& node) {
  if (node.type != NodeType::kProjection || !IsPath(*node.children[1])) return false;
  const Node& left = *node.children[0];
  return left.type == NodeType::kFlatten ? IsPath(*left.children[0]) : IsPath(left);
}

class DocumentWalker {
 public:
  explicit DocumentWalker(size_t limit) : limit_(limit) {}

  Document::Ref Path(const Node& node, Document::Ref current) {
    ++steps_;
    switch (node.type) {
      case NodeType::kField: return current.find(node.name);
      case NodeType::kIndex: return Index(node.index, current);
      case NodeType::kSubexpression:
      case NodeType::kPipe: return Path(*node.children[1], Path(*node.children[0], current));
      default: return current;
    }
  }

  // The projection's result, or null when its base is no list.
  std::optional<std::vector<Document::Ref>> Projection(const Node& node, Document::Ref current) {
    ++steps_;
    const Node& left = *node.children[0];
    const Node& right = *node.children[1];
    bool flatten = left.type == NodeType::kFlatten;
    Document::Ref base = Path(flatten ? *left.children[0] : left, current);
    if (!base.is_array()) return std::nullopt;
    std::vector<Document::Ref> out;
    base.ForEachElement([&](Document::Ref item) {
      if (flatten && item.is_array()) {
        item.ForEachElement([&](Document::Ref inner) { ProjectOne(right, inner, &out); });
      } else {
        ProjectOne(right, item, &out);
      }
    });
    ++steps_;  // the interpreter's keeping of the list
    return out;
  }

  size_t steps() const { return steps_; }

 private:
  static Document::Ref Index(int64_t index, Document::Ref current) {
    if (!current.is_array()) return Document::Ref();
    auto n = static_cast<int64_t>(current.size());
    int64_t i = index < 0 ? index + n : index;
    if (i < 0 || i >= n) return Document::Ref();
    return current.element(static_cast<size_t>(i));
  }

  // Past the limit the walk is left to the interpreter: nothing more is
  // copied for a result that would be thrown away.
  void ProjectOne(const Node& right, Document::Ref item, std::vector<Document::Ref>* out) {
    if (steps_ > limit_) return;
    Document::Ref r = Path(right, item);
    if (r.is_null()) return;
    steps_ += r.CopyCost();
    out->push_back(r);
  }

  size_t limit_;
  size_t steps_ = 0;
};

// The walk's result when it stays within the interpreter's fixed budget,
// below which the interpreter can neither fail nor differ.
bool Walk(const Node& root, const Document& doc, const Budget& budget, Selection* selection) {
  DocumentWalker walker(budget.steps);
  if (IsPath(root)) {
    selection->ref = walker.Path(root, doc.root());
  } else if (auto list = walker.Projection(root, doc.root())) {
    if (walker.steps() > budget.steps) return false;
    selection->built = std::make_unique<json::Document>(json::Document::FromList(*list));
    selection->ref = selection->built->root();
  }
  return walker.steps() <= budget.steps;
}

}  // namespace

// GCC 12 takes the null alternative of a moved Value's variant for
// uninitialised storage (it has none to initialise).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
Result<Selection> Apply(std::string_view expression, const json::Document& doc, const Budget& budget) {
  std::string_view trimmed = TrimSpace(expression);
  Selection selection;
  if (trimmed.empty()) {
    selection.ref = doc.root();
    return selection;
  }
  if (auto root = Parse(trimmed); root.ok() && (IsPath(**root) || IsPathProjection(**root))) {
    if (Walk(**root, doc, budget, &selection)) return selection;
    selection = Selection();
  }
  auto value = Apply(expression, doc.root().ToValue(), budget);
  if (!value.ok()) return value.error();
  selection.value = std::move(*value);
  return selection;
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

}  // namespace qelvo::query
