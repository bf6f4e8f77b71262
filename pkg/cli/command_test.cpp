/*
 * Tests the command framework by building small command trees and running command lines against
 * them. ExecuteTest builds app with prod (holding act and other) and version, and sends output
 * into string streams. Its pre-run and run functions push lines into events_ and return
 * pre_status_ and run_status_, so each test sets an outcome and then checks the order of events
 * and the error text. FinalizeTest reuses that tree with a pre-run that files finalisers. Separate
 * fixtures and tests cover suggestions, lazy initialisers, lazy sub-commands, names and sorting.
 */
#include "pkg/cli/command.h"

#include <gtest/gtest.h>

#include <sstream>

#include "pkg/base/strings.h"
#include "pkg/cli/args.h"

namespace qelvo::cli {
namespace {

// Puts a blank before each word, so no words give "" and {"x"} gives " x"; an event then reads
// "run app prod act" with no trailing blank.
std::string Join(const Args& args) {
  std::string out;
  for (const auto& a : args) out += " " + a;
  return out;
}

// app [--config/-c] [--log]            traverse-children, silenced
//   prod                               no words; prints its help
//     act [--name] [--size/-s]         records its run
//     other
//   version
class ExecuteTest : public ::testing::Test {
 protected:
  // The root is silenced, so a failure reaches the test only through the returned Status and out_
  // and err_ stay empty. Traverse-children makes each command parse the flags written before its
  // sub-command's name.
  ExecuteTest() : root_("app") {
    root_.SetShort("The app");
    root_.SetTraverseChildren(true);
    root_.SetSilenceErrors(true);
    root_.SetSilenceUsage(true);
    root_.SetOut(&out_);
    root_.SetErr(&err_);
    root_.PersistentFlags().String("config", 'c', "", "config file", &config_);
    root_.PersistentFlags().Bool("log", 0, false, "logging", &log_);
    // Being on the root, this pre-run is the nearest one for every command until a test gives prod
    // its own. It records the chosen command's path, not the root's.
    root_.SetPersistentPreRun([this](Command& cmd, const Args& args) {
      events_.push_back("pre " + cmd.CommandPath() + Join(args));
      return pre_status_;
    });
    // With no words the root prints its help. With words it returns an "unknown command" error,
    // which is how "nosuch" fails only after the pre-run has run.
    root_.SetRun([](Command& cmd, const Args& args) -> Status {
      if (args.empty()) return cmd.Help();
      return Error("unknown command " + Quote(args[0]) + " for " + Quote(cmd.CommandPath()));
    });

    prod_ = &root_.AddCommand(std::make_unique<Command>("prod"));
    prod_->SetShort("A product");
    // NoArgs makes a stray word after prod fail during the argument check, before the pre-run.
    prod_->SetArgRule(NoArgs);
    prod_->SetRun([](Command& cmd, const Args&) { return cmd.Help(); });

    act_ = &prod_->AddCommand(std::make_unique<Command>("act"));
    act_->SetShort("An action");
    // These are act's own flags, not persistent ones, so prod cannot parse --name when it is
    // written before "act".
    act_->Flags().String("name", 0, "", "a name");
    act_->Flags().Int("size", 's', 0, "a size");
    act_->SetRun([this](Command& cmd, const Args& args) {
      events_.push_back("run " + cmd.CommandPath() + Join(args));
      return run_status_;
    });
    prod_->AddCommand(std::make_unique<Command>("other")).SetRun(Record());
    root_.AddCommand(std::make_unique<Command>("version")).SetRun(Record());
  }

  // Returns a new recorder each call; every one captures this and writes to the same events_.
  RunFn Record() {
    return [this](Command& cmd, const Args& args) {
      events_.push_back("run " + cmd.CommandPath() + Join(args));
      return Status::Ok();
    };
  }

  // Drops the chosen command; tests that need it call ExecuteC.
  Status Run(Args args) { return root_.Execute(std::move(args)); }

  Command root_;
  Command* prod_;
  Command* act_;
  std::ostringstream out_, err_;
  std::string config_;
  bool log_ = false;
  std::vector<std::string> events_;
  // Default-constructed, which the tests treat as success, as they do Status().
  Status pre_status_;
  Status run_status_;
};

// -c before prod is parsed by the root during the walk, and --config=b.yaml after the words is
// parsed by act through the inherited persistent flag. --log between prod and act is parsed by
// prod, yet act reports it changed, because both see the root's one flag record.
TEST_F(ExecuteTest, GlobalFlagMayStandBeforeTheProductOrAfterTheAction) {
  ASSERT_TRUE(Run({"-c", "a.yaml", "prod", "act", "x"}).ok());
  EXPECT_EQ(config_, "a.yaml");
  ASSERT_TRUE(Run({"prod", "act", "x", "--config=b.yaml"}).ok());
  EXPECT_EQ(config_, "b.yaml");
  ASSERT_TRUE(Run({"prod", "--log", "act"}).ok());
  EXPECT_TRUE(log_);
  EXPECT_TRUE(act_->FlagChanged("log"));
  EXPECT_EQ(events_.back(), "run app prod act");
}

// "-s 0" sets size to its default yet counts as changed, since changed means given. After "--" the
// word "--log" is positional, so log_ stays false.
TEST_F(ExecuteTest, FlagsAndWordsMixAfterTheChosenCommand) {
  ASSERT_TRUE(Run({"prod", "act", "a", "--name", "n", "b", "-s", "0", "--", "--log"}).ok());
  EXPECT_EQ(events_.back(), "run app prod act a b --log");
  EXPECT_EQ(act_->GetString("name").value(), "n");
  EXPECT_TRUE(act_->FlagChanged("size"));
  EXPECT_FALSE(log_);
}

// A boolean takes no following word, so "prod" after --log is still a command name. In "-c prod
// prod act" the first "prod" is the value of -c and the second is the sub-command.
TEST_F(ExecuteTest, ABooleanGlobalFlagDoesNotSwallowTheNextWord) {
  ASSERT_TRUE(Run({"--log", "prod", "act"}).ok());
  EXPECT_EQ(events_.back(), "run app prod act");
  ASSERT_TRUE(Run({"-c", "prod", "prod", "act"}).ok());
  EXPECT_EQ(config_, "prod");
}

// prod rejects --name while the tree is walked, before any command is chosen. So the flag-error
// function is skipped, nothing runs, and the result names the root.
TEST_F(ExecuteTest, FlagsBeforeASubCommandAreParsedByItsParent) {
  bool hook_called = false;
  root_.SetFlagErrorFunc([&](Command&, Error err) {
    hook_called = true;
    return err;
  });
  ExecuteResult r = root_.ExecuteC({"prod", "--name", "n", "act"});
  ASSERT_FALSE(r.status.ok());
  EXPECT_EQ(r.status.error().message(), "unknown flag: --name");
  EXPECT_EQ(r.command, &root_);
  EXPECT_FALSE(hook_called);
  EXPECT_TRUE(events_.empty());
}

// Execution starts at the root whichever command it is called on, so the words are read from
// "app".
TEST_F(ExecuteTest, ExecuteFromAnyCommandRunsTheRoot) {
  ExecuteResult r = act_->ExecuteC({"prod", "other"});
  ASSERT_TRUE(r.status.ok());
  EXPECT_EQ(r.command->CommandPath(), "app prod other");
}

// Once prod has a pre-run, it is nearer than the root's for act and replaces it. version, under
// the root only, still gets the root's.
TEST_F(ExecuteTest, NearestPersistentPreRunRunsBeforeTheRunFunction) {
  ASSERT_TRUE(Run({"prod", "act", "w"}).ok());
  EXPECT_EQ(events_, (std::vector<std::string>{"pre app prod act w", "run app prod act w"}));

  events_.clear();
  prod_->SetPersistentPreRun([this](Command& cmd, const Args&) {
    events_.push_back("prod pre " + cmd.CommandPath());
    return Status::Ok();
  });
  ASSERT_TRUE(Run({"prod", "act"}).ok());
  ASSERT_TRUE(Run({"version"}).ok());
  EXPECT_EQ(events_, (std::vector<std::string>{"prod pre app prod act", "run app prod act",
                                               "pre app version", "run app version"}));
}

TEST_F(ExecuteTest, PreRunFailureStopsTheCommand) {
  pre_status_ = Error("no settings");
  Status st = Run({"prod", "act"});
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error().message(), "no settings");
  EXPECT_EQ(events_, (std::vector<std::string>{"pre app prod act"}));
}

// "nosuch" is not a child of prod, so it stays a positional word and NoArgs rejects it before any
// event.
TEST_F(ExecuteTest, ArgumentRuleIsCheckedBeforeThePreRun) {
  Status st = Run({"prod", "nosuch"});
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error().message(), R"(unknown command "nosuch" for "app prod")");
  EXPECT_TRUE(events_.empty());
}

// The root has no argument rule, so the pre-run sees "nosuch" and the root's run function then
// produces the error.
TEST_F(ExecuteTest, RootRunFunctionGetsAnUnknownWordAfterThePreRun) {
  Status st = Run({"nosuch"});
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error().message(), R"(unknown command "nosuch" for "app")");
  EXPECT_EQ(events_, (std::vector<std::string>{"pre app nosuch"}));
}

// The finalisers are filed by the pre-run, the way a recorder closing its
// log file would be.
class FinalizeTest : public ExecuteTest {
 protected:
  // Replaces the recording pre-run, so events_ holds only run lines and finaliser lines. The
  // second run in the next test shows just two finalize lines, so finalisers filed in one
  // execution do not carry into the next.
  FinalizeTest() {
    root_.SetPersistentPreRun([this](Command& cmd, const Args&) {
      cmd.OnFinalize([this] { events_.push_back("finalize 1"); });
      cmd.OnFinalize([this] { events_.push_back("finalize 2"); });
      return pre_status_;
    });
  }
};

TEST_F(FinalizeTest, RunAfterTheRunFunctionWhetherItFailedOrNot) {
  ASSERT_TRUE(Run({"prod", "act"}).ok());
  EXPECT_EQ(events_, (std::vector<std::string>{"run app prod act", "finalize 1", "finalize 2"}));

  events_.clear();
  run_status_ = Error("call failed");
  EXPECT_FALSE(Run({"prod", "act"}).ok());
  EXPECT_EQ(events_, (std::vector<std::string>{"run app prod act", "finalize 1", "finalize 2"}));
}

// The argument check is part of the run step, so "filed early" runs even though the pre-run never
// got to file its two. When the pre-run fails after filing, those two still run.
TEST_F(FinalizeTest, RunAfterAFailingPreRunOrArgumentRule) {
  root_.OnFinalize([this] { events_.push_back("filed early"); });
  EXPECT_FALSE(Run({"prod", "extra"}).ok());
  EXPECT_EQ(events_, (std::vector<std::string>{"filed early"}));

  events_.clear();
  pre_status_ = Error("no settings");
  EXPECT_FALSE(Run({"prod", "act"}).ok());
  EXPECT_EQ(events_, (std::vector<std::string>{"finalize 1", "finalize 2"}));
}

// An unknown flag and a help request both end before the run step, so nothing runs and "filed
// early" stays filed. The version run then runs it first, in filing order.
TEST_F(FinalizeTest, NotRunWhenTheCommandNeverStarted) {
  root_.OnFinalize([this] { events_.push_back("filed early"); });
  EXPECT_FALSE(Run({"prod", "act", "--nope"}).ok());
  EXPECT_TRUE(Run({"prod", "act", "--help"}).ok());
  EXPECT_TRUE(events_.empty());
  ASSERT_TRUE(Run({"version"}).ok());
  EXPECT_EQ(events_, (std::vector<std::string>{"run app version", "filed early", "finalize 1",
                                               "finalize 2"}));
}

// This error function runs on the chosen command's own parse, unlike the walk failure above. For
// {"prod","o","--bogus"}, prod is chosen with ParsedArgs ["o"]. The unset distance leaves only
// prefix matching, and "o" matches "other".
TEST_F(ExecuteTest, FlagErrorFunctionSeesTheChosenCommandAndItsWords) {
  // The rewriter of a mistyped word in front of an unknown flag.
  root_.SetFlagErrorFunc([](Command& cmd, Error err) -> Error {
    // Only this code is rewritten. The cases show that an unknown shorthand and a missing flag
    // value keep their own text even after a positional word, so they carry other codes.
    if (err.code() != ErrorCode::kUnknownFlag) return err;
    // With no word before the bad flag, as in "prod act --bogus", the original error is returned.
    if (cmd.ParsedArgs().empty()) return err;
    std::string suffix;
    auto names = cmd.SuggestionsFor(cmd.ParsedArgs()[0]);
    if (!names.empty()) suffix = "\nDid you mean this?\n";
    for (const auto& n : names) suffix += "\t" + n;
    return Error("unknown command " + Quote(cmd.ParsedArgs()[0]) + " for " +
                 Quote(cmd.CommandPath()) + suffix);
  });
  struct Case {
    Args args;
    const char* message;
  } cases[] = {
      {{"prod", "o", "--bogus"}, "unknown command \"o\" for \"app prod\"\nDid you mean this?\n\tother"},
      {{"PR", "--bogus"}, "unknown command \"PR\" for \"app\"\nDid you mean this?\n\tprod"},
      {{"zzz", "--bogus"}, R"(unknown command "zzz" for "app")"},
      {{"prod", "act", "--bogus"}, "unknown flag: --bogus"},
      {{"prod", "act", "w", "--bogus"}, R"(unknown command "w" for "app prod act")"},
      {{"prod", "act", "w", "-q"}, "unknown shorthand flag: 'q' in -q"},
      {{"prod", "act", "w", "--name"}, "flag needs an argument: --name"},
  };
  for (const auto& c : cases) {
    Status st = Run(c.args);
    ASSERT_FALSE(st.ok()) << c.args[0];
    EXPECT_EQ(st.error().message(), c.message);
  }
  EXPECT_TRUE(events_.empty());
}

// The nearest function replaces the error entirely. act takes prod's, and version, under the root,
// takes the root's.
TEST_F(ExecuteTest, NearestFlagErrorFunctionWins) {
  root_.SetFlagErrorFunc([](Command&, Error) { return Error("root hook"); });
  prod_->SetFlagErrorFunc([](Command&, Error) { return Error("prod hook"); });
  EXPECT_EQ(Run({"prod", "act", "--x"}).error().message(), "prod hook");
  EXPECT_EQ(Run({"version", "--x"}).error().message(), "root hook");
}

// Wherever -h or --help stands, even before prod at the root or between prod and act, the chosen
// command is act. Its help, Short first since there is no Long, goes to out_ and nothing runs.
TEST_F(ExecuteTest, HelpFlagPrintsHelpInsteadOfRunning) {
  for (Args args : {Args{"prod", "act", "-h"}, Args{"prod", "act", "x", "--help"},
                    Args{"prod", "-h", "act"}, Args{"--help", "prod", "act", "x"}}) {
    out_.str("");
    ExecuteResult r = root_.ExecuteC(args);
    EXPECT_TRUE(r.status.ok()) << Join(args);
    EXPECT_EQ(r.command, act_) << Join(args);
    EXPECT_EQ(out_.str().rfind("An action\n\nUsage:\n  app prod act [flags]\n", 0), 0u)
        << out_.str();
  }
  EXPECT_TRUE(events_.empty());
  // An explicit false value is a given flag that asks for no help, so act runs.
  EXPECT_TRUE(Run({"prod", "act", "--help=false"}).ok());
  EXPECT_EQ(events_.back(), "run app prod act");
}

// A command without a run function prints its help and succeeds. Its usage shows only the
// "[command]" line, while runnable prod below also shows "[flags]".
TEST_F(ExecuteTest, CommandWithoutRunFunctionShowsItsHelp) {
  Command& group = root_.AddCommand(std::make_unique<Command>("group"));
  group.SetShort("Only a group");
  group.AddCommand(std::make_unique<Command>("leaf")).SetRun(Record());
  ASSERT_TRUE(Run({"group"}).ok());
  EXPECT_EQ(out_.str().rfind("Only a group\n\nUsage:\n  app group [command]\n", 0), 0u)
      << out_.str();
  EXPECT_TRUE(events_.empty());
}

// ExecuteC adds the help command because the root has sub-commands. An unknown topic still
// succeeds, printing the words in backquotes and the root's usage, and the command stays in the
// tree afterwards.
TEST_F(ExecuteTest, HelpCommandShowsTheNamedCommand) {
  ASSERT_TRUE(Run({"help", "prod", "act"}).ok());
  EXPECT_EQ(out_.str().rfind("An action\n\nUsage:\n  app prod act [flags]\n", 0), 0u)
      << out_.str();

  out_.str("");
  ASSERT_TRUE(Run({"help", "nope", "x"}).ok());
  EXPECT_EQ(out_.str().rfind("Unknown help topic [`nope` `x`]\nUsage:\n  app [flags]\n", 0), 0u)
      << out_.str();
  EXPECT_NE(root_.FindChild("help"), nullptr);
}

// Unsilenced, the error line goes to err_ and the usage text to out_. A bad value for the root's
// --log during the walk instead puts a "Run 'app --help' for usage." line on err_.
TEST_F(ExecuteTest, UnsilencedErrorsPrintTheErrorAndTheUsage) {
  root_.SetSilenceErrors(false);
  root_.SetSilenceUsage(false);
  EXPECT_FALSE(Run({"prod", "extra"}).ok());
  EXPECT_EQ(err_.str(), "Error: unknown command \"extra\" for \"app prod\"\n");
  EXPECT_EQ(out_.str().rfind("Usage:\n  app prod [flags]\n  app prod [command]\n", 0), 0u)
      << out_.str();
  EXPECT_EQ(out_.str().substr(out_.str().size() - 3), ".\n\n");

  err_.str("");
  EXPECT_FALSE(Run({"--log=maybe", "prod", "act"}).ok());
  EXPECT_EQ(err_.str(),
            "Error: invalid argument \"maybe\" for \"--log\" flag: strconv.ParseBool: parsing "
            "\"maybe\": invalid syntax\nRun 'app --help' for usage.\n");
}

// Silencing on the chosen command is enough even when the root is not silenced.
TEST_F(ExecuteTest, SilencingOnTheChosenCommandAlsoWorks) {
  root_.SetSilenceErrors(false);
  root_.SetSilenceUsage(false);
  act_->SetSilenceErrors(true);
  act_->SetSilenceUsage(true);
  run_status_ = Error("call failed");
  EXPECT_FALSE(Run({"prod", "act"}).ok());
  EXPECT_EQ(err_.str(), "");
  EXPECT_EQ(out_.str(), "");
}

TEST_F(ExecuteTest, HelpFunctionIsInheritedUnlessReplaced) {
  // Read before any help function is set, so this copy is DefaultHelp. act's own function calls
  // it, and prod, having none, uses the root's.
  HelpFn framework = act_->HelpFunc();
  std::vector<std::string> seen;
  root_.SetHelpFunc([&](Command& cmd, const Args&) { seen.push_back("root " + cmd.CommandPath()); });
  act_->SetHelpFunc([&, framework](Command& cmd, const Args& args) {
    framework(cmd, args);
    seen.push_back("act " + cmd.CommandPath());
  });
  ASSERT_TRUE(Run({"prod", "-h"}).ok());
  ASSERT_TRUE(Run({"prod", "act", "-h"}).ok());
  EXPECT_EQ(seen, (std::vector<std::string>{"root app prod", "act app prod act"}));
  EXPECT_EQ(out_.str().rfind("An action\n\nUsage:", 0), 0u);
}

// Output without an error stream set falls back to out_. prod's own stream reaches act below it
// but not the root above.
TEST_F(ExecuteTest, OutputStreamsAreInheritedFromTheRoot) {
  EXPECT_EQ(&act_->OutOrStdout(), &out_);
  EXPECT_EQ(&act_->OutOrStderr(), &out_);
  EXPECT_EQ(&act_->ErrOrStderr(), &err_);
  std::ostringstream own;
  prod_->SetOut(&own);
  EXPECT_EQ(&act_->OutOrStdout(), &own);
  EXPECT_EQ(&root_.OutOrStdout(), &out_);
}

// Without traverse-children, the names prod and act are picked out from among the words, and act
// parses every flag, including --name written before it. Only "w" reaches the run function.
TEST(FindTest, WithoutTraverseFlagsMayStandAnywhere) {
  Command root("app");
  std::string config, name;
  root.PersistentFlags().String("config", 'c', "", "", &config);
  root.SetSilenceErrors(true);
  root.SetSilenceUsage(true);
  Command& prod = root.AddCommand(std::make_unique<Command>("prod"));
  prod.SetRun([](Command&, const Args&) { return Status::Ok(); });
  Command& act = prod.AddCommand(std::make_unique<Command>("act"));
  act.Flags().String("name", 0, "", "", &name);
  Args seen;
  act.SetRun([&](Command&, const Args& args) {
    seen = args;
    return Status::Ok();
  });

  ASSERT_TRUE(root.Execute({"--config", "x", "prod", "--name", "n", "act", "w"}).ok());
  EXPECT_EQ(config, "x");
  EXPECT_EQ(name, "n");
  EXPECT_EQ(seen, Args{"w"});

  // The block counts an unset distance as 2, and "prdo" is two substitutions from "prod".
  Status st = root.Execute({"prdo", "--config", "y"});
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error().message(),
            "unknown command \"prdo\" for \"app\"\n\nDid you mean this?\n\tprod\n");
}

// The hidden command, prototype (neither runnable nor a parent) and the help command are not
// available, so none is ever suggested.
class SuggestTest : public ::testing::Test {
 protected:
  SuggestTest() : root_("app") {
    for (const char* name : {"prod", "Product", "prune", "zeta"}) {
      root_.AddCommand(std::make_unique<Command>(name)).SetRun(Ok);
    }
    Command& hidden = root_.AddCommand(std::make_unique<Command>("prodhidden"));
    hidden.SetHidden(true);
    hidden.SetRun(Ok);
    root_.AddCommand(std::make_unique<Command>("prototype"));  // not runnable, no children
    root_.InitDefaultHelpCmd();
  }
  static Status Ok(Command&, const Args&) { return Status::Ok(); }

  Command root_;
};

TEST_F(SuggestTest, PrefixIgnoringCaseDecidesWhenNoDistanceIsSet) {
  // Four names start with "pro", but only Product and prod are available. Results follow name
  // order, where uppercase "Product" sorts before "prod".
  EXPECT_EQ(root_.SuggestionsFor("pro"), (std::vector<std::string>{"Product", "prod"}));
  EXPECT_EQ(root_.SuggestionsFor("PRO"), (std::vector<std::string>{"Product", "prod"}));
  EXPECT_EQ(root_.SuggestionsFor("prud"), std::vector<std::string>{});
  EXPECT_EQ(root_.SuggestionsFor("ZETA"), std::vector<std::string>{"zeta"});
  EXPECT_EQ(root_.SuggestionsFor("hel"), std::vector<std::string>{});
}

TEST_F(SuggestTest, LevenshteinWithinTheSetDistance) {
  root_.SetSuggestionsMinimumDistance(1);
  // With distance 1, "prud" is one substitution from "prod" but two edits from "prune". "prunes"
  // is one deletion from "prune".
  EXPECT_EQ(root_.SuggestionsFor("prud"), std::vector<std::string>{"prod"});
  EXPECT_EQ(root_.SuggestionsFor("PRUNES"), std::vector<std::string>{"prune"});
  root_.SetSuggestionsMinimumDistance(2);
  // At 2, "prne" is two substitutions from "prod" and one insertion from "prune".
  EXPECT_EQ(root_.SuggestionsFor("prne"), (std::vector<std::string>{"prod", "prune"}));
}

TEST_F(SuggestTest, FrameworkBlockCountsAnUnsetDistanceAsTwo) {
  // "zetaaaa" is three deletions from "zeta" and not a prefix of it; "zta" is one insertion away.
  EXPECT_EQ(root_.FindSuggestions("zetaaaa"), "");
  EXPECT_EQ(root_.FindSuggestions("zta"), "\n\nDid you mean this?\n\tzeta\n");
  root_.SetDisableSuggestions(true);
  EXPECT_EQ(root_.FindSuggestions("zta"), "");
}

// Running another command and printing the root's help, which reads only Short, leave the
// initialiser pending. The first use of lazy runs it before parsing, so --size is known, and the
// later -h reuses it, showing the Long it set.
TEST(LazyInitTest, RunsOnceWhenTheCommandIsFirstUsed) {
  Command root("app");
  std::ostringstream out;
  root.SetOut(&out);
  root.SetTraverseChildren(true);
  int runs = 0;
  int64_t size = 0;
  Command& lazy = root.AddCommand(std::make_unique<Command>("lazy"));
  lazy.SetShort("Lazily built");
  lazy.SetRun([](Command&, const Args&) { return Status::Ok(); });
  lazy.SetLazyInit([&](Command& cmd) {
    ++runs;
    cmd.SetLong("Built on first use.");
    cmd.Flags().Int("size", 0, 0, "a size", &size);
  });
  root.AddCommand(std::make_unique<Command>("eager"))
      .SetRun([](Command&, const Args&) { return Status::Ok(); });
  lazy.Flags();  // reaching the definition set is not a use

  ASSERT_TRUE(root.Execute({"eager"}).ok());
  ASSERT_TRUE(root.Help().ok());
  EXPECT_NE(out.str().find("Lazily built"), std::string::npos);
  EXPECT_EQ(runs, 0);

  ASSERT_TRUE(root.Execute({"lazy", "--size", "3"}).ok());
  EXPECT_EQ(size, 3);
  ASSERT_TRUE(root.Execute({"lazy", "-h"}).ok());
  EXPECT_NE(out.str().find("Built on first use.\n\nUsage:"), std::string::npos);
  EXPECT_EQ(runs, 1);
}

// Rendering usage runs the initialiser. Looking up a flag from below runs second's initialiser,
// because second's persistent flags come up the tree, making the count 2.
TEST(LazyInitTest, HelpAndFlagLookupTriggerIt) {
  Command root("app");
  int runs = 0;
  Command& lazy = root.AddCommand(std::make_unique<Command>("lazy"));
  lazy.SetLazyInit([&](Command& cmd) {
    ++runs;
    cmd.Flags().Bool("on", 0, false, "");
  });
  EXPECT_NE(lazy.UsageString().find("--on"), std::string::npos);
  EXPECT_EQ(runs, 1);

  Command& second = root.AddCommand(std::make_unique<Command>("second"));
  second.SetLazyInit([&](Command& cmd) {
    ++runs;
    cmd.PersistentFlags().Bool("deep", 0, false, "");
  });
  Command& below = second.AddCommand(std::make_unique<Command>("below"));
  EXPECT_NE(below.LookupFlag("deep"), nullptr);
  EXPECT_EQ(runs, 2);
}

// Name is the first word of Use, and the path joins names, never the rest of Use. alpha, added
// second, sorts first, and FindChild matches whole names and aliases only, not prefixes.
TEST(CommandTest, NamePathAndSortedCommands) {
  Command root("app [flags]");
  Command& b = root.AddCommand(std::make_unique<Command>("beta <x>"));
  root.AddCommand(std::make_unique<Command>("alpha"));
  Command& c = b.AddCommand(std::make_unique<Command>("gamma"));
  c.SetAliases({"g"});
  EXPECT_EQ(root.Name(), "app");
  EXPECT_EQ(c.CommandPath(), "app beta gamma");
  EXPECT_EQ(&c.Root(), &root);
  EXPECT_EQ(root.Commands()[0]->Name(), "alpha");
  EXPECT_EQ(root.Commands()[1]->Name(), "beta");
  EXPECT_EQ(b.FindChild("g"), &c);
  EXPECT_EQ(b.FindChild("gam"), nullptr);
}

// A branch whose sub-commands are added only when something looks at them.
class LazySubCommandsTest : public ::testing::Test {
 protected:
  // built_ counts how often branch's lazy function runs; it should stay at most 1.
  LazySubCommandsTest() : root_("prog") {
    root_.SetTraverseChildren(true);
    root_.SetSilenceErrors(true);
    root_.SetSilenceUsage(true);
    root_.SetOut(&out_);
    root_.SetErr(&out_);
    root_.AddCommand(std::make_unique<Command>("other")).SetRun(Noop);
    Command& branch = root_.AddCommand(std::make_unique<Command>("branch"));
    branch.SetShort("a branch");
    branch.SetRun([](Command& c, const Args&) { return c.Help(); });
    branch.SetLazySubCommands([this](Command& c) {
      ++built_;
      c.AddCommand(std::make_unique<Command>("leaf")).SetRun([this](Command&, const Args&) {
        ran_ = true;
        return Status();
      });
    });
  }
  static Status Noop(Command&, const Args&) { return Status(); }

  Command root_;
  std::ostringstream out_;
  int built_ = 0;
  bool ran_ = false;
};

// Running "other" never looks at branch's children, while walking "branch leaf" builds them once.
TEST_F(LazySubCommandsTest, AreBuiltOnlyWhenTheBranchIsWalked) {
  ASSERT_TRUE(root_.Execute({"other"}).ok());
  EXPECT_EQ(built_, 0);
  ASSERT_TRUE(root_.Execute({"branch", "leaf"}).ok());
  EXPECT_TRUE(ran_);
  EXPECT_EQ(built_, 1);
}

// Printing branch's help lists "leaf" and builds the children. Completing "le" afterwards finds
// "leaf" without building again, so built_ stays 1.
TEST_F(LazySubCommandsTest, AreListedSuggestedAndCompleted) {
  ASSERT_TRUE(root_.Execute({"branch"}).ok());
  EXPECT_NE(out_.str().find("leaf"), std::string::npos) << out_.str();

  Completions got = Complete(root_, {"branch", "le"});
  ASSERT_EQ(got.items.size(), 1u);
  EXPECT_EQ(got.items[0].value, "leaf");
  EXPECT_EQ(built_, 1);
}

}  // namespace
}  // namespace qelvo::cli
