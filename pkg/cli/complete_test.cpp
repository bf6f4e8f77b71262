/*
 * Tests completion end to end. Each request is run through the root's Execute with the request
 * command put first, and the printed answer is compared with the exact text. The fixture builds
 * one small tree with persistent, hidden, shorthand and lazily added flags, and with aliased,
 * hidden and valid-argument commands plus one command that has its own completion function. It
 * also counts persistent pre-runs, to show that a request never triggers them. The cases cover the
 * candidates each position yields, hidden commands, how flag-value completers are chosen up the
 * tree, and the format of the answer.
 */
#include "pkg/cli/complete.h"

#include <gtest/gtest.h>

#include <sstream>

#include "pkg/cli/args.h"
#include "pkg/cli/command.h"

namespace qelvo::cli {
namespace {

Status Ok(Command&, const Args&) { return Status::Ok(); }

// app [--config/-c] [--log] [--secret (hidden)]
//   prod            "A product\nsecond line"
//     act [--name] [--size/-s] [--on]
//     lazy          its flag --late comes from its lazy initialiser
//   completion      valid arguments bash, zsh
//   hidden          not offered
//   pick            computes its candidates
class CompleteTest : public ::testing::Test {
 protected:
  CompleteTest() : root_("app") {
    root_.SetTraverseChildren(true);
    // Captures the output, so that Ask can read the answer the request command prints.
    root_.SetOut(&out_);
    // Counts pre-runs; the first test requires the count to stay at zero across all of its
    // requests.
    root_.SetPersistentPreRun([this](Command&, const Args&) {
      pre_runs_++;
      return Status::Ok();
    });
    // The second usage line must not reach the answer, so --config is described only as "config
    // file".
    root_.PersistentFlags().String("config", 'c', "", "config file\nmore text");
    root_.PersistentFlags().Bool("log", 0, false, "logging");
    root_.PersistentFlags().String("secret", 0, "", "hidden")->SetHidden(true);

    Command& prod = root_.AddCommand(std::make_unique<Command>("prod"));
    prod.SetShort("A product\nsecond line");
    prod.SetArgRule(NoArgs);
    prod.SetRun(Ok);
    Command& act = prod.AddCommand(std::make_unique<Command>("act"));
    act.SetShort("An action");
    act.SetAliases({"a"});
    act.SetRun(Ok);
    act.Flags().String("name", 0, "", "a name");
    act.Flags().Int("size", 's', 0, "a size");
    act.Flags().Bool("on", 0, false, "switch");
    Command& lazy = prod.AddCommand(std::make_unique<Command>("lazy"));
    lazy.SetShort("Lazy one");
    lazy.SetRun(Ok);
    // The "--la" case expects --late, so reaching lazy must run this initialiser.
    lazy.SetLazyInit([](Command& cmd) { cmd.Flags().String("late", 0, "", "added late"); });

    Command& completion = root_.AddCommand(std::make_unique<Command>("completion"));
    completion.SetShort("Scripts");
    // bash carries a description after the tab, zsh has none.
    completion.SetValidArgs({"bash\tfor bash", "zsh"});
    completion.SetRun(Ok);
    Command& hidden = root_.AddCommand(std::make_unique<Command>("hidden"));
    hidden.SetHidden(true);
    hidden.SetRun(Ok);
    Command& pick = root_.AddCommand(std::make_unique<Command>("pick"));
    pick.SetShort("Pick one");
    pick.SetRun(Ok);
    // Encodes the positional count and the partial word, so "pick w p" expects after-1-p with
    // directive 2|4 = 6.
    pick.SetCompletionFunc([](Command&, const Args& args, std::string_view partial) {
      Completions c;
      c.items.push_back({"after-" + std::to_string(args.size()) + "-" + std::string(partial), ""});
      c.directive = kCompNoSpace | kCompNoFileComp;
      return c;
    });
  }

  // Clears the previous answer and puts the request command first, the way the shell scripts call
  // it; the request itself must succeed.
  std::string Ask(Args words) {
    out_.str("");
    words.insert(words.begin(), std::string(kCompleteRequestCommand));
    EXPECT_TRUE(root_.Execute(words).ok());
    return out_.str();
  }

  Command root_;
  std::ostringstream out_;
  int pre_runs_ = 0;
};

TEST_F(CompleteTest, AnswersWithCandidatesAndADirective) {
  // Example: "prod a -" follows the alias to act, then lists help, name, on and size before the
  // inherited config and log, in long and short form; "--" lists only long names, and flags
  // already given drop out.
  struct Case {
    Args words;
    const char* answer;
  } cases[] = {
      {{""},
       "completion\tScripts\nhelp\tHelp about any command\npick\tPick one\nprod\tA product\n:4\n"},
      {{"pr"}, "prod\tA product\n:4\n"},
      {{"zz"}, ":4\n"},
      {{"prod", ""}, "act\tAn action\nlazy\tLazy one\n:4\n"},
      {{"--log", "prod", "a"}, "act\tAn action\n:4\n"},
      {{"-c", "x.yaml", "prod", "l"}, "lazy\tLazy one\n:4\n"},
      {{"prod", "act", "--"},
       "--help\thelp for act\n--name\ta name\n--on\tswitch\n--size\ta size\n"
       "--config\tconfig file\n--log\tlogging\n:4\n"},
      {{"prod", "a", "-"},
       "--help\thelp for act\n-h\thelp for act\n--name\ta name\n--on\tswitch\n"
       "--size\ta size\n-s\ta size\n--config\tconfig file\n-c\tconfig file\n--log\tlogging\n:4\n"},
      {{"prod", "act", "--on", "-s", "3", "--name=x", "--"},
       "--help\thelp for act\n--config\tconfig file\n--log\tlogging\n:4\n"},
      {{"prod", "lazy", "--la"}, "--late\tadded late\n:4\n"},
      {{"prod", "act", "--name", ""}, ":0\n"},
      {{"prod", "act", "-s", "-"}, ":0\n"},
      {{"prod", "act", "--name=f"}, ":0\n"},
      {{"prod", "act", "x"}, ":0\n"},
      {{"prod", "act", "--", "-"}, ":0\n"},
      {{"completion", ""}, "bash\tfor bash\nzsh\n:4\n"},
      {{"completion", "z"}, "zsh\n:4\n"},
      {{"completion", "bash", ""}, ":4\n"},
      {{"pick", "w", "p"}, "after-1-p\n:6\n"},
      {{"help", "p"}, "pick\tPick one\nprod\tA product\n:4\n"},
      {{"help", "prod", ""}, "act\tAn action\nlazy\tLazy one\n:4\n"},
      {{}, "completion\tScripts\nhelp\tHelp about any command\npick\tPick one\nprod\tA product\n:4\n"},
  };
  for (const auto& c : cases) {
    std::string shown;
    // Brackets show an empty partial word in a failure message.
    for (const auto& w : c.words) shown += "[" + w + "]";
    EXPECT_EQ(Ask(c.words), c.answer) << shown;
  }
  EXPECT_EQ(pre_runs_, 0);
}

TEST_F(CompleteTest, HiddenCommandsAreWalkedButNotOffered) {
  // "hid" matches only the hidden command, so nothing is offered, but the root's sub-commands keep
  // directive 4; walking into hidden still reaches the inherited --log.
  EXPECT_EQ(Ask({"hid"}), ":4\n");
  EXPECT_EQ(Ask({"hidden", "--l"}), "--log\tlogging\n:4\n");
}

TEST_F(CompleteTest, FlagValuesComeFromTheNearestCompleterUpTheTree) {
  std::string seen;
  // Set on the root only, yet reached from act and from the root itself; it records each call in
  // seen.
  root_.SetFlagValueCompleter([&seen](Command& cmd, const Flag& flag, std::string_view partial,
                                       const GivenFlags& given) {
    seen = std::string(cmd.Name()) + " " + flag.Name() + " [" + std::string(partial) + "]";
    // Given flags appear in typed order, and the flag being completed is absent, as the second
    // case expects.
    for (const auto& [name, value] : given) seen += " " + name + "=" + value;
    Completions c;
    c.items.push_back({"v-" + std::string(partial), "d"});
    c.directive = kCompNoFileComp;
    return c;
  });
  // "-s4" records size=4 inline; "--on" takes no next word, and "--nope=x" names an unknown flag,
  // so in both cases the completer is never called.
  struct Case {
    Args words;
    const char* answer;
    const char* seen;
  } cases[] = {
      {{"prod", "act", "--name", "x"}, "v-x\td\n:4\n", "act name [x]"},
      {{"prod", "act", "--on", "-s", "3", "-c", "a.yaml", "--name", ""}, "v-\td\n:4\n",
       "act name [] on= size=3 config=a.yaml"},
      {{"prod", "act", "-s4", "--name=ab"}, "--name=v-ab\td\n:4\n", "act name [ab] size=4"},
      {{"-c", ""}, "v-\td\n:4\n", "app config []"},
      {{"prod", "act", "--on", "x"}, ":0\n", ""},  // a switch takes no next word
      {{"prod", "act", "--nope=x"}, ":0\n", ""},
  };
  for (const auto& c : cases) {
    // Cleared so that a case where the completer is not called expects an empty string.
    seen.clear();
    EXPECT_EQ(Ask(c.words), c.answer) << c.words.back();
    EXPECT_EQ(seen, c.seen) << c.words.back();
  }
  Args rest;
  Command& act = *root_.Find({"prod", "act"}, &rest);
  // act's own completer now wins for act, while lazy still reaches the root's.
  act.SetFlagValueCompleter([](Command&, const Flag&, std::string_view, const GivenFlags&) {
    return Completions{{{"own", ""}}, kCompNoSpace};
  });
  EXPECT_EQ(Ask({"prod", "act", "--name", ""}), "own\n:2\n");
  EXPECT_EQ(Ask({"prod", "lazy", "--late", ""}), "v-\td\n:4\n");
  // A flag's own function comes before any completer.
  root_.SetFlagValueCompletion("name", [](Command&, const Args& args, std::string_view partial) {
    // No positional word is typed in either request below, so args.size() gives 0.
    return Completions{{{"by-name-" + std::to_string(args.size()) + std::string(partial), ""}}, kCompNoFileComp};
  });
  // The name function wins over act's nearer completer even though it is set on the root.
  EXPECT_EQ(Ask({"prod", "act", "--name", "p"}), "by-name-0p\n:4\n");
  EXPECT_EQ(Ask({"prod", "act", "--name=q"}), "--name=by-name-0q\n:4\n");
}

TEST(WriteCompletionsTest, OneLinePerCandidateThenTheDirective) {
  Completions c;
  c.items = {{"a", "first"}, {"b", ""}};
  c.directive = kCompNoFileComp | kCompNoSpace;
  std::ostringstream out;
  WriteCompletions(c, out);
  // Directive 4|2 prints as 6, and b has no description, so its line has no tab.
  EXPECT_EQ(out.str(), "a\tfirst\nb\n:6\n");
}

}  // namespace
}  // namespace qelvo::cli
