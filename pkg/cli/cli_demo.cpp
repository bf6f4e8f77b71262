// A small program on the command framework, for the completion tests that
// run real shells against it.
//
//   cli_demo [--global/-g text] [--verbose/-v]
//     sub (alias s) [--flag/-f text] [--force] [--count n] [--color red|green]
//       nested
//       other      (its flags are added lazily: --lazy-opt)
//     completion [bash|zsh|fish|powershell]
//     secret       (hidden)
#include <iostream>
#include <memory>

#include "pkg/cli/args.h"
#include "pkg/cli/command.h"
#include "pkg/cli/scripts.h"

namespace {

using qelvo::Status;
using qelvo::cli::Args;
using qelvo::cli::Command;

Status PrintRun(Command& cmd, const Args& args) {
  std::cout << cmd.CommandPath() << " ran with " << args.size() << " word(s)\n";
  return Status::Ok();
}

std::unique_ptr<Command> NewCompletion() {
  auto cmd = std::make_unique<Command>("completion [bash|zsh|fish|powershell]");
  cmd->SetShort("Print a completion script");
  cmd->SetValidArgs({"bash", "zsh", "fish", "powershell"});
  cmd->SetArgRule(qelvo::cli::MatchAll({qelvo::cli::ExactArgs(1), qelvo::cli::OnlyValidArgs}));
  cmd->SetDisableFlagsInUseLine(true);
  cmd->SetRun([](Command& self, const Args& args) -> Status {
    Command& root = self.Root();
    std::ostream& out = self.OutOrStdout();
    if (args[0] == "bash") qelvo::cli::GenBashCompletion(root, out);
    if (args[0] == "zsh") qelvo::cli::GenZshCompletion(root, out);
    if (args[0] == "fish") qelvo::cli::GenFishCompletion(root, out);
    if (args[0] == "powershell") qelvo::cli::GenPowerShellCompletion(root, out);
    return Status::Ok();
  });
  return cmd;
}

std::unique_ptr<Command> NewSub() {
  auto sub = std::make_unique<Command>("sub");
  sub->SetShort("Sub command");
  sub->SetAliases({"s"});
  sub->SetRun(PrintRun);
  sub->Flags().String("flag", 'f', "", "a flag value");
  sub->Flags().Bool("force", 0, false, "force it");
  sub->Flags().Int("count", 0, 0, "how many");
  sub->Flags().String("color", 0, "", "a colour");

  auto nested = std::make_unique<Command>("nested");
  nested->SetShort("Nested command");
  nested->SetRun(PrintRun);
  sub->AddCommand(std::move(nested));

  auto other = std::make_unique<Command>("other");
  other->SetShort("Other command");
  other->SetRun(PrintRun);
  other->SetLazyInit([](Command& cmd) { cmd.Flags().String("lazy-opt", 0, "", "set lazily"); });
  sub->AddCommand(std::move(other));
  return sub;
}

// --color offers its values, --count nothing, other flags file names.
qelvo::cli::Completions FlagValues(Command&, const qelvo::cli::Flag& flag, std::string_view partial,
                                   const qelvo::cli::GivenFlags&) {
  qelvo::cli::Completions out;
  if (flag.Name() == "color") {
    for (auto [value, description] : {std::pair{"green", "calm"}, {"red", "warm"}}) {
      if (std::string_view(value).starts_with(partial)) out.items.push_back({value, description});
    }
  }
  if (flag.Name() == "color" || flag.Name() == "count") out.directive = qelvo::cli::kCompNoFileComp;
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  Command root("cli_demo");
  root.SetShort("Demo of the command framework");
  root.SetTraverseChildren(true);
  root.PersistentFlags().String("global", 'g', "", "a global setting");
  root.PersistentFlags().Bool("verbose", 'v', false, "print more");
  root.SetFlagValueCompleter(FlagValues);
  root.AddCommand(NewSub());
  root.AddCommand(NewCompletion());
  auto secret = std::make_unique<Command>("secret");
  secret->SetHidden(true);
  secret->SetRun(PrintRun);
  root.AddCommand(std::move(secret));
  return root.Execute(Args(argv + 1, argv + argc)).ok() ? 0 : 1;
}
