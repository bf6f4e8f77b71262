/*
 * Turns synonym table text into groups of lower-case words and answers lookups on them. Parse cuts
 * the text into lines, drops everything from '#', splits at blanks and keeps lines of two or more
 * words as groups. Expand and Words then scan those groups in order. Builtin parses the embedded
 * text once, on first use.
 */
#include "pkg/find/synonyms.h"

#include <algorithm>

#include "pkg/find/synonyms_text.h"

namespace qelvo::find {
namespace {

// Treating '\r' as a blank lets lines that end in CRLF parse like plain ones.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::vector<std::string> LineWords(std::string_view line) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    size_t start = i;
    while (i < line.size() && !IsBlank(line[i])) ++i;
    if (i > start) words.emplace_back(line.substr(start, i - start));
  }
  // Terms are looked up folded to lower case.
  for (auto& word : words) {
    // Only ASCII capitals change, so the bytes of Chinese words pass through as they are.
    for (char& c : word) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
  return words;
}

}  // namespace

Synonyms Synonyms::Parse(std::string_view text) {
  Synonyms table;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A last line with no '\n' takes the rest of the text and leaves it empty, which ends the
    // loop.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // With no '#', find returns npos and the whole line is kept.
    line = line.substr(0, line.find('#'));
    std::vector<std::string> words = LineWords(line);
    if (words.size() > 1) table.groups_.push_back(std::move(words));
  }
  return table;
}

const Synonyms& Synonyms::Builtin() {
  // A function-local static is built once, even when called from several threads.
  static const Synonyms table = Parse(kSynonymsText);
  return table;
}

std::vector<std::string> Synonyms::Expand(std::string_view term) const {
  std::vector<std::string> words = {std::string(term)};
  for (const auto& group : groups_) {
    // The comparison is exact, so callers must pass a term that is already folded.
    if (std::find(group.begin(), group.end(), term) == group.end()) continue;
    for (const auto& word : group) {
      if (std::find(words.begin(), words.end(), word) == words.end()) words.push_back(word);
    }
  }
  return words;
}

std::vector<std::string> Synonyms::Words() const {
  std::vector<std::string> words;
  for (const auto& group : groups_) {
    for (const auto& word : group) {
      if (std::find(words.begin(), words.end(), word) == words.end()) words.push_back(word);
    }
  }
  return words;
}

}  // namespace qelvo::find
