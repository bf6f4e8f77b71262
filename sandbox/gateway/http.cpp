/*
 * Gives header names case-insensitive handling for both requests and replies. CaseInsensitiveLess
 * lowers ASCII letters only, then compares; it orders Headers maps and lets HttpRequest::Header
 * find "host" as "Host". Reply::SetHeader uses the same comparison as equality, so it replaces a
 * header in place.
 */
#include "sandbox/gateway/http.h"

#include <algorithm>

namespace qelvo::sandbox {
namespace {

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool CaseInsensitiveLess::operator()(std::string_view a, std::string_view b) const {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](char x, char y) { return Lower(x) < Lower(y); });
}

std::string_view HttpRequest::Header(std::string_view name) const {
  auto it = headers.find(name);
  return it == headers.end() ? std::string_view() : std::string_view(it->second);
}

void Reply::SetHeader(std::string_view name, std::string value) {
  CaseInsensitiveLess less;
  for (auto& [n, v] : headers) {
    // Two names are equal when neither sorts before the other, e.g. content-type and Content-Type.
    // The first match gets the new value and keeps its original spelling.
    if (!less(n, name) && !less(name, n)) {
      v = std::move(value);
      return;
    }
  }
  headers.emplace_back(std::string(name), std::move(value));
}

}  // namespace qelvo::sandbox
