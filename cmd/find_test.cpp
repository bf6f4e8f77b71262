// find on the catalogue built into the program: the ranking a new user
// meets, the output forms and the exit codes.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <sstream>

#include "cmd/root.h"
#include "pkg/json/json.h"
#include "pkg/testkit/temp_dir.h"

namespace qelvo::cmd {
namespace {

struct Outcome {
  int code;
  std::string out;
  std::string err;
};

class FindCommandTest : public ::testing::Test {
 protected:
  // HOME points into a temporary directory and QELVO_OUTPUT is removed, so the user's home and
  // environment cannot change what a run prints.
  void SetUp() override {
    setenv("HOME", home_.c_str(), 1);
    unsetenv("QELVO_OUTPUT");
  }

  // Runs the whole program with "find" put in front, on the built-in catalogue, and keeps the exit
  // code and both streams.
  static Outcome Run(std::vector<std::string> args) {
    args.insert(args.begin(), "find");
    std::ostringstream out, err;
    int code = Execute(EmbeddedCatalogue(), std::move(args), out, err);
    return {code, out.str(), err.str()};
  }

  static std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  // "product Action" of each line.
  static std::vector<std::string> Hits(const std::string& text) {
    std::vector<std::string> hits;
    // PrintLines separates "product Action" from the summary with two spaces.
    for (const auto& line : Lines(text)) hits.push_back(line.substr(0, line.find("  ")));
    return hits;
  }

  testkit::TempDir scratch_;
  std::filesystem::path home_ = scratch_.path();
};

TEST_F(FindCommandTest, RankingOnTheCatalogue) {
  struct Case {
    std::vector<std::string> query;
    std::string expected;  // "product Action"
    size_t within;         // among the first this many
  };
  // Each expected hit must rank within the first `within` lines; most must be first.
  for (const Case& c : std::initializer_list<Case>{
           {{"list", "networks"}, "qnet DescribeVpcs", 1},
           {{"云主机", "创建"}, "qcompute CreateInstance", 1},
           {{"attach", "disk"}, "qblock AttachDisk", 1},
           {{"vm", "disk", "attach"}, "qblock AttachDisk", 3},
           {{"DescribeVPCs"}, "qnet DescribeVpcs", 1},        // case mistyped
           {{"describevpcs"}, "qnet DescribeVpcs", 1},
           {{"delete", "bucket"}, "qstore DeleteBucket", 1},
           {{"remove", "volume"}, "qblock DeleteDisk", 1},
           {{"new", "vpc"}, "qnet CreateVpc", 1},
           {{"虚拟私有云", "列表"}, "qnet DescribeVpcs", 1},  // Chinese only
           {{"vpc", "列表"}, "qnet DescribeVpcs", 1},          // mixed
           {{"show-all", "servers"}, "qcompute DescribeInstances", 1},
       }) {
    // The exit code is checked first, since a query with no hit exits 1 with empty output.
    Outcome o = Run(c.query);
    ASSERT_EQ(o.code, 0) << c.query[0] << o.err;
    std::vector<std::string> hits = Hits(o.out);
    auto at = std::find(hits.begin(), hits.end(), c.expected);
    EXPECT_LT(static_cast<size_t>(at - hits.begin()), c.within)
        << c.query[0] << " …: " << o.out;
  }
}

TEST_F(FindCommandTest, NoHitFailsWithTheQueryNamed) {
  // The second query has one known term and one unknown term; every term must match, so it fails
  // too.
  for (const auto& query : {std::vector<std::string>{"zzyzx"}, {"vpc", "zzyzx"}, {"不存在的词"}}) {
    Outcome o = Run(query);
    EXPECT_EQ(o.code, 1);
    EXPECT_EQ(o.out, "");
    std::string joined;
    for (const auto& t : query) joined += (joined.empty() ? "" : " ") + t;
    // The joined query is quoted and the message is prefixed with the program's error word.
    EXPECT_EQ(o.err, "错误: 没有找到与 \"" + joined + "\" 匹配的接口\n");
  }
}

TEST_F(FindCommandTest, LinesLimitAndProduct) {
  Outcome o = Run({"vpc"});
  ASSERT_EQ(o.code, 0);
  std::vector<std::string> lines = Lines(o.out);
  // With no --limit at most 10 lines are shown.
  EXPECT_EQ(lines.size(), 10u);  // the default limit
  // The "more results" notice goes only to a terminal, and a string stream is not one.
  EXPECT_EQ(o.err, "");          // how many more: only on a terminal
  EXPECT_EQ(Lines(Run({"vpc", "--limit", "3"}).out).size(), 3u);
  EXPECT_GT(Lines(Run({"vpc", "--limit", "0"}).out).size(), 10u);
  for (const auto& hit : Hits(Run({"vpc", "--product", "qlb", "--limit", "0"}).out)) {
    EXPECT_TRUE(hit.starts_with("qlb ")) << hit;
  }
  // A negative limit and a missing term both exit 1.
  EXPECT_EQ(Run({"vpc", "--limit", "-1"}).code, 1);
  EXPECT_EQ(Run({}).code, 1);
  EXPECT_EQ(Lines(Run({"list", "networks", "--limit", "1"}).out),
            (std::vector<std::string>{"qnet DescribeVpcs  查询专有网络列表"}));
}

TEST_F(FindCommandTest, JsonListsProductActionSummaryAndMatched) {
  Outcome o = Run({"list", "networks", "--limit", "2", "-o", "json"});
  ASSERT_EQ(o.code, 0) << o.err;
  auto list = json::Decode(o.out);
  ASSERT_TRUE(list.ok()) << o.out;
  ASSERT_TRUE(list->is_array());
  ASSERT_EQ(list->as_array().size(), 2u);
  const json::Value& first = list->as_array()[0];
  EXPECT_EQ(first.find("product")->as_string(), "qnet");
  EXPECT_EQ(first.find("action")->as_string(), "DescribeVpcs");
  EXPECT_EQ(first.find("summary")->as_string(), "查询专有网络列表");
  // The first hit matched in the action's name.
  EXPECT_EQ(first.find("matched")->as_array().front().as_string(), "name");
}

// The index only narrows what the search reads: every query answers the
// same, hits, order and matched places, as reading every action does.
TEST_F(FindCommandTest, TheIndexChangesNoAnswer) {
  const Catalogue& embedded = EmbeddedCatalogue();
  ASSERT_FALSE(embedded.find_index.empty());
  // Same files and table but an empty index, so find must read every action.
  const Catalogue unindexed{embedded.files, embedded.table, {}};
  auto run = [](const Catalogue& catalogue, std::vector<std::string> args) {
    args.insert(args.begin(), "find");
    // With every hit shown as JSON, the comparison covers the hits, their order and their matched
    // places.
    for (std::string flag : {"--limit", "0", "-o", "json"}) args.push_back(flag);
    std::ostringstream out, err;
    int code = Execute(catalogue, std::move(args), out, err);
    // Exit code, stdout and stderr are joined so that failures and their messages must also agree.
    return std::to_string(code) + "\n" + out.str() + err.str();
  };
  for (const std::vector<std::string>& query : std::vector<std::vector<std::string>>{
           {"list", "networks"},
           {"云主机", "创建"},
           {"attach", "disk"},
           {"vm", "disk", "attach"},
           {"describevpcs"},
           {"DescribeVpcs"},
           {"VPC"},
           {"instances"},
           {"classes"},
           {"show-all"},
           {"网络"},
           {"云"},
           {"vpc列表"},
           {"/v4/vpc/list"},
           {"qnet"},
           {"虚拟私有云"},
           {"regionID"},
           {"describe*s"},  // a pattern typed as a term: read everything
           {"vpc", "--product", "qlb"},
           {"zzzz"},
           {"-"},
       }) {
    // Besides ordinary queries, the list includes a pattern, a lone "-", an unknown word and a
    // product filter.
    EXPECT_EQ(run(embedded, query), run(unindexed, query)) << ::testing::PrintToString(query);
  }
}

}  // namespace
}  // namespace qelvo::cmd
