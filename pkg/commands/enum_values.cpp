#include "pkg/commands/enum_values.h"

#include <algorithm>

namespace qelvo::commands {
namespace {

// Where a list of values starts. The catalogue writes "取值范围："; the
// others are how such lists are written elsewhere.
constexpr std::string_view kMarkers[] = {"取值范围：", "取值范围:", "取值：", "取值:",
                                         "可选值：", "可选值:", "可选值为", "可选值有"};
// What ends the list: the sentence goes on after it.
constexpr std::string_view kEnds[] = {"，", "。", "；", ";", "\n"};
constexpr std::string_view kSeparators[] = {"、", ",", "/", "|"};

bool IsValueChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-' || c == '.' || c == ':';
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// The list's text: from after the marker to the first end.
std::string_view ListText(std::string_view description) {
  for (std::string_view marker : kMarkers) {
    size_t at = description.find(marker);
    if (at == std::string_view::npos) continue;
    std::string_view rest = description.substr(at + marker.size());
    size_t end = rest.size();
    for (std::string_view e : kEnds) end = std::min(end, rest.find(e));
    return rest.substr(0, end);
  }
  return {};
}

// The next item and the text after its separator.
std::string_view NextItem(std::string_view* text) {
  size_t end = text->size(), skip = 0;
  for (std::string_view sep : kSeparators) {
    size_t at = text->find(sep);
    if (at < end) end = at, skip = sep.size();
  }
  std::string_view item = text->substr(0, end);
  text->remove_prefix(std::min(text->size(), end + skip));
  return Trim(item);
}

// "value", "value（gloss）" or "value(gloss)"; false for anything else.
bool ParseItem(std::string_view item, EnumValue* out) {
  size_t n = 0;
  while (n < item.size() && IsValueChar(item[n])) ++n;
  if (n == 0) return false;
  out->value = std::string(item.substr(0, n));
  std::string_view rest = Trim(item.substr(n));
  if (rest.empty()) return true;
  for (auto [open, close] : {std::pair<std::string_view, std::string_view>{"（", "）"}, {"(", ")"}}) {
    if (rest.starts_with(open) && rest.ends_with(close) && rest.size() > open.size() + close.size()) {
      out->gloss = std::string(Trim(rest.substr(open.size(), rest.size() - open.size() - close.size())));
      return true;
    }
  }
  return false;
}

// "1-65535": a range written where a list was expected.
bool IsRange(std::string_view value) {
  size_t dash = value.find('-');
  auto digits = [](std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  return dash != std::string_view::npos && digits(value.substr(0, dash)) && digits(value.substr(dash + 1));
}

}  // namespace

std::vector<EnumValue> enumValues(std::string_view description) {
  std::string_view text = Trim(ListText(description));
  std::vector<EnumValue> values;
  while (!text.empty()) {
    EnumValue v;
    if (!ParseItem(NextItem(&text), &v) || IsRange(v.value)) return {};
    values.push_back(std::move(v));
  }
  return values;
}

}  // namespace qelvo::commands
