#include "pkg/core/secret_name.h"

namespace qelvo::core {
namespace {

bool IsLower(char c) { return c >= 'a' && c <= 'z'; }
bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAlnum(char c) { return IsLower(c) || IsUpper(c) || IsDigit(c); }

char ToLower(char c) { return IsUpper(c) ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether a word ends between name[i - 1] and name[i], both alphanumeric.
bool WordBoundary(std::string_view name, size_t i) {
  char prev = name[i - 1], c = name[i];
  if (IsDigit(prev) != IsDigit(c)) return true;
  if (IsUpper(c) && IsLower(prev)) return true;
  // "APIKey": the run of capitals ends before the capital that starts "Key".
  return IsUpper(prev) && IsUpper(c) && i + 1 < name.size() && IsLower(name[i + 1]);
}

// Secret words that are also read at the end of a run-together word
// ("userpassword", "authtoken"), in the singular; a plural "s" may follow.
constexpr std::string_view kLongWords[] = {
    "password", "passwd",    "passphrase", "secret",    "token",     "credential", "signature",
    "authorization", "cookie", "apikey",   "accesskey", "privatekey", "sessionkey", "secretkey"};
// Secret words too short to be told apart inside another word ("bypass",
// "skip", "ask"): they count only as whole words.
constexpr std::string_view kShortWords[] = {"pass", "pwd", "sk"};
// Neighbouring words that make a secret.
constexpr std::string_view kKeyQualifiers[] = {"api", "access", "private", "session"};

bool EndsWith(std::string_view word, std::string_view suffix) {
  return word.size() >= suffix.size() && word.substr(word.size() - suffix.size()) == suffix;
}

bool IsSecretWord(std::string_view word) {
  std::string_view singular = EndsWith(word, "s") ? word.substr(0, word.size() - 1) : word;
  for (std::string_view w : kLongWords) {
    if (EndsWith(word, w) || EndsWith(singular, w)) return true;
  }
  for (std::string_view w : kShortWords) {
    if (word == w) return true;
  }
  return false;
}

bool IsSecretPair(std::string_view first, std::string_view second) {
  if (second != "key" && second != "keys") return false;
  for (std::string_view q : kKeyQualifiers) {
    if (first == q) return true;
  }
  return false;
}

}  // namespace

std::vector<std::string> nameWords(std::string_view name) {
  std::vector<std::string> words;
  std::string word;
  for (size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    if (!IsAlnum(c)) {
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
      continue;
    }
    if (!word.empty() && WordBoundary(name, i)) {
      words.push_back(std::move(word));
      word.clear();
    }
    word += ToLower(c);
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

bool isSecretName(std::string_view name) {
  std::vector<std::string> words = nameWords(name);
  for (size_t i = 0; i < words.size(); ++i) {
    if (IsSecretWord(words[i])) return true;
    if (i + 1 < words.size() && IsSecretPair(words[i], words[i + 1])) return true;
  }
  return false;
}

}  // namespace qelvo::core
