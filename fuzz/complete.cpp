// Feeds arbitrary completion requests ("__complete" and the words typed,
// separated by line breaks) to the program's own command tree, with flag
// values completed as the program completes them (fixed sets, the values a
// parameter's description lists, "@FILE"). The answer must keep the
// protocol: one candidate per line, no line break inside a candidate, and a
// last line ":<directive>" with only the known bits.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "cmd/find.h"
#include "cmd/root.h"
#include "cmd/value_completion/value_completion.h"
#include "pkg/cli/complete.h"

// Live completion of "<x>ID" flags would call the network: a fuzzer must
// not, so it is switched off as a user would switch it off.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("QELVO_COMPLETION_LIVE", "0", 1);
  return 0;
}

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
  const qelvo::cmd::Catalogue& catalogue = qelvo::cmd::EmbeddedCatalogue();
  if (!qelvo::cmd::ActionRegistry(*root, catalogue, invocation, sink).ok()) std::abort();
  root->AddCommand(qelvo::cmd::newFindCommand(*catalogue.table, invocation.flags));
  qelvo::cmd::installValueCompletion(*root, *catalogue.table);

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
