// The TOML reader, through toml++. Dates and times have no counterpart among
// the settings' values and are kept as their TOML text.
#include <sstream>

// toml++ asserts, and in optimised builds may assume, that a table header's
// first character can start a key, yet reports the same case as a parse
// error when the check is off ("[!]"): a mistyped settings file must get
// that error, never an abort or an optimiser's guess.
#undef NDEBUG
#define TOML_ASSERT(expr) static_assert(true)
#include <toml++/toml.h>

#include "pkg/config/formats.h"

namespace qelvo::config {
namespace {

template <class T>
std::string TOMLText(const T& value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

// Values are filled in place rather than returned; the nesting is bounded by
// kMaxNesting.
Status FromTOML(const toml::node& node, int depth, json::Value* out);

Status FromTable(const toml::table& table, int depth, json::Object* out) {
  for (const auto& [key, node] : table) {
    Status status = FromTOML(node, depth + 1, &(*out)[std::string(key.str())]);
    if (!status.ok()) return status;
  }
  return Status::Ok();
}

Status FromArray(const toml::array& array, int depth, json::Array* out) {
  for (const toml::node& item : array) {
    out->emplace_back();
    Status status = FromTOML(item, depth + 1, &out->back());
    if (!status.ok()) return status;
  }
  return Status::Ok();
}

Status FromTOML(const toml::node& node, int depth, json::Value* out) {
  if (depth > kMaxNesting) return Error("toml: too deeply nested");
  if (auto* table = node.as_table()) {
    *out = json::Object();
    return FromTable(*table, depth, &out->as_object());
  }
  if (auto* array = node.as_array()) {
    *out = json::Array();
    return FromArray(*array, depth, &out->as_array());
  }
  if (auto* s = node.as_string()) *out = s->get();
  if (auto* i = node.as_integer()) *out = i->get();
  if (auto* f = node.as_floating_point()) *out = f->get();
  if (auto* b = node.as_boolean()) *out = b->get();
  if (auto* d = node.as_date()) *out = TOMLText(d->get());
  if (auto* t = node.as_time()) *out = TOMLText(t->get());
  if (auto* dt = node.as_date_time()) *out = TOMLText(dt->get());
  return Status::Ok();
}

}  // namespace

Result<json::Object> ReadTOML(std::string_view text) {
  toml::table table;
  try {
    table = toml::parse(text);
  } catch (const toml::parse_error& e) {
    return Error("toml: line " + std::to_string(e.source().begin.line) + ": " +
                 std::string(e.description()));
  }
  json::Object object;
  Status status = FromTable(table, 0, &object);
  if (!status.ok()) return status.error();
  return object;
}

}  // namespace qelvo::config
