// The result query of an action command: a JMESPath expression applied to a
// decoded answer.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "pkg/base/error.h"
#include "pkg/json/document.h"
#include "pkg/json/value.h"
#include "pkg/query/ast.h"
#include "pkg/query/interpreter.h"

namespace qelvo::query {

// A compiled expression, to evaluate against any number of values.
class Expression {
 public:
  // Fails with an error whose detail (QueryError) tells the kind and column.
  static Result<Expression> Compile(std::string_view expression);

  Result<json::Value> Search(const json::Value& data, const Budget& budget = {}) const;

 private:
  Expression(std::string source, NodePtr root) : source_(std::move(source)), root_(std::move(root)) {}

  std::string source_;
  NodePtr root_;
};

// Applies expression to data. An expression that is empty after trimming
// white space returns data unchanged; a failure to compile or evaluate is
// "JMESPath 表达式错误: <the evaluator's message>".
Result<json::Value> Apply(std::string_view expression, const json::Value& data, const Budget& budget = {});

// Fails with Apply's error when expression cannot be compiled (a syntax
// error, an unknown function, a wrong number of arguments), so that a caller
// can refuse it before doing the work whose answer it is meant for. Errors
// that depend on the data (argument types) are left to Apply.
Status Check(std::string_view expression);

// The result of a query of a document: a value of the document itself when
// the expression only walks into it (no copy), a list of copies of its
// values in a compact document of their own for a projection of such walks,
// else the value it built.
struct Selection {
  json::Value value;  // when ref is empty
  std::optional<json::Document::Ref> ref;
  std::unique_ptr<json::Document> built;  // what ref reads, when it is not the queried document
};

// Apply over a document, with the same results and errors as Apply over the
// document's value. Paths of fields and indexes, and projections of such
// paths over a list ("a.b[].c", "a[*].b"), are evaluated on the document;
// any other expression evaluates on a Value made from it.
// The same budget holds for both.
Result<Selection> Apply(std::string_view expression, const json::Document& doc, const Budget& budget = {});

}  // namespace qelvo::query
