/*
 * Checks the find search in two parts. MatchesWords is tested on text split into words at
 * capitals, digits and separators, with plural endings allowed. Search is tested on a small
 * fixture of entries and synonym groups: every term must match, hits rank by their best field and
 * then by the tie-breaks, case is folded, and each hit records where its terms matched.
 */
#include "pkg/find/search.h"

#include <gtest/gtest.h>

namespace qelvo::find {
namespace {

TEST(MatchesWordsTest, WholeWordsAtCapitalsAndSeparatorsWithPlurals) {
  struct Case {
    std::string_view text, word;
    bool match;
  };
  // Each case traces IsWordStart and IsWordEnd. In DescribeDiskClasses, "class" ends before "es",
  // which the plural check accepts. In AddressPools, "add" is followed by the small letter r,
  // which is neither a word end nor an allowed plural.
  for (const Case& c : std::initializer_list<Case>{
           {"DescribeVpcs", "vpc", true},
           {"DescribeVpcs", "describevpcs", true},  // several words at once
           {"DescribeVpcPeerings", "vpcpeering", true},
           {"AddressPools", "add", false},  // a word is not a prefix
           {"AttachDisk", "disk", true},
           {"AttachDisks", "disks", true},
           {"DescribeDiskClasses", "disk", true},
           {"DescribeDiskClasses", "class", true},  // "es" plural
           {"description", "ip", false},
           {"/v4/vpc/list", "list", true},
           {"查询VPC列表", "vpc", true},  // upper-case run inside Chinese text
           {"VPCPeerID", "peer", true},
           {"VPCPeerID", "vpc", true},
           {"instanceID", "instance", true},
           {"instanceID", "id", true},
           {"", "vpc", false},
       }) {
    EXPECT_EQ(MatchesWords(c.text, c.word), c.match) << c.text << " / " << c.word;
  }
}

class SearchTest : public ::testing::Test {
 protected:
  std::vector<std::string> Find(std::vector<std::string> terms) {
    std::vector<std::string> names;
    for (const Hit& h : Search(entries_, terms, synonyms_)) {
      names.push_back(std::string(h.entry->product) + " " + std::string(h.entry->action));
    }
    return names;
  }

  // Parse folds these lines to lower case, so "describe*s" stays a pattern that MatchName tests
  // against the whole action name.
  Synonyms synonyms_ = Synonyms::Parse(
      "network vpc 虚拟私有云\n"
      "list describe*s 列表\n"
      "vm instance 云主机\n"
      "create new 创建\n");
  std::vector<Entry> entries_ = {
      {"qnet", "虚拟私有云", "DescribeVpcs", "查询VPC列表", "/v4/vpc/list", {{"regionID", "资源池"}}},
      {"qnet", "虚拟私有云", "DescribeVpcPeerings", "查询对等连接列表", "/v4/peer/list",
       {{"vpcID", "本端VPC"}}},
      {"qnet", "虚拟私有云", "CreateVpc", "创建VPC", "/v4/vpc/create", {{"name", "名称"}}},
      {"qcompute", "弹性云主机", "CreateInstance", "创建云主机", "/v4/ins/create",
       {{"vpcID", "所在网络"}}},
      {"qcompute", "弹性云主机", "DescribeInstances", "查询云主机列表", "/v4/ins/list", {}},
      {"qcache", "缓存", "CreateInstance", "创建缓存实例", "/v4/cache/create", {}},
      {"qlog", "日志", "DescribeLogs", "查询日志", "/v4/log/list", {{"keyword", "按 VPC 过滤"}}},
  };
};

TEST_F(SearchTest, EveryTermMustMatch) {
  // CreateVpc has both terms in its name and scores 16. The compute CreateInstance has create in
  // its name and vpc only in the parameter vpcID, so it scores 9. No other entry holds both terms.
  EXPECT_EQ(Find({"create", "vpc"}), (std::vector<std::string>{"qnet CreateVpc", "qcompute CreateInstance"}));
  EXPECT_TRUE(Find({"create", "nothing"}).empty());
  EXPECT_TRUE(Find({"zzz"}).empty());
  // With no terms, Search returns before any entry is looked at.
  EXPECT_TRUE(Find({}).empty());
}

TEST_F(SearchTest, NameAboveSummaryAboveDescriptionAboveParameters) {
  // vpc: in CreateVpc's name, DescribeVpcs' name, a parameter of
  // DescribeVpcPeerings and CreateInstance, a parameter text of DescribeLogs.
  std::vector<std::string> hits = Find({"vpc"});
  ASSERT_EQ(hits.size(), 5u);
  EXPECT_EQ(hits[0], "qnet CreateVpc");  // name, summary, description
  // This hit ties with CreateVpc on score, uncovered name words, direct terms and extra matches,
  // so only the action name orders the two.
  EXPECT_EQ(hits[1], "qnet DescribeVpcs");
  // It also scores 8, through its name, but it leaves two name words uncovered, Describe and
  // Peerings, against one for each entry above it.
  EXPECT_EQ(hits[2], "qnet DescribeVpcPeerings");  // name and parameters
  // This hit ties with qcompute CreateInstance on the earlier keys, and the product code qcompute
  // sorts before qlog.
  EXPECT_EQ(hits[4], "qlog DescribeLogs");  // a parameter only
}

TEST_F(SearchTest, SynonymsAndTheListPattern) {
  // "networks" adds its singular "network" and that word's group. The pattern describe*s covers
  // Describe and vpc covers Vpcs, so no name word is left uncovered, while DescribeVpcPeerings
  // leaves Peerings uncovered.
  EXPECT_EQ(Find({"list", "networks"}).front(), "qnet DescribeVpcs");
  // Both CreateInstance entries match through synonyms alone. The compute one wins on extra
  // matches: 创建 and 云主机 in its summary, and 云主机 in its product name.
  EXPECT_EQ(Find({"new", "vm"}).front(), "qcompute CreateInstance");
  // Chinese terms reach the name only through their ASCII synonyms, because MatchName rejects
  // non-ASCII words.
  EXPECT_EQ(Find({"云主机", "创建"}).front(), "qcompute CreateInstance");
  // Synonyms in the summary rank the compute instance above the cache one.
  EXPECT_EQ(Find({"create", "instance"}),
            (std::vector<std::string>{"qcompute CreateInstance", "qcache CreateInstance"}));
}

TEST_F(SearchTest, CaseDoesNotMatter) {
  // The folded term matches the name at its first word and spans both of its words.
  EXPECT_EQ(Find({"DESCRIBEVPCS"}).front(), "qnet DescribeVpcs");
  EXPECT_EQ(Find({"describeVPCs"}).front(), "qnet DescribeVpcs");
  // QNET matches the product code, which is scored in the description bit.
  EXPECT_EQ(Find({"QNET", "CreateVPC"}).front(), "qnet CreateVpc");
}

TEST_F(SearchTest, TiesGoByProductThenAction) {
  Entry twin = entries_[2];
  twin.product = "qalpha";
  entries_.push_back(twin);
  std::vector<std::string> hits = Find({"CreateVpc"});
  EXPECT_EQ(hits, (std::vector<std::string>{"qalpha CreateVpc", "qnet CreateVpc"}));
}

TEST_F(SearchTest, MatchedNamesThePlaces) {
  std::vector<Hit> hits = Search(entries_, {"vpc"}, synonyms_);
  ASSERT_FALSE(hits.empty());
  EXPECT_EQ(hits[0].matched, (std::vector<std::string>{"name", "summary", "description"}));
  // The places are collected across both terms in the order first noted. The singular "log"
  // matches /v4/log/list, and vpc matches the keyword parameter's text.
  std::vector<Hit> logs = Search(entries_, {"logs", "vpc"}, synonyms_);
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_EQ(logs[0].matched,
            (std::vector<std::string>{"name", "description", "param:keyword"}));
}

}  // namespace
}  // namespace qelvo::find
