#include "pkg/core/error_url.h"

#include <cstring>

namespace qelvo::core {
namespace {

bool IsAlnum(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool IsHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int HexValue(char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; }

bool InURL(char c) {
  return c != ' ' && c != '\t' && c != '\n' && c != '\f' && c != '\r' && c != '"';
}

// Bytes a URL path keeps unescaped.
bool PathKeeps(unsigned char c) {
  if (IsAlnum(c)) return true;
  return std::strchr("-_.~$&+,/:;=@", c) != nullptr && c != '\0';
}

// Bytes a host keeps unescaped.
bool HostKeeps(unsigned char c) {
  if (IsAlnum(c)) return true;
  return std::strchr("-_.~!$&'()*+,;=:[]<>\"", c) != nullptr && c != '\0';
}

std::string Escape(std::string_view s, bool (*keeps)(unsigned char)) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    if (keeps(c)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// Decodes %XX escapes; nullopt when one is malformed.
std::optional<std::string> Unescape(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      out += s[i];
      continue;
    }
    if (i + 2 >= s.size()) return std::nullopt;
    if (!IsHex(s[i + 1]) || !IsHex(s[i + 2])) return std::nullopt;
    out += static_cast<char>(HexValue(s[i + 1]) * 16 + HexValue(s[i + 2]));
    i += 2;
  }
  return out;
}

// A raw path that may be written as it stands.
bool ValidEncodedPath(std::string_view s) {
  for (unsigned char c : s) {
    if (!PathKeeps(c) && std::strchr("!'()*[]%", c) == nullptr) return false;
  }
  return true;
}

bool ValidPort(std::string_view colon_port) {
  if (colon_port.empty()) return true;
  if (colon_port[0] != ':') return false;
  for (char c : colon_port.substr(1)) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Host with optional port: bracketed IPv6 or a name whose ASCII bytes are
// host characters; %-escapes only for non-ASCII bytes (or %25).
std::optional<std::string> CleanHost(std::string_view host) {
  std::string_view port;
  if (!host.empty() && host[0] == '[') {
    size_t close = host.rfind(']');
    if (close == std::string_view::npos || !ValidPort(host.substr(close + 1))) return std::nullopt;
  } else if (size_t colon = host.rfind(':'); colon != std::string_view::npos) {
    if (!ValidPort(host.substr(colon))) return std::nullopt;
  }
  for (size_t i = 0; i < host.size(); ++i) {
    unsigned char c = host[i];
    if (c == '%') {
      if (i + 2 >= host.size() || !IsHex(host[i + 1]) || !IsHex(host[i + 2])) return std::nullopt;
      if (HexValue(host[i + 1]) < 8 && host.substr(i, 3) != "%25") return std::nullopt;
    } else if (c < 0x80 && !HostKeeps(c)) {
      return std::nullopt;
    }
  }
  auto unescaped = Unescape(host);
  if (!unescaped) return std::nullopt;
  return Escape(*unescaped, HostKeeps);
}

bool ValidUserinfo(std::string_view s) {
  for (unsigned char c : s) {
    if (!IsAlnum(c) && std::strchr("-._:~!$&'()*+,;=%@", c) == nullptr) return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> StandardForm(std::string_view url) {
  for (unsigned char c : url) {
    if (c < 0x20 || c == 0x7F) return std::nullopt;
  }
  size_t scheme_end = url.find("://");
  std::string_view scheme = url.substr(0, scheme_end);
  std::string_view rest = url.substr(scheme_end + 3);
  if (size_t hash = rest.find('#'); hash != std::string_view::npos) {
    if (!Unescape(rest.substr(hash + 1))) return std::nullopt;
    rest = rest.substr(0, hash);
  }
  bool force_query = false;
  if (size_t q = rest.find('?'); q != std::string_view::npos) {
    force_query = q + 1 == rest.size();
    rest = rest.substr(0, q);
  }
  size_t slash = rest.find('/');
  std::string_view authority = rest.substr(0, slash);
  std::string_view path = slash == std::string_view::npos ? "" : rest.substr(slash);
  std::string user;
  if (size_t at = authority.rfind('@'); at != std::string_view::npos) {
    std::string_view userinfo = authority.substr(0, at);
    if (!ValidUserinfo(userinfo) || !Unescape(userinfo)) return std::nullopt;
    size_t colon = userinfo.find(':');
    user = std::string(userinfo.substr(0, colon)) + (colon == std::string_view::npos ? "" : ":xxxxx");
    user += '@';
    authority = authority.substr(at + 1);
  }
  auto host = CleanHost(authority);
  auto unescaped_path = Unescape(path);
  if (!host || !unescaped_path) return std::nullopt;
  std::string out = std::string(scheme) + ":";
  if (!host->empty() || !path.empty() || !user.empty()) out += "//" + user + *host;
  out += ValidEncodedPath(path) ? std::string(path) : Escape(*unescaped_path, PathKeeps);
  if (force_query) out += '?';
  return out;
}

size_t URLLength(std::string_view s, size_t i) {
  if (s.substr(i, 4) != "http") return 0;
  size_t j = i + 4;
  if (s.substr(j, 4) == "s://") {
    j += 4;
  } else if (s.substr(j, 3) == "://") {
    j += 3;
  } else {
    return 0;
  }
  size_t end = j;
  while (end < s.size() && InURL(s[end])) ++end;
  return end > j ? end - i : 0;
}

}  // namespace qelvo::core
