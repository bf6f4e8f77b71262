// Feeds arbitrary completion requests ("__complete" and the words typed,
// separated by line breaks) to the program's own command tree. The answer
// must keep the protocol: one candidate per line, no line break inside a
// candidate, and a last line ":<directive>" with only the known bits.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "cmd/root.h"
#include "pkg/cli/complete.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> words(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == '\n') {
      words.emplace_back();
    } else {
      words.back() += static_cast<char>(data[i]);
    }
  }
  qelvo::cmd::Invocation invocation;
  auto root = qelvo::cmd::NewRootCommand(invocation);
  std::ostringstream sink;
  root->SetOut(&sink);
  root->SetErr(&sink);
  if (!qelvo::cmd::ActionRegistry(*root, qelvo::cmd::EmbeddedCatalogue(), invocation, sink).ok()) std::abort();

  qelvo::cli::Completions answer = qelvo::cli::Complete(*root, words);
  unsigned known = qelvo::cli::kCompError | qelvo::cli::kCompNoSpace | qelvo::cli::kCompNoFileComp;
  if ((answer.directive & ~known) != 0) std::abort();
  std::ostringstream out;
  qelvo::cli::WriteCompletions(answer, out);
  std::string text = out.str();
  if (text.empty() || text.back() != '\n') std::abort();
  size_t last = text.rfind('\n', text.size() - 2);
  last = last == std::string::npos ? 0 : last + 1;
  if (text.compare(last, std::string::npos, ":" + std::to_string(answer.directive) + "\n") != 0) {
    std::abort();
  }
  size_t lines = 0;
  for (char c : text) lines += c == '\n';
  if (lines != answer.items.size() + 1) std::abort();
  return 0;
}
