#include "pkg/find/synonyms.h"

#include <gtest/gtest.h>

namespace qelvo::find {
namespace {

using Words = std::vector<std::string>;

TEST(SynonymsTest, ATermStandsForEveryGroupThatHoldsIt) {
  Synonyms table = Synonyms::Parse(
      "# comment line\n"
      "vm server instance 云主机  # trailing comment\n"
      "\n"
      "lonely\n"
      "server host\r\n");
  EXPECT_EQ(table.Expand("vm"), (Words{"vm", "server", "instance", "云主机"}));
  // Server belongs to two groups. The term comes first, then the rest of its first group, then
  // host, with no word repeated.
  EXPECT_EQ(table.Expand("server"), (Words{"server", "vm", "instance", "云主机", "host"}));
  EXPECT_EQ(table.Expand("云主机"), (Words{"云主机", "vm", "server", "instance"}));
  // A one-word line is no group; an unknown word stands for itself.
  EXPECT_EQ(table.Expand("lonely"), (Words{"lonely"}));
  // The word "comment" appears only after '#', so it is stripped and never forms a group.
  EXPECT_EQ(table.Expand("comment"), (Words{"comment"}));
}

TEST(SynonymsTest, TheBuiltinTableHoldsTheNamedGroups) {
  const Synonyms& table = Synonyms::Builtin();
  // "show-all" holds no blank, so it stays one word of its group.
  for (auto [term, word] : {std::pair{"vm", "instance"}, {"server", "云主机"}, {"network", "vpc"},
                            {"vpc", "虚拟私有云"}, {"list", "describe*s"}, {"remove", "delete"},
                            {"new", "create"}, {"add", "create"}, {"volume", "disk"},
                            {"storage", "bucket"}, {"show-all", "describe*s"}}) {
    Words words = table.Expand(term);
    EXPECT_NE(std::find(words.begin(), words.end(), word), words.end()) << term << " -> " << word;
  }
}

}  // namespace
}  // namespace qelvo::find
