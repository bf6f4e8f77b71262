#include "pkg/query/query.h"

#include "pkg/base/strings.h"
#include "pkg/query/messages.h"
#include "pkg/query/parser.h"

namespace qelvo::query {

namespace {

Error ApplyFailed(const Error& cause) {
  return Error::Wrap(std::string(messages::kApplyFailed) + cause.message(), cause);
}

}  // namespace

Result<Expression> Expression::Compile(std::string_view expression) {
  auto root = Parse(expression);
  if (!root.ok()) return root.error();
  return Expression(std::string(expression), std::move(root).value());
}

Result<json::Value> Expression::Search(const json::Value& data, const Budget& budget) const {
  return Evaluate(source_, *root_, data, budget);
}

Result<json::Value> Apply(std::string_view expression, const json::Value& data, const Budget& budget) {
  std::string_view trimmed = TrimSpace(expression);
  if (trimmed.empty()) return data;
  auto compiled = Expression::Compile(trimmed);
  if (!compiled.ok()) return ApplyFailed(compiled.error());
  auto result = compiled->Search(data, budget);
  if (!result.ok()) return ApplyFailed(result.error());
  return result;
}

Status Check(std::string_view expression) {
  std::string_view trimmed = TrimSpace(expression);
  if (trimmed.empty()) return Status::Ok();
  auto compiled = Expression::Compile(trimmed);
  if (!compiled.ok()) return ApplyFailed(compiled.error());
  return Status::Ok();
}

}  // namespace qelvo::query
