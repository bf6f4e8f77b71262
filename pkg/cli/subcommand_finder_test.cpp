// A root whose lazy sub-commands also have a finder makes only the ones a
// command line names, and listing them later neither loses nor doubles one.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "pkg/cli/command.h"
#include "pkg/cli/complete.h"

namespace qelvo::cli {
namespace {

// root: "fixed" added directly; "p0".."p4" lazy, each with one child "act".
class SubCommandFinderTest : public ::testing::Test {
 protected:
  // The root holds one direct child, "fixed", plus two ways to make p0 to p4: a lister that adds
  // them all and a finder that makes one by name.
  SubCommandFinderTest() : root_("app") {
    root_.SetTraverseChildren(true);
    root_.SetSilenceErrors(true);
    root_.SetSilenceUsage(true);
    root_.SetOut(&out_);
    root_.SetErr(&out_);
    root_.SetRun([](Command&, const Args&) { return Status(); });
    root_.AddCommand(Leaf("fixed"));
    root_.SetLazySubCommands([this](Command& self) {
      // listed_ counts how often the lister runs, so a test can show a command ran without listing
      // every product.
      ++listed_;
      for (const auto& name : kNames) self.AddCommand(Product(name));
    });
    root_.SetSubCommandFinder([this](std::string_view name) -> std::unique_ptr<Command> {
      // Every name asked of the finder is logged in found_, including ones it does not know.
      found_.emplace_back(name);
      for (const auto& known : kNames) {
        if (known == name) return Product(known);
      }
      // Any name outside kNames, such as "help" or "nope", gets nullptr.
      return nullptr;
    });
  }

  std::unique_ptr<Command> Leaf(std::string name) {
    auto c = std::make_unique<Command>(name);
    // Running a leaf records its name in ran_, so a test sees which command ran.
    c->SetRun([this, name](Command&, const Args&) {
      ran_.push_back(name);
      return Status();
    });
    return c;
  }

  std::unique_ptr<Command> Product(std::string name) {
    auto c = std::make_unique<Command>(name);
    // This short text becomes the completion description, as in "p3|product p3".
    c->SetShort("product " + name);
    c->AddCommand(Leaf(name + "/act"));
    return c;
  }

  std::vector<std::string> Names() {
    std::vector<std::string> names;
    // Calling Commands() may run the lister, which the tests check through listed_.
    for (const auto& c : root_.Commands()) names.emplace_back(c->Name());
    return names;
  }

  const std::vector<std::string> kNames = {"p0", "p1", "p2", "p3", "p4"};
  Command root_;
  std::ostringstream out_;
  int listed_ = 0;
  std::vector<std::string> found_;
  std::vector<std::string> ran_;
};

TEST_F(SubCommandFinderTest, RunningOneCommandMakesOnlyItsBranch) {
  // The arguments name the product "p3", then its child "p3/act".
  ASSERT_TRUE(root_.Execute({"p3", "p3/act"}).ok());
  EXPECT_EQ(ran_, std::vector<std::string>{"p3/act"});
  // The framework also asks for "help" before adding its own.
  EXPECT_EQ(std::count(found_.begin(), found_.end(), "p3"), 1);
  // Any finder request other than "p3" or "help" means the command line made more than its own
  // branch.
  EXPECT_EQ(std::count_if(found_.begin(), found_.end(), [](const std::string& n) { return n != "p3" && n != "help"; }), 0);
  EXPECT_EQ(listed_, 0);
}

TEST_F(SubCommandFinderTest, DirectChildrenAreFoundWithoutTheFinder) {
  // "fixed" resolves among the direct children, so neither the finder nor the lister runs.
  ASSERT_TRUE(root_.Execute({"fixed"}).ok());
  EXPECT_EQ(ran_, std::vector<std::string>{"fixed"});
  EXPECT_EQ(listed_, 0);
  EXPECT_EQ(std::count(found_.begin(), found_.end(), "fixed"), 0);
}

TEST_F(SubCommandFinderTest, ListingAfterFindingKeepsTheFoundOneAndAddsEachOtherOnce) {
  // p1 is made by the finder, before anything has listed the products.
  Command* found = root_.FindChild("p1");
  ASSERT_NE(found, nullptr);
  std::vector<std::string> want = {"fixed", "p0", "p1", "p2", "p3", "p4"};
  // The lister then adds all five, yet p1 appears once.
  EXPECT_EQ(Names(), want);
  EXPECT_EQ(root_.FindChild("p1"), found) << "the command already in use stays the one found";
  EXPECT_EQ(listed_, 1);
  // Listing a second time does not run the lister again.
  EXPECT_EQ(Names(), want);
  EXPECT_EQ(listed_, 1);
}

TEST_F(SubCommandFinderTest, AnUnknownNameIsNotFoundAndListsNothing) {
  // The finder returns nullptr and the lister is not used as a fallback.
  EXPECT_EQ(root_.FindChild("nope"), nullptr);
  EXPECT_EQ(listed_, 0);
}

TEST_F(SubCommandFinderTest, SuggestionsStillSeeEverySubCommand) {
  // Every product starts with "p", so each one passes Suggest's prefix test.
  std::vector<std::string> suggestions = root_.SuggestionsFor("p");
  EXPECT_EQ(suggestions, (std::vector<std::string>{"p0", "p1", "p2", "p3", "p4"}));
}

// Completion under a root that can make its lazy sub-commands by prefix.
class PrefixMakerTest : public SubCommandFinderTest {
 protected:
  PrefixMakerTest() {
    // Makes only the products whose names start with the prefix, logging each in prefixed_.
    root_.SetSubCommandPrefixMaker([this](std::string_view prefix) {
      std::vector<std::unique_ptr<Command>> made;
      for (const auto& name : kNames) {
        if (name.starts_with(prefix)) {
          prefixed_.push_back(name);
          made.push_back(Product(name));
        }
      }
      return made;
    });
  }

  std::vector<std::string> Completed(const std::string& partial) {
    std::vector<std::string> names;
    // Completes a single word, the partial, and pairs each candidate's value with its description
    // as "value|description".
    for (const auto& item : Complete(root_, {partial}).items) names.push_back(item.value + "|" + item.description);
    return names;
  }

  std::vector<std::string> prefixed_;
};

TEST_F(PrefixMakerTest, CompletingAPrefixMakesOnlyTheSubCommandsItMayBecome) {
  // Only "p3" starts with "p3", so a single product is made and the lister never runs.
  EXPECT_EQ(Completed("p3"), std::vector<std::string>{"p3|product p3"});
  EXPECT_EQ(prefixed_, std::vector<std::string>{"p3"});
  EXPECT_EQ(listed_, 0);
}

TEST_F(PrefixMakerTest, CommandsMadeBeforeAreKeptAndNoneIsListedTwice) {
  Command* found = root_.FindChild("p1");
  ASSERT_NE(found, nullptr);
  std::vector<std::string> want = {"p0|product p0", "p1|product p1", "p2|product p2", "p3|product p3",
                                   "p4|product p4"};
  // All five match "p"; p1, made earlier, is not made a second time.
  EXPECT_EQ(Completed("p"), want);
  EXPECT_EQ(Completed("p"), want) << "a second completion adds nothing";
  EXPECT_EQ(root_.FindChild("p1"), found);
  // Completion also adds the framework's own "help".
  EXPECT_EQ(Names(), (std::vector<std::string>{"fixed", "help", "p0", "p1", "p2", "p3", "p4"}));
  EXPECT_EQ(listed_, 1);
}

}  // namespace
}  // namespace qelvo::cli
