// The HTTP request and response that travel through the core, their header
// map, and the URL and query helpers. Bodies are kept in memory whole, so a
// body can be read any number of times.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pkg/base/query_escape.h"
#include "pkg/core/context.h"

namespace qelvo::json {
class ArrivingDocument;
}

namespace qelvo::core {

// Canonical form of a header name: each letter that starts the name or
// follows a hyphen in upper case, the others in lower case ("content-type"
// gives "Content-Type"). A name holding a character that header names may not
// hold (a space, for one) is returned unchanged.
std::string CanonicalHeaderKey(std::string_view name);

// True when name is a non-empty run of header token characters.
bool ValidHeaderName(std::string_view name);

// Header name (canonical form) to its values, in the order added.
class Header {
 public:
  using Map = std::map<std::string, std::vector<std::string>, std::less<>>;

  // Appends value to the name's list.
  void Add(std::string_view name, std::string value);
  // Replaces the name's list with value alone.
  void Set(std::string_view name, std::string value);
  // The first value of name, or "".
  std::string Get(std::string_view name) const;
  // The values of name, or nullptr when it has none.
  const std::vector<std::string>* Values(std::string_view name) const;
  void Del(std::string_view name);

  bool empty() const { return values_.empty(); }
  Map::const_iterator begin() const { return values_.begin(); }
  Map::const_iterator end() const { return values_.end(); }
  friend bool operator==(const Header&, const Header&) = default;

 private:
  Map values_;
};

struct HttpRequest {
  std::string Method;
  std::string Url;
  Header Headers;
  std::optional<std::string> Body;  // absent: no body at all
  Context context;                  // ends the exchange early when it ends
};

struct HttpResponse {
  int StatusCode = 0;
  std::string Proto;  // "HTTP/1.1", "HTTP/2.0"
  Header Headers;
  std::optional<std::string> Body;
  // Body as a document, when a large answer was decoded while it arrived;
  // it stands for the very buffer it was read from (see ArrivingDocument).
  std::shared_ptr<json::ArrivingDocument> Decoded;
};

// The parts of an absolute URL that logs show.
struct UrlParts {
  std::string scheme;
  std::string host;  // with the port when the URL has one, without user info
  std::string path;
  std::string rawQuery;
};

// Splits scheme://authority/path?query#fragment; nothing when the text has
// no "://".
std::optional<UrlParts> SplitUrl(std::string_view url);

// Reverses QueryEscape ("+" is a space); nothing for a malformed escape.
std::optional<std::string> QueryUnescape(std::string_view text);

// The key/value pairs of a raw query, grouped by key in the order met. Pairs
// with a malformed escape or a semicolon are skipped, as strict query parsers
// do.
std::map<std::string, std::vector<std::string>> ParseQuery(std::string_view rawQuery);

}  // namespace qelvo::core
