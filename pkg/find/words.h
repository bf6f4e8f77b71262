// How find reads ASCII text as words: a word starts after a non-letter, at
// a capital after a small letter or digit, and at the last capital of a run
// that a small letter follows (VPCPeer: VPC, Peer). The search matches
// words by these rules and the index is cut along them, so both must agree.
#pragma once

#include <string_view>

namespace qelvo::find {

inline bool IsLower(char c) { return c >= 'a' && c <= 'z'; }
inline bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }
inline bool IsAlnum(char c) { return IsLower(c) || IsUpper(c) || IsDigit(c); }
inline char Lower(char c) { return IsUpper(c) ? static_cast<char>(c - 'A' + 'a') : c; }

inline bool IsWordStart(std::string_view t, size_t i) {
  if (i >= t.size() || !IsAlnum(t[i])) return false;
  if (i == 0 || !IsAlnum(t[i - 1])) return true;
  if (!IsUpper(t[i])) return false;
  if (!IsUpper(t[i - 1])) return true;
  return i + 1 < t.size() && IsLower(t[i + 1]);
}

inline bool IsWordEnd(std::string_view t, size_t j) {
  return j >= t.size() || !IsAlnum(t[j]) || IsWordStart(t, j);
}

inline bool SameFolded(std::string_view t, size_t at, std::string_view word) {
  if (t.size() - at < word.size()) return false;
  for (size_t k = 0; k < word.size(); ++k) {
    if (Lower(t[at + k]) != word[k]) return false;
  }
  return true;
}

// "describe*s": a name that starts with the part before "*" and ends with
// the part after it.
inline bool MatchesPattern(std::string_view name, std::string_view pattern) {
  size_t star = pattern.find('*');
  std::string_view head = pattern.substr(0, star), tail = pattern.substr(star + 1);
  return name.size() > head.size() + tail.size() && SameFolded(name, 0, head) &&
         SameFolded(name, name.size() - tail.size(), tail);
}

}  // namespace qelvo::find
