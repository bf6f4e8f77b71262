#include "cmd/root.h"

#include <iostream>

#include "cmd/auth_origin.h"
#include "cmd/completion.h"
#include "cmd/configure_command.h"
#include "cmd/console.h"
#include "cmd/find.h"
#include "cmd/messages.h"
#include "cmd/prerun.h"
#include "cmd/telemetry_init.h"
#include "cmd/value_completion.h"
#include "cmd/version.h"
#include "pkg/base/exit_status.h"
#include "pkg/base/strings.h"
#include "pkg/base/terminal.h"

namespace qelvo::cmd {
namespace {

GlobalFlags g_flags;

// The catalogue built into the program cannot be served as it is: told apart
// from a failed command (1) for the scripts that run the program.
constexpr int kExitCatalogueDefect = 2;

void RegisterGlobalFlags(cli::Command& root) {
  cli::FlagSet& f = root.PersistentFlags();
  f.String("config", 'c', "", msg::kFlagConfig, &g_flags.config);
  f.String("output", 'o', "", msg::kFlagOutput, &g_flags.output);
  f.String("cli-query", 0, "", msg::kFlagCliQuery, &g_flags.cliQuery);
  f.String("access-key", 'a', "", msg::kFlagAccessKey, &g_flags.accessKey);
  f.String("secret-key", 's', "", msg::kFlagSecretKey, &g_flags.secretKey);
  f.Bool("log", 0, false, msg::kFlagLog, &g_flags.log);
  f.String("log-file", 0, "", msg::kFlagLogFile, &g_flags.logFile);
  f.String("log-format", 0, "", msg::kFlagLogFormat, &g_flags.logFormat);
  f.String("body", 'b', "", msg::kFlagBody, &g_flags.body);
  f.String("profile", 0, "", msg::kFlagProfile, &g_flags.profile);
  f.String("region", 0, "", msg::kFlagRegion, &g_flags.region);
}

Error UnknownCommand(std::string_view word, const cli::Command& command, std::string_view suffix) {
  return Error(Fill(msg::kUnknownCommand, {Quote(word), Quote(command.CommandPath())}) +
               std::string(suffix));
}

// A stray word in front of an unknown long flag is most likely a mistyped
// command name: report that word, with suggestions, instead of the flag.
Error RewriteUnknownFlag(cli::Command& command, Error err) {
  if (err.code() != ErrorCode::kUnknownFlag) return err;
  const cli::Args& words = command.ParsedArgs();
  if (words.empty()) return err;
  std::string suffix;
  std::vector<std::string> suggestions = command.SuggestionsFor(words[0]);
  if (!suggestions.empty()) {
    suffix = msg::kDidYouMean;
    for (const auto& s : suggestions) suffix += "\t" + s;
  }
  return UnknownCommand(words[0], command, suffix);
}

Status RunRoot(cli::Command& root, const cli::Args& args) {
  if (g_flags.version && args.empty()) {
    printVersion(root.OutOrStdout());
    return Status();
  }
  if (args.empty()) return root.Help();
  return UnknownCommand(args[0], root, "");
}

}  // namespace

const GlobalFlags& Globals() { return g_flags; }

std::unique_ptr<cli::Command> NewRootCommand() {
  g_flags = GlobalFlags();
  auto root = std::make_unique<cli::Command>(msg::kRootUse);
  root->SetShort(msg::kRootShort);
  root->SetLong(msg::kRootLong);
  root->SetTraverseChildren(true);
  root->SetSilenceErrors(true);
  root->SetSilenceUsage(true);
  root->SetRun(RunRoot);
  root->SetPersistentPreRun([](cli::Command& command, const cli::Args&) {
    return settingsPreRun(command, g_flags);
  });
  root->OnFinalize(closeTelemetry);
  root->AddCommand(newCompletionCommand());
  root->AddCommand(newConfigureCommand());
  UseUTF8Console();
  RegisterGlobalFlags(*root);
  // Hidden: the root's help stays as it was; the manual names the flag.
  root->Flags().Bool("version", 0, false, msg::kFlagVersion, &g_flags.version)->SetHidden(true);
  root->SetFlagErrorFunc(RewriteUnknownFlag);
  root->SetFlagValueCompletion("profile", [](cli::Command&, const cli::Args&, std::string_view partial) {
    return completeProfileNames(partial);
  });
  root->AddCommand(newVersionCommand());
  return root;
}

namespace {

int ExecuteOn(cli::Command& root, const Catalogue& catalogue, std::vector<std::string> args, std::ostream& out,
              std::ostream& err) {
  root.SetOut(&out);
  root.SetErr(&err);
  if (Status st = ActionRegistry(root, catalogue, err); !st.ok()) {
    if (st.error().code() == ErrorCode::kUnknownParamType) {
      err << st.error().message() << std::endl;
      return kExitCatalogueDefect;
    }
    err << Fill(msg::kRegistryWarning, {st.error().message()});
  }
  root.AddCommand(newFindCommand(*catalogue.table, catalogue.find_index));
  installValueCompletion(root, *catalogue.table);
  Status st = root.Execute(std::move(args));
  if (st.ok()) return 0;
  // The message may carry a server's answer; a terminal must not obey it.
  const std::string& message = st.error().message();
  err << Fill(msg::kErrorLine, {IsTerminal(err) ? EscapeControls(message) : message});
  err << authOriginLine(st.error());
  return ExitCodeOf(st.error());
}

}  // namespace

int Execute(const Catalogue& catalogue, std::vector<std::string> args, std::ostream& out,
            std::ostream& err) {
  std::unique_ptr<cli::Command> root = NewRootCommand();
  return ExecuteOn(*root, catalogue, std::move(args), out, err);
}

int ExecuteOnce(const Catalogue& catalogue, std::vector<std::string> args, std::ostream& out,
                std::ostream& err) {
  // Held by a static, so leak checkers see it as still in use, as it is.
  static cli::Command* const root = NewRootCommand().release();
  return ExecuteOn(*root, catalogue, std::move(args), out, err);
}

}  // namespace qelvo::cmd
