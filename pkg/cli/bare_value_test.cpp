// Text flags whose value may be left out ("--mode" alone, or "--mode=x"):
// the parser, the search for the command, completion and help all have to
// agree that such a flag never takes the next word.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "pkg/cli/command.h"
#include "pkg/cli/complete.h"

namespace qelvo::cli {
namespace {

// app
//   run [--mode[=`level`]] [--name]   takes positional words
class BareValueTest : public ::testing::Test {
 protected:
  BareValueTest() : root_("app") {
    root_.SetTraverseChildren(true);
    root_.SetOut(&out_);
    root_.SetErr(&out_);
    Command& run = root_.AddCommand(std::make_unique<Command>("run"));
    run.SetShort("Runs");
    run.SetRun([this](Command&, const Args& args) {
      words_ = args;
      return Status::Ok();
    });
    run.Flags().String("mode", 'm', "", "how loud: `level`")->SetBareValue("on");
    run.Flags().String("name", 0, "", "a name");
  }

  Command& Run() { return *root_.FindChild("run"); }
  Flag& Mode() { return *Run().Flags().Lookup("mode"); }

  Command root_;
  std::ostringstream out_;
  Args words_;
};

TEST_F(BareValueTest, BareFormSetsTheBareValueAndLeavesTheNextWordAlone) {
  struct Case {
    Args args;
    std::string mode;
    Args words;
  } cases[] = {
      {{"run", "--mode"}, "on", {}},
      {{"run", "--mode", "loud"}, "on", {"loud"}},
      {{"run", "--mode=loud"}, "loud", {}},
      {{"run", "--mode="}, "", {}},
      {{"run", "-m", "x"}, "on", {"x"}},
      {{"run", "-m=loud"}, "loud", {}},
      {{"--mode", "run"}, "", {}},  // not a flag of the root: the word is no value
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    words_.clear();
    Status st = root_.Execute(c.args);
    if (c.args[0] == "--mode") {
      EXPECT_FALSE(st.ok());
      continue;
    }
    ASSERT_TRUE(st.ok()) << st.error().message();
    EXPECT_TRUE(Mode().Changed());
    EXPECT_EQ(Mode().StringValue(), c.mode);
    EXPECT_EQ(words_, c.words);
  }
}

TEST_F(BareValueTest, CommandIsFoundPastABareFlag) {
  Command& child = Run().AddCommand(std::make_unique<Command>("deep"));
  bool deep = false;
  child.SetRun([&deep](Command&, const Args&) {
    deep = true;
    return Status::Ok();
  });
  ASSERT_TRUE(root_.Execute({"run", "--mode", "deep"}).ok());
  EXPECT_TRUE(deep) << "the word after a bare flag is a command, not its value";
}

TEST_F(BareValueTest, CompletionDoesNotTakeTheNextWordAsTheValue) {
  Completions after = Complete(root_, {"run", "--mode", "--n"});
  ASSERT_EQ(after.items.size(), 1u);
  EXPECT_EQ(after.items[0].value, "--name");
  Completions valued = Complete(root_, {"run", "--name", "--n"});
  EXPECT_TRUE(valued.items.empty()) << "a value-taking flag swallows the next word";
}

TEST_F(BareValueTest, HelpShowsTheValueInBrackets) {
  ASSERT_TRUE(root_.Execute({"run", "--help"}).ok());
  EXPECT_NE(out_.str().find("  -m, --mode[=level]   how loud: level\n"), std::string::npos) << out_.str();
  EXPECT_NE(out_.str().find("      --name string    a name\n"), std::string::npos) << out_.str();
}

}  // namespace
}  // namespace qelvo::cli
