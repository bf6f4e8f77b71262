// The command-line framework: a tree of commands built at run time, their
// flags, parsing, help pages and shell completion.
//
// Overview
//   auto root = std::make_unique<Command>("prog");        // Use: name first
//   root->SetShort("..."); root->SetLong("...");
//   root->PersistentFlags().String("config", 'c', "", "config file", &var);
//   root->SetTraverseChildren(true);
//   root->SetPersistentPreRun([](Command& cmd, const Args& args) { ...; return Status(); });
//   Command& sub = root->AddCommand(std::make_unique<Command>("sub [name]"));
//   sub.SetRun([](Command& cmd, const Args& args) -> Status { ... });
//   sub.SetArgRule(ExactArgs(1));                           // args.h
//   sub.SetLazyInit([](Command& cmd) { cmd.Flags().Int64("n", 0, 0, "count"); });
//   Status st = root->Execute({argv + 1, argv + argc});
//
// Execution (ExecuteC) on the root with the words after the program name:
//   1. "__complete ..." answers a completion request (complete.h) and ends.
//   2. A "help" command is added to the root if it has sub-commands and no
//      command of that name.
//   3. The command is found: with traverse-children, walking down the tree,
//      each command parses the flags written before its sub-command's name;
//      otherwise sub-command names are picked out from among the flags and
//      the chosen command parses every flag.
//   4. The chosen command parses its flags (a failure goes through the
//      nearest flag-error function); "-h"/"--help", or a command without a
//      run function, prints its help and succeeds.
//   5. Its argument rule checks the positional words, the nearest persistent
//      pre-run runs, then the run function. The root's finalisers run after
//      step 5 began, whatever its outcome.
//   6. Unless silenced (on the chosen command or on the root), an error is
//      printed as "Error: <message>" on the error stream and the usage text
//      on the output stream.
//
// Flags of a command are: its own (Flags()), its persistent ones
// (PersistentFlags(), also given to every command below), and the
// persistent flags of its ancestors, the nearest first; the first flag found
// by a name (or shorthand) hides any later one. A "help" flag (shorthand "h"
// when free) is added to a command when it is first used.
//
// Start-up cost: a command holds its texts and callbacks and nothing else
// until used; flags are plain records. SetLazyInit defers work (typically
// defining flags, or the long help text) until the command is used: the
// function runs once, before its flags are looked up or parsed, before its
// help or usage is rendered, before its flags are completed and before the
// bash script lists it. Use and Short must be set eagerly: the parent's help
// and the completion of sub-command names read them without running it.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pkg/base/error.h"
#include "pkg/cli/complete.h"
#include "pkg/cli/flag.h"

namespace qelvo::cli {

class Command;

using Args = std::vector<std::string>;

using RunFn = std::function<Status(Command& cmd, const Args& args)>;
using HelpFn = std::function<void(Command& cmd, const Args& args)>;
using FlagErrorFn = std::function<Error(Command& cmd, Error err)>;
using ArgRule = std::function<Status(Command& cmd, const Args& args)>;
using LazyInitFn = std::function<void(Command& cmd)>;
using FinalizeFn = std::function<void()>;
// Makes the one lazy sub-command called name, or returns nullptr.
using SubCommandFinder = std::function<std::unique_ptr<Command>(std::string_view name)>;
// Makes the lazy sub-commands whose names start with prefix.
using SubCommandPrefixMaker = std::function<std::vector<std::unique_ptr<Command>>(std::string_view prefix)>;
// Candidates for the positional word being completed (args: the positional
// words before it).
using CompletionFn =
    std::function<Completions(Command& cmd, const Args& args, std::string_view to_complete)>;

// The flags given before the word being completed, with their values (the
// text after "=" or the next word); flags that stand alone have none.
using GivenFlags = std::vector<std::pair<std::string, std::string>>;
// Candidates for the value of flag on cmd, partial being what is typed of it.
using FlagValueCompleterFn = std::function<Completions(Command& cmd, const Flag& flag,
                                                        std::string_view partial, const GivenFlags& given)>;

struct ExecuteResult {
  Command* command;  // the chosen command, or the deepest one reached
  Status status;
};

class Command {
 public:
  explicit Command(std::string use);
  ~Command();
  Command(const Command&) = delete;
  Command& operator=(const Command&) = delete;

  // --- Texts ---
  const std::string& Use() const { return use_; }
  std::string_view Name() const;  // first word of Use
  const std::string& Short() const { return short_; }
  void SetShort(std::string text) { short_ = std::move(text); }
  const std::string& Long() const { return long_; }
  void SetLong(std::string text) { long_ = std::move(text); }
  const std::vector<std::string>& Aliases() const { return aliases_; }
  void SetAliases(std::vector<std::string> aliases) { aliases_ = std::move(aliases); }
  bool Hidden() const { return hidden_; }
  void SetHidden(bool hidden) { hidden_ = hidden; }
  // The usage line is Use alone, without the " [flags]" marker.
  void SetDisableFlagsInUseLine(bool disable) { disable_flags_in_use_line_ = disable; }
  // Accepted positional words for OnlyValidArgs and completion; a word may
  // carry a description after a tab ("bash\tBash script").
  const std::vector<std::string>& ValidArgs() const { return valid_args_; }
  void SetValidArgs(std::vector<std::string> args) { valid_args_ = std::move(args); }

  // --- Tree ---
  Command& AddCommand(std::unique_ptr<Command> child);
  Command* Parent() const { return parent_; }
  Command& Root();
  bool HasParent() const { return parent_ != nullptr; }
  bool HasSubCommands() const { return lazy_children_ || !children_.empty(); }
  // Sub-commands sorted by name.
  const std::vector<std::unique_ptr<Command>>& Commands();
  // The sub-command with this name or alias (hidden ones included).
  Command* FindChild(std::string_view name) const;
  std::string CommandPath() const;  // names from the root, blank-separated
  std::string UseLine();
  bool Runnable() const { return static_cast<bool>(run_); }
  // Not hidden, not the help command, and runnable or with such children.
  bool IsAvailableCommand() const;
  bool HasAvailableSubCommands() const;
  // The "help" command the framework adds to a root with sub-commands.
  bool IsHelpCommand() const { return parent_ != nullptr && parent_->help_command_ == this; }
  // Adds that command now (execution, completion and the scripts do it).
  void InitDefaultHelpCmd();

  // --- Behaviour ---
  void SetRun(RunFn fn) { run_ = std::move(fn); }
  void SetArgRule(ArgRule rule) { arg_rule_ = std::move(rule); }  // none: any words
  Status ValidateArgs(const Args& args);
  // Runs before the run function of this command and of every command
  // below that has no nearer one.
  void SetPersistentPreRun(RunFn fn) { persistent_pre_run_ = std::move(fn); }
  void SetHelpFunc(HelpFn fn) { help_ = std::move(fn); }
  // This command's help function, else the nearest ancestor's, else
  // DefaultHelp.
  HelpFn HelpFunc() const;
  void SetFlagErrorFunc(FlagErrorFn fn) { flag_error_ = std::move(fn); }
  // The nearest flag-error function, else one returning the error as is.
  FlagErrorFn FlagErrorFunc() const;
  void SetTraverseChildren(bool on) { traverse_children_ = on; }
  void SetSilenceErrors(bool on) { silence_errors_ = on; }
  void SetSilenceUsage(bool on) { silence_usage_ = on; }
  void SetSuggestionsMinimumDistance(int d) { suggestions_min_distance_ = d; }
  void SetDisableSuggestions(bool on) { disable_suggestions_ = on; }
  void SetLazyInit(LazyInitFn fn) { lazy_init_ = std::move(fn); }
  // Defers adding the sub-commands: fn runs once, before the sub-commands
  // are first looked at (found by name, listed, suggested, completed). A
  // tree of thousands of commands then costs only the branch a command line
  // walks.
  void SetLazySubCommands(LazyInitFn fn) { lazy_children_ = std::move(fn); }
  // Lets FindChild make just the sub-command it is asked for while the lazy
  // sub-commands are still pending, so a root with thousands of them costs
  // one per name the command line walks. The finder must make exactly what
  // the lazy function would add under that name; when the lazy function
  // runs later, the sub-commands the finder made are kept and its own
  // copies of them are dropped.
  void SetSubCommandFinder(SubCommandFinder fn) { finder_ = std::move(fn); }
  // Lets completion make only the lazy sub-commands whose names start with
  // the word being completed. fn must make exactly what the lazy function
  // would add under those names; they are kept as the finder's are.
  void SetSubCommandPrefixMaker(SubCommandPrefixMaker fn) { prefix_maker_ = std::move(fn); }
  // The sub-commands whose names start with prefix, in name order.
  std::vector<Command*> CommandsStartingWith(std::string_view prefix);
  void SetCompletionFunc(CompletionFn fn) { completion_ = std::move(fn); }
  const CompletionFn& CompletionFunc() const { return completion_; }
  // Candidates for the value of the flag called name, on this command and
  // every command below (its args: the positional words so far).
  void SetFlagValueCompletion(std::string name, CompletionFn fn);
  // The nearest such function for name, from this command up; null if none.
  const CompletionFn* FlagValueCompletion(std::string_view name) const;
  // Completes the values of every flag without a function of its own,
  // for this command and those below it (the nearest one up the tree
  // answers). Without either, a value completes nothing and the shell
  // offers file names.
  void SetFlagValueCompleter(FlagValueCompleterFn fn) { flag_value_completer_ = std::move(fn); }
  const FlagValueCompleterFn* FlagValueCompleter() const;
  // Files a finaliser on the root: after the chosen command's run step
  // (argument check, pre-run, run function) has begun, the root's
  // finalisers run once, in filing order, whether the command failed or not.
  void OnFinalize(FinalizeFn fn);

  // --- Flags ---
  // Definition sets; reaching them does not run the lazy initialiser.
  FlagSet& Flags();
  FlagSet& PersistentFlags();
  // Own flags, own persistent flags, then the ancestors' persistent flags.
  Flag* LookupFlag(std::string_view name);
  Flag* LookupShorthand(char shorthand);
  bool FlagChanged(std::string_view name);
  // Typed reads; errors "flag accessed but not defined: <name>" and
  // "trying to get <type> value of flag of type <type>".
  Result<std::string> GetString(std::string_view name);
  Result<int64_t> GetInt(std::string_view name);
  Result<int64_t> GetInt64(std::string_view name);
  Result<double> GetFloat64(std::string_view name);
  Result<bool> GetBool(std::string_view name);
  // The command's flags for help and completion, each list sorted by name:
  // own and own persistent, and inherited (not shadowed by an own name).
  std::vector<Flag*> LocalFlags();
  std::vector<Flag*> InheritedFlags();
  // Parses flags against this command (own and inherited) and keeps the
  // positional words. After a failure the words met before it are kept:
  // a flag-error function can look at them.
  Status ParseFlags(const Args& args);
  const Args& ParsedArgs() const { return parsed_args_; }
  // Adds the "help" flag unless the command already sees one.
  void InitDefaultHelpFlag();
  void EnsureInitialized();  // runs the lazy initialiser if still pending

  // --- Output ---
  // Streams are inherited from the parent; the root's default to
  // std::cout and std::cerr.
  void SetOut(std::ostream* out) { out_ = out; }
  void SetErr(std::ostream* err) { err_ = err; }
  std::ostream& OutOrStdout() const;
  std::ostream& OutOrStderr() const;
  std::ostream& ErrOrStderr() const;

  // --- Help ---
  Status Help();  // runs HelpFunc() with no arguments
  std::string UsageString();
  Status Usage();  // the usage text on OutOrStderr()

  // --- Suggestions ---
  // Available sub-commands whose name starts with typed, or is within the
  // minimum distance of it (Levenshtein), both ignoring case. The distance
  // is used as set: 0 unless set, so prefix (and equality) alone decide.
  std::vector<std::string> SuggestionsFor(std::string_view typed);
  // "\n\nDid you mean this?\n\t<name>\n..." for the framework's own
  // messages, where an unset distance counts as 2; empty without any.
  std::string FindSuggestions(std::string_view typed);

  // --- Execution ---
  Status Execute(Args args);
  ExecuteResult ExecuteC(Args args);
  // The command reached by the sub-command names among args, and the words
  // left once those names are taken out. No parsing happens.
  Command* Find(const Args& args, Args* rest);

 private:
  Status Traverse(const Args& args, Command** found, Args* rest);
  Status CheckUnknownWord(const Args& rest);
  Status ExecuteFound(const Args& args, bool* wants_help);
  bool HelpRequested();
  bool ExpectsValue(const std::string& arg);
  size_t FirstWord(const Args& args);
  void RunFinalizers();
  void EnsureSubCommands() const;
  Command* FindAdded(std::string_view name) const;

  std::string use_;
  std::string short_;
  std::string long_;
  std::vector<std::string> aliases_;
  std::vector<std::string> valid_args_;

  Command* parent_ = nullptr;
  Command* help_command_ = nullptr;
  Flag* help_flag_ = nullptr;  // the "help" flag the framework added
  std::vector<std::unique_ptr<Command>> children_;

  RunFn run_;
  RunFn persistent_pre_run_;
  ArgRule arg_rule_;
  HelpFn help_;
  FlagErrorFn flag_error_;
  LazyInitFn lazy_init_;
  mutable LazyInitFn lazy_children_;
  SubCommandFinder finder_;
  SubCommandPrefixMaker prefix_maker_;
  mutable std::vector<std::string> found_;  // names the finder made
  CompletionFn completion_;
  std::vector<std::pair<std::string, CompletionFn>> flag_value_completions_;
  FlagValueCompleterFn flag_value_completer_;
  std::vector<FinalizeFn> finalizers_;

  std::unique_ptr<FlagSet> flags_;
  std::unique_ptr<FlagSet> persistent_flags_;
  Args parsed_args_;

  std::ostream* out_ = nullptr;
  std::ostream* err_ = nullptr;

  int suggestions_min_distance_ = 0;
  bool children_sorted_ = true;
  bool hidden_ = false;
  bool disable_flags_in_use_line_ = false;
  bool traverse_children_ = false;
  bool silence_errors_ = false;
  bool silence_usage_ = false;
  bool disable_suggestions_ = false;
};

// The framework's help page: Long (else Short), then the usage text, on
// OutOrStdout().
void DefaultHelp(Command& cmd, const Args& args);

}  // namespace qelvo::cli
