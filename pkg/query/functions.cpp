#include "pkg/query/functions.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numeric>

#include "pkg/base/strings.h"
#include "pkg/json/json.h"
#include "pkg/query/messages.h"
#include "pkg/query/values.h"

namespace qelvo::query {
namespace {

using json::Array;
using json::Object;
using json::Value;

const Value& ArgValue(const Call& call, size_t i) { return *call.args[i].value; }
const Node& ArgExpression(const Call& call, size_t i) { return *call.args[i].expression; }

const Value* Number(CallContext& ctx, double d) { return ctx.Own(Value(d)); }

bool AllOf(const Value& v, bool (Value::*is)() const) {
  return std::all_of(v.as_array().begin(), v.as_array().end(), [is](const Value& e) { return (e.*is)(); });
}

bool Matches(unsigned mask, const Arg& arg) {
  if (arg.expression != nullptr) return mask & kExpressionArg;
  const Value& v = *arg.value;
  switch (v.kind()) {
    case json::Kind::kNull: return mask & kNullArg;
    case json::Kind::kBool: return mask & kBooleanArg;
    case json::Kind::kInt:
    case json::Kind::kDouble: return mask & kNumberArg;
    case json::Kind::kString: return mask & kStringArg;
    case json::Kind::kObject: return mask & kObjectArg;
    case json::Kind::kArray:
      return (mask & kArrayArg) || ((mask & kArrayOfNumbersArg) && AllOf(v, &Value::is_number)) ||
             ((mask & kArrayOfStringsArg) && AllOf(v, &Value::is_string));
  }
  return false;
}

std::string DescribeMask(unsigned mask) {
  if ((mask & kAnyArg) == kAnyArg) return "any value";
  static const std::pair<unsigned, std::string_view> kNames[] = {
      {kNumberArg, "a number"},         {kStringArg, "a string"},
      {kBooleanArg, "a boolean"},       {kNullArg, "null"},
      {kArrayArg, "an array"},          {kObjectArg, "an object"},
      {kExpressionArg, "an expression reference (&expr)"},
      {kArrayOfNumbersArg, "an array of numbers"}, {kArrayOfStringsArg, "an array of strings"},
  };
  std::string out;
  for (const auto& [bit, name] : kNames) {
    if (!(mask & bit)) continue;
    if (!out.empty()) out += " or ";
    out += name;
  }
  return out;
}

std::string WithArticle(std::string_view type) {
  if (type == "null") return "null";
  return (type == "array" || type == "object" ? "an " : "a ") + std::string(type);
}

std::string DescribeArg(unsigned mask, const Arg& arg) {
  if (arg.expression != nullptr) return "an expression reference";
  const Value& v = *arg.value;
  if (v.is_array() && (mask & (kArrayOfNumbersArg | kArrayOfStringsArg))) {
    // Name the element that spoils the typed array: the likely mistake.
    bool numbers = mask & kArrayOfNumbersArg, strings = mask & kArrayOfStringsArg;
    const Value& first = v.as_array().front();
    for (const Value& e : v.as_array()) {
      bool fits = (numbers && e.is_number() && (!strings || first.is_number())) ||
                  (strings && e.is_string() && (!numbers || first.is_string()));
      if (!fits) return "an array holding " + WithArticle(TypeName(e));
    }
  }
  return WithArticle(TypeName(v));
}

// Splits text into code points; a stray byte is one code point of its own.
std::vector<std::string_view> CodePoints(std::string_view text) {
  std::vector<std::string_view> out;
  for (size_t i = 0; i < text.size();) {
    size_t end = i + 1;
    if (static_cast<unsigned char>(text[i]) >= 0xC0) {
      while (end < text.size() && end - i < 4 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
    }
    out.push_back(text.substr(i, end - i));
    i = end;
  }
  return out;
}

// Accepts exactly the JSON number grammar, nothing around it.
bool IsJsonNumber(std::string_view s) {
  size_t i = 0;
  auto digits = [&] {
    size_t start = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    return i > start;
  };
  if (i < s.size() && s[i] == '-') ++i;
  if (i < s.size() && s[i] == '0') {
    ++i;
  } else if (!digits()) {
    return false;
  }
  if (i < s.size() && s[i] == '.') {
    ++i;
    if (!digits()) return false;
  }
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    if (!digits()) return false;
  }
  return i == s.size();
}

const Value* Abs(CallContext& ctx, const Call& call) { return Number(ctx, std::fabs(ArgValue(call, 0).as_number())); }

const Value* Ceil(CallContext& ctx, const Call& call) { return Number(ctx, std::ceil(ArgValue(call, 0).as_number())); }

const Value* Floor(CallContext& ctx, const Call& call) {
  return Number(ctx, std::floor(ArgValue(call, 0).as_number()));
}

double SumOf(const Array& numbers) {
  return std::accumulate(numbers.begin(), numbers.end(), 0.0,
                         [](double acc, const Value& e) { return acc + e.as_number(); });
}

const Value* Sum(CallContext& ctx, const Call& call) { return Number(ctx, SumOf(ArgValue(call, 0).as_array())); }

const Value* Avg(CallContext& ctx, const Call& call) {
  const Array& numbers = ArgValue(call, 0).as_array();
  if (numbers.empty()) return &NullValue();
  return Number(ctx, SumOf(numbers) / static_cast<double>(numbers.size()));
}

const Value* Contains(CallContext&, const Call& call) {
  const Value& subject = ArgValue(call, 0);
  const Value& search = ArgValue(call, 1);
  if (subject.is_string()) {
    return &BoolValue(search.is_string() && subject.as_string().find(search.as_string()) != std::string::npos);
  }
  const Array& items = subject.as_array();
  return &BoolValue(std::find(items.begin(), items.end(), search) != items.end());
}

const Value* StartsWith(CallContext&, const Call& call) {
  return &BoolValue(ArgValue(call, 0).as_string().starts_with(ArgValue(call, 1).as_string()));
}

const Value* EndsWith(CallContext&, const Call& call) {
  return &BoolValue(ArgValue(call, 0).as_string().ends_with(ArgValue(call, 1).as_string()));
}

const Value* Join(CallContext& ctx, const Call& call) {
  const std::string& glue = ArgValue(call, 0).as_string();
  std::string out;
  bool first = true;
  for (const Value& part : ArgValue(call, 1).as_array()) {
    if (!first) out += glue;
    out += part.as_string();
    first = false;
  }
  return ctx.Own(Value(std::move(out)));
}

const Value* Keys(CallContext& ctx, const Call& call) {
  Array keys;
  for (const auto& [key, value] : ArgValue(call, 0).as_object()) keys.emplace_back(key);
  return ctx.Own(Value(std::move(keys)));
}

const Value* Values(CallContext& ctx, const Call& call) {
  Array values;
  for (const auto& [key, value] : ArgValue(call, 0).as_object()) values.push_back(ctx.Copy(value));
  return ctx.Own(Value(std::move(values)));
}

const Value* Length(CallContext& ctx, const Call& call) {
  const Value& v = ArgValue(call, 0);
  size_t n = v.is_string() ? CodePointCount(v.as_string()) : v.is_array() ? v.as_array().size() : v.as_object().size();
  return Number(ctx, static_cast<double>(n));
}

const Value* Map(CallContext& ctx, const Call& call) {
  Array out;
  for (const Value& item : ArgValue(call, 1).as_array()) {
    const Value* r = ctx.Visit(ArgExpression(call, 0), item);
    if (r == nullptr) return nullptr;
    out.push_back(ctx.Copy(*r));
  }
  return ctx.Own(Value(std::move(out)));
}

// The extreme element of an array of numbers or of strings; sign 1 for the
// maximum, -1 for the minimum.
const Value* Extreme(const Call& call, int sign) {
  const Array& items = ArgValue(call, 0).as_array();
  const Value* best = nullptr;
  for (const Value& item : items) {
    if (best == nullptr || sign * CompareSortable(item, *best) > 0) best = &item;
  }
  return best != nullptr ? best : &NullValue();
}

const Value* Max(CallContext&, const Call& call) { return Extreme(call, 1); }
const Value* Min(CallContext&, const Call& call) { return Extreme(call, -1); }

// Evaluates the key expression of a *_by function for every element; the
// keys must be all numbers or all strings. False after an error.
bool SortKeys(CallContext& ctx, const Call& call, std::vector<const Value*>* keys) {
  const Array& items = ArgValue(call, 0).as_array();
  keys->reserve(items.size());
  for (const Value& item : items) {
    const Value* key = ctx.Visit(ArgExpression(call, 1), item);
    if (key == nullptr) return false;
    const Value& first = keys->empty() ? *key : *keys->front();
    bool same_kind = (key->is_number() && first.is_number()) || (key->is_string() && first.is_string());
    if (!same_kind) {
      std::string_view want = first.is_number() ? "numbers" : first.is_string() ? "strings" : "numbers or strings";
      ctx.Fail(call, ErrorKind::kInvalidType, messages::WrongKeyType(call.fn.name, want, TypeName(*key)));
      return false;
    }
    keys->push_back(key);
  }
  return true;
}

const Value* ExtremeBy(CallContext& ctx, const Call& call, int sign) {
  std::vector<const Value*> keys;
  if (!SortKeys(ctx, call, &keys)) return nullptr;
  const Array& items = ArgValue(call, 0).as_array();
  size_t best = 0;
  for (size_t i = 1; i < keys.size(); ++i) {
    if (sign * CompareSortable(*keys[i], *keys[best]) > 0) best = i;
  }
  return items.empty() ? &NullValue() : &items[best];
}

const Value* MaxBy(CallContext& ctx, const Call& call) { return ExtremeBy(ctx, call, 1); }
const Value* MinBy(CallContext& ctx, const Call& call) { return ExtremeBy(ctx, call, -1); }

const Value* Sort(CallContext& ctx, const Call& call) {
  Value sorted = ctx.Copy(ArgValue(call, 0));
  Array& items = sorted.as_array();
  std::stable_sort(items.begin(), items.end(),
                   [](const Value& a, const Value& b) { return CompareSortable(a, b) < 0; });
  return ctx.Own(std::move(sorted));
}

const Value* SortBy(CallContext& ctx, const Call& call) {
  std::vector<const Value*> keys;
  if (!SortKeys(ctx, call, &keys)) return nullptr;
  std::vector<size_t> order(keys.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return CompareSortable(*keys[a], *keys[b]) < 0; });
  const Array& items = ArgValue(call, 0).as_array();
  Array out;
  out.reserve(items.size());
  for (size_t i : order) out.push_back(ctx.Copy(items[i]));
  return ctx.Own(Value(std::move(out)));
}

const Value* Merge(CallContext& ctx, const Call& call) {
  Object out;
  for (const Arg& arg : call.args) {
    for (const auto& [key, value] : arg.value->as_object()) out.insert_or_assign(key, ctx.Copy(value));
  }
  return ctx.Own(Value(std::move(out)));
}

const Value* NotNull(CallContext&, const Call& call) {
  for (const Arg& arg : call.args) {
    if (!arg.value->is_null()) return arg.value;
  }
  return &NullValue();
}

const Value* Reverse(CallContext& ctx, const Call& call) {
  const Value& v = ArgValue(call, 0);
  if (v.is_string()) {
    std::vector<std::string_view> points = CodePoints(v.as_string());
    std::string out;
    out.reserve(v.as_string().size());
    for (auto it = points.rbegin(); it != points.rend(); ++it) out += *it;
    return ctx.Own(Value(std::move(out)));
  }
  Value reversed = ctx.Copy(v);
  std::reverse(reversed.as_array().begin(), reversed.as_array().end());
  return ctx.Own(std::move(reversed));
}

const Value* ToArray(CallContext& ctx, const Call& call) {
  const Value& v = ArgValue(call, 0);
  if (v.is_array()) return &v;
  return ctx.Own(Value(Array{ctx.Copy(v)}));
}

const Value* ToNumber(CallContext& ctx, const Call& call) {
  const Value& v = ArgValue(call, 0);
  if (v.is_number()) return &v;
  if (!v.is_string() || !IsJsonNumber(v.as_string())) return &NullValue();
  const std::string& s = v.as_string();
  double d = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), d);
  if (ec != std::errc() || end != s.data() + s.size()) return &NullValue();
  return Number(ctx, d);
}

const Value* ToString(CallContext& ctx, const Call& call) {
  const Value& v = ArgValue(call, 0);
  if (v.is_string()) return &v;
  json::EncodeOptions compact;
  compact.html_safe = false;
  auto text = json::Encode(v, compact);
  if (!text.ok()) return ctx.Fail(call, ErrorKind::kInvalidValue, messages::NotEncodable(text.error().message()));
  return ctx.Own(Value(std::move(text).value()));
}

const Value* Type(CallContext& ctx, const Call& call) { return ctx.Own(Value(TypeName(ArgValue(call, 0)))); }

constexpr unsigned kSortable = kArrayOfNumbersArg | kArrayOfStringsArg;

const std::vector<FunctionDef>& Table() {
  static const std::vector<FunctionDef> table = {
      {"abs", {kNumberArg}, false, Abs},
      {"avg", {kArrayOfNumbersArg}, false, Avg},
      {"ceil", {kNumberArg}, false, Ceil},
      {"contains", {kArrayArg | kStringArg, kAnyArg}, false, Contains},
      {"ends_with", {kStringArg, kStringArg}, false, EndsWith},
      {"floor", {kNumberArg}, false, Floor},
      {"join", {kStringArg, kArrayOfStringsArg}, false, Join},
      {"keys", {kObjectArg}, false, Keys},
      {"length", {kStringArg | kArrayArg | kObjectArg}, false, Length},
      {"map", {kExpressionArg, kArrayArg}, false, Map},
      {"max", {kSortable}, false, Max},
      {"max_by", {kArrayArg, kExpressionArg}, false, MaxBy},
      {"merge", {kObjectArg}, true, Merge},
      {"min", {kSortable}, false, Min},
      {"min_by", {kArrayArg, kExpressionArg}, false, MinBy},
      {"not_null", {kAnyArg}, true, NotNull},
      {"reverse", {kStringArg | kArrayArg}, false, Reverse},
      {"sort", {kSortable}, false, Sort},
      {"sort_by", {kArrayArg, kExpressionArg}, false, SortBy},
      {"starts_with", {kStringArg, kStringArg}, false, StartsWith},
      {"sum", {kArrayOfNumbersArg}, false, Sum},
      {"to_array", {kAnyArg}, false, ToArray},
      {"to_number", {kAnyArg}, false, ToNumber},
      {"to_string", {kAnyArg}, false, ToString},
      {"type", {kAnyArg}, false, Type},
      {"values", {kObjectArg}, false, Values},
  };
  return table;
}

}  // namespace

const FunctionDef* FindFunction(std::string_view name) {
  for (const FunctionDef& def : Table()) {
    if (def.name == name) return &def;
  }
  return nullptr;
}

const Value* CallFunction(CallContext& ctx, const Call& call) {
  const std::vector<unsigned>& params = call.fn.params;
  for (size_t i = 0; i < call.args.size(); ++i) {
    unsigned mask = params[std::min(i, params.size() - 1)];
    if (!Matches(mask, call.args[i])) {
      return ctx.Fail(call, ErrorKind::kInvalidType,
                      messages::WrongArgumentType(call.fn.name, i + 1, DescribeMask(mask), DescribeArg(mask, call.args[i])));
    }
  }
  return call.fn.body(ctx, call);
}

}  // namespace qelvo::query
