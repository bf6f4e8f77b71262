/*
 * Turns raw query text into decoded key and value pairs, and turns pairs back into one canonical
 * string. ParseQuery splits the text on "&", splits each piece at its first "=", and passes both
 * halves through Unescape. Unescape stops at the first broken percent escape with a 400 rejection
 * that names the byte offset in the whole text. CanonicalQuery takes the pairs by value,
 * stable-sorts them by key and escapes them again with QueryEscape.
 */
#include "sandbox/gateway/query.h"

#include <algorithm>

#include "pkg/base/query_escape.h"
#include "sandbox/gateway/messages.h"
#include "sandbox/gateway/reply.h"

namespace qelvo::sandbox {
namespace {

// Gives 0 to 15 for a hex digit of either case, and -1 for any other character, which Unescape
// treats as a broken escape.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Decodes one key or value; offset is its position in the whole query text,
// for the message.
Result<std::string> Unescape(std::string_view text, size_t offset) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '+') {
      out += ' ';
    } else if (c != '%') {
      out += c;
    } else {
      // A digit past the end counts as -1, so a trailing "%" or "%2" is refused instead of read
      // beyond the text.
      int hi = i + 1 < text.size() ? HexValue(text[i + 1]) : -1;
      int lo = i + 2 < text.size() ? HexValue(text[i + 2]) : -1;
      if (hi < 0 || lo < 0) return Reject(400, "InvalidQuery", msg::MalformedQuery(offset + i));
      // Example: "%2F" gives 2*16+15 = 47, which is "/".
      out += static_cast<char>(hi * 16 + lo);
      i += 2;
    }
  }
  return out;
}

}  // namespace

Result<QueryPairs> ParseQuery(std::string_view raw) {
  QueryPairs pairs;
  size_t start = 0;
  // The test is "<=" so the piece after the last "&" is handled too. With empty text, one empty
  // piece is skipped, and then start becomes size+1 and the loop ends.
  while (start <= raw.size()) {
    size_t end = std::min(raw.find('&', start), raw.size());
    std::string_view piece = raw.substr(start, end - start);
    if (!piece.empty()) {
      size_t eq = piece.find('=');
      std::string_view key = piece.substr(0, eq);
      // Only the first "=" splits the piece, so in "a=1=2" the value is "1=2".
      std::string_view value = eq == std::string_view::npos ? std::string_view() : piece.substr(eq + 1);
      auto k = Unescape(key, start);
      if (!k) return k.error();
      // Example: in "a=1&b=%2" the piece starts at 4 and its value at 4+1+1 = 6, so the bad escape
      // is reported at byte 6.
      auto v = Unescape(value, start + key.size() + 1);
      if (!v) return v.error();
      pairs.emplace_back(std::move(*k), std::move(*v));
    }
    start = end + 1;
  }
  return pairs;
}

std::string CanonicalQuery(QueryPairs pairs) {
  // The sort is stable, so the values of one key keep their given order.
  std::stable_sort(pairs.begin(), pairs.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::string out;
  for (const auto& [key, value] : pairs) {
    if (!out.empty()) out += '&';
    out += QueryEscape(key);
    out += '=';
    out += QueryEscape(value);
  }
  return out;
}

}  // namespace qelvo::sandbox
