// The YAML reader goes through yaml-cpp, which leaves scalars untyped; the
// types come from ResolvePlainScalar so that reading and writing agree.
#include "pkg/config/yaml.h"

#include <yaml-cpp/yaml.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <limits>
#include <optional>

#include "pkg/config/formats.h"
#include "pkg/base/utf8.h"
#include "pkg/json/json.h"

namespace qelvo::config {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsOneOf(std::string_view text, std::initializer_list<std::string_view> forms) {
  for (std::string_view f : forms) {
    if (text == f) return true;
  }
  return false;
}

int DigitValue(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 99;
}

// An integer with an optional sign and base prefix (0x, 0o, 0b, or a leading
// 0 for octal), as YAML readers accept after dropping underscores. Values
// beyond int64 but within uint64 come back as a double.
std::optional<json::Value> ParseInteger(std::string_view s) {
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  int base = 10;
  if (s.size() >= 2 && s[0] == '0') {
    char prefix = static_cast<char>(s[1] | 0x20);
    base = prefix == 'x' ? 16 : prefix == 'b' ? 2 : 8;
    s.remove_prefix(prefix == 'x' || prefix == 'o' || prefix == 'b' ? 2 : 1);
  }
  if (s.empty()) return std::nullopt;
  uint64_t magnitude = 0;
  for (char c : s) {
    int d = DigitValue(c);
    if (d >= base) return std::nullopt;
    if (magnitude > (std::numeric_limits<uint64_t>::max() - d) / base) return std::nullopt;
    magnitude = magnitude * base + d;
  }
  constexpr uint64_t kMaxPositive = std::numeric_limits<int64_t>::max();
  if (!negative && magnitude <= kMaxPositive) return json::Value(static_cast<int64_t>(magnitude));
  if (negative && magnitude <= kMaxPositive + 1) {
    return json::Value(static_cast<int64_t>(0 - magnitude));
  }
  if (negative) return std::nullopt;
  return json::Value(static_cast<double>(magnitude));
}

// [-+]?(\.[0-9]+|[0-9]+(\.[0-9]*)?)([eE][-+]?[0-9]+)?
bool IsFloatForm(std::string_view s) {
  size_t i = 0;
  auto digits = [&] {
    size_t start = i;
    while (i < s.size() && IsDigit(s[i])) ++i;
    return i > start;
  };
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  if (i < s.size() && s[i] == '.') {
    ++i;
    if (!digits()) return false;
  } else {
    if (!digits()) return false;
    if (i < s.size() && s[i] == '.') {
      ++i;
      digits();
    }
  }
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    if (!digits()) return false;
  }
  return i == s.size();
}

std::optional<json::Value> ParseNumber(std::string_view text) {
  std::string plain;
  for (char c : text) {
    if (c != '_') plain += c;
  }
  if (auto integer = ParseInteger(plain)) return integer;
  if (!IsFloatForm(plain)) return std::nullopt;
  errno = 0;
  double d = std::strtod(plain.c_str(), nullptr);
  if (errno == ERANGE && std::isinf(d)) return std::nullopt;
  return json::Value(d);
}

// Forms that YAML 1.1 readers take for booleans.
bool IsYAML11Bool(std::string_view s) {
  return IsOneOf(s, {"y", "Y", "yes", "Yes", "YES", "n", "N", "no", "No", "NO", "on", "On",
                     "ON", "off", "Off", "OFF"});
}

// Characters a YAML reader may alter or reject when they stand unescaped:
// controls, the NEL and line separators, the byte order mark.
bool NeedsEscape(char32_t r) {
  return r < 0x20 || r == 0x7F || (r >= 0x80 && r <= 0x9F) || r == 0x2028 || r == 0x2029 ||
         r == 0xFEFF || r == 0xFFFE || r == 0xFFFF;
}

bool AllPrintableUTF8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    char32_t r = 0;
    size_t len = DecodeRune(s, i, &r);
    if (len == 0 || NeedsEscape(r)) return false;
    i += len;
  }
  return true;
}

// Plain scalars may not start with an indicator; texts that start like a
// number or a date are quoted as well, whatever they resolve to.
bool StartsSpecial(char c) {
  static constexpr std::string_view kIndicators = "-?:,[]{}#&*!|>'\"%@`";
  return kIndicators.find(c) != std::string_view::npos || IsDigit(c) || c == '+' || c == '.' ||
         c == ' ';
}

bool HasPlainSyntax(std::string_view s) {
  if (s.empty() || StartsSpecial(s.front()) || s.back() == ' ' || s.back() == ':') return false;
  for (std::string_view bad : {": ", " #", "\t", ",", "[", "]", "{", "}"}) {
    if (s.find(bad) != std::string_view::npos) return false;
  }
  if (IsOneOf(s, {"=", "<<"})) return false;
  return AllPrintableUTF8(s);
}

// yaml-cpp's tree as values. kMaxValues bounds what a document may expand
// to through aliases, which yaml-cpp shares rather than copies.
class YAMLConverter {
 public:
  Result<json::Value> Convert(const YAML::Node& node, int depth) {
    if (depth > kMaxNesting) return Error("yaml: too deeply nested");
    if (++values_ > kMaxValues) return Error("yaml: document expands to too many values");
    switch (node.Type()) {
      case YAML::NodeType::Scalar: return Scalar(node);
      case YAML::NodeType::Sequence: return Sequence(node, depth);
      case YAML::NodeType::Map: {
        auto object = Mapping(node, depth);
        if (!object.ok()) return object.error();
        return json::Value(std::move(object).value());
      }
      default: return json::Value();
    }
  }

  Result<json::Object> Mapping(const YAML::Node& node, int depth) {
    json::Object object;
    for (const auto& member : node) {
      if (!member.first.IsScalar() && !member.first.IsNull()) {
        return Error(MarkText(member.first.Mark()) + "mapping key is not a scalar");
      }
      auto value = Convert(member.second, depth + 1);
      if (!value.ok()) return value.error();
      object[member.first.IsNull() ? std::string() : member.first.Scalar()] =
          std::move(value).value();
    }
    return object;
  }

  static std::string MarkText(const YAML::Mark& mark) {
    if (mark.is_null()) return "yaml: ";
    return "yaml: line " + std::to_string(mark.line + 1) + ": ";
  }

 private:
  static constexpr size_t kMaxValues = 100000;

  static json::Value Scalar(const YAML::Node& node) {
    const std::string& tag = node.Tag();
    if (tag == "!" || tag == "tag:yaml.org,2002:str") return json::Value(node.Scalar());
    return ResolvePlainScalar(node.Scalar());
  }

  Result<json::Value> Sequence(const YAML::Node& node, int depth) {
    json::Array array;
    for (const auto& item : node) {
      auto value = Convert(item, depth + 1);
      if (!value.ok()) return value.error();
      array.push_back(std::move(value).value());
    }
    return json::Value(std::move(array));
  }

  size_t values_ = 0;
};

void AppendQuotedRune(char32_t r, std::string* out) {
  char buf[16];
  switch (r) {
    case '\0': *out += "\\0"; return;
    case '\a': *out += "\\a"; return;
    case '\b': *out += "\\b"; return;
    case '\t': *out += "\\t"; return;
    case '\n': *out += "\\n"; return;
    case '\v': *out += "\\v"; return;
    case '\f': *out += "\\f"; return;
    case '\r': *out += "\\r"; return;
    case 0x1B: *out += "\\e"; return;
    case '"': *out += "\\\""; return;
    case '\\': *out += "\\\\"; return;
    default: break;
  }
  if (r < 0x80) {
    std::snprintf(buf, sizeof buf, "\\x%02X", static_cast<unsigned>(r));
  } else {
    std::snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned>(r));
  }
  *out += buf;
}

// The text as a YAML double-quoted scalar.
std::string QuoteYAML(std::string_view text) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size();) {
    char32_t r = 0;
    size_t len = DecodeRune(text, i, &r);
    if (len == 0) {
      // Not UTF-8: the byte is kept as the code point of the same value.
      AppendQuotedRune(static_cast<unsigned char>(text[i]), &out);
      ++i;
      continue;
    }
    if (NeedsEscape(r) || r == '"' || r == '\\') {
      AppendQuotedRune(r, &out);
    } else {
      out.append(text.substr(i, len));
    }
    i += len;
  }
  return out + "\"";
}

std::string FloatText(double d) {
  if (std::isnan(d)) return ".nan";
  if (std::isinf(d)) return d > 0 ? ".inf" : "-.inf";
  std::string text = json::FormatDoubleDefault(d);
  // Keeps a whole-valued float a float when read back.
  if (text.find_first_of(".e") == std::string::npos) text += ".0";
  return text;
}

std::string ScalarText(const json::Value& v) {
  switch (v.kind()) {
    case json::Kind::kNull: return "null";
    case json::Kind::kBool: return v.as_bool() ? "true" : "false";
    case json::Kind::kInt: return std::to_string(v.as_int());
    case json::Kind::kDouble: return FloatText(v.as_double());
    case json::Kind::kString:
      return IsPlainYAML(v.as_string()) ? v.as_string() : QuoteYAML(v.as_string());
    case json::Kind::kArray: return "[]";
    case json::Kind::kObject: return "{}";
  }
  return "null";
}

bool IsNonEmptyCollection(const json::Value& v) {
  return (v.is_array() && !v.as_array().empty()) || (v.is_object() && !v.as_object().empty());
}

void AppendMembers(const json::Object& object, int indent, std::string* out);

// Writes what follows a "key:" or "-": the scalar on the same line, or the
// collection's entries on the next lines, indented two more.
void AppendNode(const json::Value& v, int indent, std::string* out) {
  if (!IsNonEmptyCollection(v)) {
    *out += ' ' + ScalarText(v) + '\n';
    return;
  }
  *out += '\n';
  if (v.is_object()) {
    AppendMembers(v.as_object(), indent + 2, out);
    return;
  }
  for (const json::Value& item : v.as_array()) {
    out->append(indent + 2, ' ');
    *out += '-';
    AppendNode(item, indent + 2, out);
  }
}

void AppendMembers(const json::Object& object, int indent, std::string* out) {
  for (const auto& [key, value] : object) {
    out->append(indent, ' ');
    *out += IsPlainYAML(key) ? key : QuoteYAML(key);
    *out += ':';
    AppendNode(value, indent, out);
  }
}

}  // namespace

json::Value ResolvePlainScalar(std::string_view text) {
  if (IsOneOf(text, {"", "~", "null", "Null", "NULL"})) return json::Value();
  if (IsOneOf(text, {"true", "True", "TRUE"})) return json::Value(true);
  if (IsOneOf(text, {"false", "False", "FALSE"})) return json::Value(false);
  if (IsOneOf(text, {".inf", ".Inf", ".INF", "+.inf", "+.Inf", "+.INF"})) {
    return json::Value(std::numeric_limits<double>::infinity());
  }
  if (IsOneOf(text, {"-.inf", "-.Inf", "-.INF"})) {
    return json::Value(-std::numeric_limits<double>::infinity());
  }
  if (IsOneOf(text, {".nan", ".NaN", ".NAN"})) {
    return json::Value(std::numeric_limits<double>::quiet_NaN());
  }
  if (IsDigit(text[0]) || text[0] == '+' || text[0] == '-' || text[0] == '.') {
    if (auto number = ParseNumber(text)) return *number;
  }
  return json::Value(std::string(text));
}

bool IsPlainYAML(std::string_view text) {
  return HasPlainSyntax(text) && !IsYAML11Bool(text) && ResolvePlainScalar(text).is_string();
}

std::string YAMLScalar(const json::Value& value) { return ScalarText(value); }

std::string EncodeYAML(const json::Object& settings) {
  if (settings.empty()) return "{}\n";
  std::string out;
  AppendMembers(settings, 0, &out);
  return out;
}

Result<json::Object> ReadYAML(std::string_view text) {
  YAML::Node root;
  try {
    root = YAML::Load(std::string(text));
  } catch (const YAML::Exception& e) {
    return Error(YAMLConverter::MarkText(e.mark) + e.msg);
  }
  if (!root.IsDefined() || root.IsNull()) return json::Object();
  if (!root.IsMap()) return Error(YAMLConverter::MarkText(root.Mark()) + "the document is not a mapping");
  try {
    return YAMLConverter().Mapping(root, 0);
  } catch (const YAML::Exception& e) {
    return Error(YAMLConverter::MarkText(e.mark) + e.msg);
  }
}

}  // namespace qelvo::config
