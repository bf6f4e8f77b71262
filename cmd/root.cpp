/*
 * Builds the root command and runs the whole program. NewRootCommand binds the global flags to an
 * Invocation, adds the built-in commands, and sets a persistent pre-run (settings and recorder)
 * and a finaliser that closes the recorder. ExecuteOn then registers the catalogue's commands, the
 * find command and value completion. It executes the chosen command and turns any failure into a
 * single printed error line and an exit code. Execute builds a new tree for every call, while
 * ExecuteOnce keeps one tree and invocation in statics.
 */
#include "cmd/root.h"

#include <iostream>

#include "cmd/auth_origin.h"
#include "cmd/completion.h"
#include "cmd/configure/telemetry_init.h"
#include "cmd/configure_command.h"
#include "cmd/console.h"
#include "cmd/find.h"
#include "cmd/messages.h"
#include "cmd/prerun.h"
#include "cmd/value_completion/value_completion.h"
#include "cmd/version.h"
#include "pkg/base/exit_status.h"
#include "pkg/base/strings.h"
#include "pkg/base/terminal.h"

namespace qelvo::cmd {
namespace {

// The catalogue built into the program cannot be served as it is: told apart
// from a failed command (1) for the scripts that run the program.
constexpr int kExitCatalogueDefect = 2;

// Persistent, so these flags are accepted after any subcommand. Each writes straight into a field
// of the Invocation, which is why the invocation must outlive the root.
void RegisterGlobalFlags(cli::Command& root, GlobalFlags& flags) {
  cli::FlagSet& f = root.PersistentFlags();
  f.String("config", 'c', "", msg::kFlagConfig, &flags.config);
  f.String("output", 'o', "", msg::kFlagOutput, &flags.output);
  f.String("cli-query", 0, "", msg::kFlagCliQuery, &flags.cliQuery);
  f.String("access-key", 'a', "", msg::kFlagAccessKey, &flags.accessKey);
  f.String("secret-key", 's', "", msg::kFlagSecretKey, &flags.secretKey);
  f.Bool("log", 0, false, msg::kFlagLog, &flags.log);
  f.String("log-file", 0, "", msg::kFlagLogFile, &flags.logFile);
  f.String("log-format", 0, "", msg::kFlagLogFormat, &flags.logFormat);
  f.String("body", 'b', "", msg::kFlagBody, &flags.body);
  f.String("profile", 0, "", msg::kFlagProfile, &flags.profile);
  f.String("region", 0, "", msg::kFlagRegion, &flags.region);
}

Error UnknownCommand(std::string_view word, const cli::Command& command, std::string_view suffix) {
  return Error(Fill(msg::kUnknownCommand, {Quote(word), Quote(command.CommandPath())}) +
               std::string(suffix));
}

// A stray word in front of an unknown long flag is most likely a mistyped
// command name: report that word, with suggestions, instead of the flag.
Error RewriteUnknownFlag(cli::Command& command, Error err) {
  // Only unknown-flag errors are rewritten. "de --xyz" becomes unknown command "de" with the
  // suggestion demo. "--xyz" alone has no word and keeps the flag error. "demo Plain stray --nope"
  // reports "stray" against "qelvo-cli demo Plain".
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

// The hidden --version prints the version only when no word follows. With no words and no
// --version the help is shown with success. Otherwise the first word is reported as an unknown
// command.
Status RunRoot(cli::Command& root, const cli::Args& args, bool version) {
  if (version && args.empty()) {
    printVersion(root.OutOrStdout());
    return Status();
  }
  if (args.empty()) return root.Help();
  return UnknownCommand(args[0], root, "");
}

}  // namespace

std::unique_ptr<cli::Command> NewRootCommand(Invocation& invocation) {
  auto root = std::make_unique<cli::Command>(msg::kRootUse);
  root->SetShort(msg::kRootShort);
  root->SetLong(msg::kRootLong);
  root->SetTraverseChildren(true);
  // Errors and usage are silenced here because ExecuteOn prints each failure itself, so the user
  // sees it exactly once.
  root->SetSilenceErrors(true);
  root->SetSilenceUsage(true);
  root->SetRun([&invocation](cli::Command& self, const cli::Args& args) {
    return RunRoot(self, args, invocation.flags.version);
  });
  root->SetPersistentPreRun([&invocation](cli::Command& command, const cli::Args&) {
    return settingsPreRun(command, invocation);
  });
  root->OnFinalize([&invocation] { closeTelemetry(invocation.recorder); });
  root->AddCommand(newCompletionCommand());
  root->AddCommand(newConfigureCommand(invocation));
  UseUTF8Console();
  RegisterGlobalFlags(*root, invocation.flags);
  // Hidden: the root's help stays as it was; the manual names the flag.
  root->Flags().Bool("version", 0, false, msg::kFlagVersion, &invocation.flags.version)->SetHidden(true);
  root->SetFlagErrorFunc(RewriteUnknownFlag);
  root->SetFlagValueCompletion("profile", [](cli::Command&, const cli::Args&, std::string_view partial) {
    return completeProfileNames(partial);
  });
  root->AddCommand(newVersionCommand());
  return root;
}

namespace {

int ExecuteOn(cli::Command& root, Invocation& invocation, const Catalogue& catalogue, std::vector<std::string> args,
              std::ostream& out, std::ostream& err) {
  root.SetOut(&out);
  root.SetErr(&err);
  // An unknown parameter type stops the program before any command runs, so nothing reaches out.
  // Any other registry failure is only a warning.
  if (Status st = ActionRegistry(root, catalogue, invocation, err); !st.ok()) {
    if (st.error().code() == ErrorCode::kUnknownParamType) {
      err << st.error().message() << std::endl;
      return kExitCatalogueDefect;
    }
    err << Fill(msg::kRegistryWarning, {st.error().message()});
  }
  // Added after the catalogue's commands, since both use the command table.
  root.AddCommand(newFindCommand(*catalogue.table, invocation.flags, catalogue.find_index));
  installValueCompletion(root, *catalogue.table);
  Status st = root.Execute(std::move(args));
  if (st.ok()) return 0;
  // The message may carry a server's answer; a terminal must not obey it.
  const std::string& message = st.error().message();
  // Control characters are escaped only when err is a terminal; output to a pipe or file keeps the
  // message unchanged.
  err << Fill(msg::kErrorLine, {IsTerminal(err) ? EscapeControls(message) : message});
  err << authOriginLine(st.error());
  return ExitCodeOf(st.error());
}

}  // namespace

int Execute(const Catalogue& catalogue, std::vector<std::string> args, std::ostream& out,
            std::ostream& err) {
  Invocation invocation;
  std::unique_ptr<cli::Command> root = NewRootCommand(invocation);
  return ExecuteOn(*root, invocation, catalogue, std::move(args), out, err);
}

int ExecuteOnce(const Catalogue& catalogue, std::vector<std::string> args, std::ostream& out,
                std::ostream& err) {
  // Held by statics, so leak checkers see them as still in use, as they are.
  static Invocation* const invocation = new Invocation();
  // release hands the tree to the static pointer, so its destructor never runs.
  static cli::Command* const root = NewRootCommand(*invocation).release();
  return ExecuteOn(*root, *invocation, catalogue, std::move(args), out, err);
}

}  // namespace qelvo::cmd
