#include "cmd/configure_command.h"

#include <unistd.h>

#include <iostream>

#include "cmd/configure/configure.h"
#include "cmd/configure/configure_keys.h"
#include "cmd/configure/messages.h"
#include "cmd/messages.h"
#include "cmd/prerun.h"
#include "pkg/base/strings.h"
#include "pkg/cli/args.h"

namespace qelvo::cmd {
namespace {

// A word that names no sub-command must not start the dialogue: a script
// that meant "configure list" would otherwise write the keys it finds.
Status NoStrayWord(cli::Command& self, const cli::Args& args) {
  if (args.empty()) return Status();
  std::string suffix;
  std::vector<std::string> suggestions = self.SuggestionsFor(args[0]);
  if (!suggestions.empty()) suffix = msg::kDidYouMean;
  for (const auto& s : suggestions) suffix += "\t" + s;
  return Error(Fill(msg::kUnknownCommand, {Quote(args[0]), Quote(self.CommandPath())}) + suffix);
}

cli::Completions Matching(const std::vector<std::string>& candidates, std::string_view partial) {
  cli::Completions out;
  out.directive = cli::kCompNoFileComp;
  for (const std::string& c : candidates) {
    if (c.starts_with(partial)) out.items.push_back({c, ""});
  }
  return out;
}

std::unique_ptr<cli::Command> newSubCommand(const char* use, const char* short_text, cli::ArgRule rule) {
  auto command = std::make_unique<cli::Command>(use);
  command->SetShort(short_text);
  command->SetArgRule(std::move(rule));
  return command;
}

std::unique_ptr<cli::Command> newListCommand(const GlobalFlags& flags) {
  auto command = newSubCommand(msg::kListUse, msg::kListShort, cli::NoArgs);
  command->SetRun([&flags](cli::Command& self, const cli::Args&) {
    if (Status st = config::Process().CheckProfile(); !st.ok()) return st;
    return RunConfigureList(config::Process(), flags.output == "json", self.OutOrStdout());
  });
  return command;
}

std::unique_ptr<cli::Command> newGetCommand() {
  auto command = newSubCommand(msg::kGetUse, msg::kGetShort, cli::ExactArgs(1));
  command->Flags().Bool("show-secret", 0, false, msg::kFlagShowSecret);
  command->SetValidArgs(settingKeyCandidates());
  command->SetRun([](cli::Command& self, const cli::Args& args) -> Status {
    if (Status st = config::Process().CheckProfile(); !st.ok()) return st;
    auto show = self.GetBool("show-secret");
    if (!show.ok()) return show.error();
    return RunConfigureGet(config::Process(), args[0], *show, self.OutOrStdout());
  });
  return command;
}

std::unique_ptr<cli::Command> newSetCommand(Invocation& invocation) {
  auto command = newSubCommand(msg::kSetUse, msg::kSetShort, cli::ExactArgs(2));
  command->SetLong(msg::kSetLong);
  // The file named with --config is made when missing, and the profile
  // when the file lacks it.
  command->SetPersistentPreRun([&invocation](cli::Command& self, const cli::Args&) {
    return settingsPreRun(self, invocation, {.missing_file_ok = true, .new_profile_ok = true});
  });
  command->SetCompletionFunc([](cli::Command&, const cli::Args& args, std::string_view partial) {
    if (args.empty()) return Matching(settingKeyCandidates(), partial);
    if (args.size() == 1) {
      std::vector<std::string> values = settingValueCandidates(args[0]);
      cli::Completions out = Matching(values, partial);
      // A path for log_file, any text for the others.
      if (values.empty() && args[0] == "log_file") out.directive = cli::kCompDefault;
      return out;
    }
    return cli::Completions{{}, cli::kCompNoFileComp};
  });
  command->SetRun([](cli::Command& self, const cli::Args& args) {
    return RunConfigureSet(config::Process(), args[0], args[1], self.OutOrStdout());
  });
  return command;
}

std::unique_ptr<cli::Command> newListProfilesCommand() {
  auto command = newSubCommand(msg::kListProfilesUse, msg::kListProfilesShort, cli::NoArgs);
  command->SetRun([](cli::Command& self, const cli::Args&) {
    return RunConfigureListProfiles(config::Process(), self.OutOrStdout());
  });
  return command;
}

}  // namespace

std::unique_ptr<cli::Command> newConfigureCommand(Invocation& invocation) {
  auto command = std::make_unique<cli::Command>(msg::kConfigureUse);
  command->SetShort(msg::kConfigureShort);
  command->SetLong(msg::kConfigureLong);
  command->SetArgRule(NoStrayWord);
  // "configure --profile NEW" sets a new profile up.
  command->SetPersistentPreRun([&invocation](cli::Command& self, const cli::Args&) {
    return settingsPreRun(self, invocation, {.new_profile_ok = true});
  });
  command->SetRun([](cli::Command& self, const cli::Args&) {
    return RunConfigure(std::cin, self.OutOrStdout(), self.ErrOrStderr(), STDIN_FILENO);
  });
  command->AddCommand(newListCommand(invocation.flags));
  command->AddCommand(newGetCommand());
  command->AddCommand(newSetCommand(invocation));
  command->AddCommand(newListProfilesCommand());
  return command;
}

cli::Completions completeProfileNames(std::string_view partial) {
  config::Settings settings;
  // An unreadable file has no names to offer; completion stays silent.
  if (!settings.Init("").ok()) return cli::Completions{{}, cli::kCompNoFileComp};
  return Matching(settings.ProfileNames(), partial);
}

}  // namespace qelvo::cmd
