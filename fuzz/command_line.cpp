// Feeds arbitrary command lines (words separated by line breaks) to the
// program's own command tree, built from the embedded catalogue: the words
// lead to a command, whose flags (global and parameter flags) parse the
// rest. Nothing runs. Whatever parses must read back: every flag that was
// given answers its typed read, and a double flag holds a finite number.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "cmd/root.h"

namespace {

std::vector<std::string> Words(const uint8_t* data, size_t size) {
  std::vector<std::string> words(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == '\n') {
      words.emplace_back();
    } else {
      words.back() += static_cast<char>(data[i]);
    }
  }
  return words;
}

void CheckGivenFlags(qelvo::cli::Command& command) {
  using qelvo::cli::FlagKind;
  std::vector<qelvo::cli::Flag*> flags = command.LocalFlags();
  for (qelvo::cli::Flag* f : command.InheritedFlags()) flags.push_back(f);
  for (qelvo::cli::Flag* flag : flags) {
    if (!flag->Changed()) continue;
    bool ok = true;
    switch (flag->Kind()) {
      case FlagKind::kString: ok = command.GetString(flag->Name()).ok(); break;
      case FlagKind::kInt: ok = command.GetInt(flag->Name()).ok(); break;
      case FlagKind::kInt64: ok = command.GetInt64(flag->Name()).ok(); break;
      case FlagKind::kBool: ok = command.GetBool(flag->Name()).ok(); break;
      case FlagKind::kFloat64: {
        auto v = command.GetFloat64(flag->Name());
        ok = v.ok() && std::isfinite(*v);
        break;
      }
    }
    if (!ok) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qelvo::cmd::Invocation invocation;
  auto root = qelvo::cmd::NewRootCommand(invocation);
  std::ostringstream sink;
  root->SetOut(&sink);
  root->SetErr(&sink);
  if (!qelvo::cmd::ActionRegistry(*root, qelvo::cmd::EmbeddedCatalogue(), invocation, sink).ok()) std::abort();
  std::vector<std::string> rest;
  qelvo::cli::Command* command = root->Find(Words(data, size), &rest);
  if (command == nullptr) return 0;
  command->EnsureInitialized();
  if (command->ParseFlags(rest).ok()) CheckGivenFlags(*command);
  return 0;
}
