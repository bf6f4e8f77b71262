#include "pkg/find/rank.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

namespace qelvo::find {
namespace {

// Ranking from the index must give what the search over every text gives:
// the same hits in the same order, the same count, for any limit.
class RankTest : public ::testing::Test {
 protected:
  void SetUp() override { Use(entries_); }

  void Use(std::vector<Entry> entries) {
    entries_ = std::move(entries);
    bytes_ = BuildIndex(entries_, synonyms_.Words());
    auto index = Index::Load(bytes_);
    ASSERT_TRUE(index.ok()) << index.error().message();
    index_.emplace(std::move(*index));
  }

  // The entries as above, in order of product and action: the ids alone
  // then break the last tie.
  std::vector<Entry> InOrder() const {
    std::vector<Entry> sorted = entries_;
    std::sort(sorted.begin(), sorted.end(),
              [](const Entry& a, const Entry& b) { return std::tie(a.product, a.action) < std::tie(b.product, b.action); });
    return sorted;
  }

  // "product action" of each of the search's hits among product's entries.
  std::vector<std::string> Searched(const std::vector<std::string>& terms, std::string_view product) {
    std::vector<Entry> some;
    for (const Entry& e : entries_) {
      if (product.empty() || e.product == product) some.push_back(e);
    }
    std::vector<std::string> names;
    for (const Hit& h : Search(some, terms, synonyms_)) {
      names.push_back(std::string(h.entry->product) + " " + std::string(h.entry->action));
    }
    return names;
  }

  std::optional<Ranking> Ranked(const std::vector<std::string>& terms, std::string_view product, size_t limit) {
    loads_ = 0;
    return Rank(*index_, terms, synonyms_, product, limit, [this](uint32_t id) {
      ++loads_;
      return entries_[id];
    });
  }

  std::vector<std::string> Names(const std::vector<uint32_t>& ids) {
    std::vector<std::string> names;
    for (uint32_t id : ids) names.push_back(std::string(entries_[id].product) + " " + std::string(entries_[id].action));
    return names;
  }

  Synonyms synonyms_ = Synonyms::Parse(
      "network vpc 虚拟私有云\n"
      "list describe*s 列表\n"
      "vm instance 云主机\n"
      "create new 创建\n"
      "show-all all\n");
  // In the order of products, as the command table has them.
  std::vector<Entry> entries_ = {
      {"qcompute", "弹性云主机", "CreateInstance", "创建云主机", "/v4/ins/create", {{"vpcID", "所在网络"}}},
      {"qcompute", "弹性云主机", "DescribeInstances", "查询云主机列表", "/v4/ins/list", {{"vpcID", "虚拟私有云"}}},
      {"qcompute", "弹性云主机", "DescribeVPCPeerLinks", "查询对等连接", "/v4/peer/list", {}},
      {"qlog", "日志", "DescribeLogs", "查询日志", "/v4/log/list", {{"keyword", "按 VPC 过滤，show-all 全部"}}},
      {"qlog", "日志", "CreateLogVpc", "创建日志 vpc", "/v4/log/vpc", {{"vpcID", "虚拟 私有云"}}},
      {"qnet", "虚拟私有云", "CreateVpc", "创建VPC", "/v4/vpc/create", {{"name", "名称"}}},
      {"qnet", "虚拟私有云", "DescribeDiskClasses", "查询类别", "/v4/class/list", {}},
      {"qnet", "虚拟私有云", "DescribeVpcs", "查询VPC列表", "/v4/vpc/list", {{"regionID", "资源池"}}},
      {"qnet", "虚拟私有云", "DescribeVpcPeers", "查询对等连接列表", "/v4/vpc/peer/list", {{"vpcID", "云主机所在"}}},
      {"qnet2", "虚拟私有云", "DescribeVpcs", "查询VPC列表", "/v4/vpc/list", {{"regionID", "资源池"}}},
      {"qnet2", "虚拟私有云", "DescribeZones", "查询可用区", "/v4/zone/list", {}},  // an odd count: half a byte
  };
  std::string bytes_;
  std::optional<Index> index_;
  int loads_ = 0;
};

TEST_F(RankTest, SameHitsInTheSameOrderAsTheSearch) {
  struct Case {
    std::vector<std::string> terms;
    std::string_view product;
  };
  const std::vector<Case> cases = {
      {{"vpc"}, ""},
      {{"list", "networks"}, ""},
      {{"云主机", "创建"}, ""},
      {{"describevpcs"}, ""},           // several words of the name at once
      {{"describevpcpeerlinks"}, ""},   // a run of capitals split before its last one
      {{"createvpc"}, ""},              // the parts in one entry, not in one field
      {{"class"}, ""},                  // plural "es"
      {{"DESCRIBEVPCS"}, ""},
      {{"show-all"}, ""},               // a word of the table with a separator
      {{"show-x"}, ""},                 // a separator the table does not know
      {{"虚拟私有云"}, ""},             // three characters or more, of the table
      {{"云主机所在"}, ""},             // and not of the table
      {{"查询"}, ""},                   // on most entries: a list of every entry's fields
      {{"list"}, ""},
      {{"云"}, ""},
      {{"vpc列表"}, ""},
      {{"/v4/vpc/list"}, ""},
      {{"-x"}, ""},
      {{"nothing"}, ""},
      {{"名称", "vpc"}, ""},
      {{"查询", "vpc"}, ""},            // the second term names the candidates
      {{"vpc", "查询"}, ""},            // a nibble per entry read at the candidates only
      {{"list", "vpc"}, "qnet"},
      {{"查询"}, "qnet"},               // a product starting amid a step of eight entries
      {{"vpc"}, "qnet2"},
      {{"vpc"}, "qcompute"},
      {{"vpc"}, "nosuch"},
  };
  struct Fixture {
    std::string_view name;
    std::vector<Entry> entries;
    bool ordered;  // ids alone break the last tie
  };
  std::vector<Entry> in_order = InOrder();
  std::vector<Entry> split = in_order;  // a product whose entries come in two runs
  split.push_back({"qcompute", "弹性云主机", "AttachVpc", "绑定VPC", "/v4/ins/vpc", {{"vpcID", "虚拟私有云"}}});
  for (const Fixture& f : std::initializer_list<Fixture>{
           {"as the table has them", entries_, false}, {"in order", in_order, true}, {"split", split, false}}) {
    Use(f.entries);
    EXPECT_EQ(index_->Ordered(), f.ordered) << f.name;
    for (const Case& c : cases) {
      std::vector<std::string> searched = Searched(c.terms, c.product);
      for (size_t limit : {0, 1, 2, 3, 100}) {
        std::optional<Ranking> ranking = Ranked(c.terms, c.product, limit);
        ASSERT_TRUE(ranking.has_value()) << c.terms[0];
        size_t shown = limit == 0 ? searched.size() : std::min(limit, searched.size());
        std::vector<std::string> want(searched.begin(), searched.begin() + static_cast<std::ptrdiff_t>(shown));
        EXPECT_EQ(Names(ranking->shown), want)
            << f.name << ": " << ::testing::PrintToString(c.terms) << " " << c.product << " limit " << limit;
        EXPECT_EQ(ranking->total, searched.size()) << f.name << ": " << ::testing::PrintToString(c.terms);
      }
    }
  }
}

// Words the index tells exactly read no text at all.
TEST_F(RankTest, ReadsTextsOnlyForWhatTheIndexCannotTell) {
  struct Case {
    std::vector<std::string> terms;
    int loads;
  };
  for (const Case& c : std::initializer_list<Case>{
           {{"list", "networks"}, 0},
           {{"云主机", "创建"}, 0},
           {{"vpc", "查询"}, 0},
           {{"show-all"}, 0},
           {{"云主机所在"}, 1},  // the pairs of characters are only in DescribeVpcPeers
           {{"nothing", "云主机所在"}, 0},
       }) {
    ASSERT_TRUE(Ranked(c.terms, "", 10).has_value());
    EXPECT_EQ(loads_, c.loads) << ::testing::PrintToString(c.terms);
  }
}

TEST_F(RankTest, WordsTheIndexCannotTellLeaveItToTheTexts) {
  for (const std::vector<std::string>& terms : std::vector<std::vector<std::string>>{
           {""}, {"update*s"}, {std::string("\x80\x80")}, {"vpc", ""}}) {
    EXPECT_FALSE(Ranked(terms, "", 10).has_value()) << ::testing::PrintToString(terms);
  }
  // More terms than a score can count.
  EXPECT_FALSE(Ranked(std::vector<std::string>(9000, "vpc"), "", 10).has_value());
  EXPECT_TRUE(Ranked(std::vector<std::string>(8000, "vpc"), "", 10).has_value());
}

// A word of the table no entry holds has an empty list, which starts where
// the next key's does; the next key is a list of its own all the same.
TEST(RankEmptyListTest, AnEmptyListHidesNoOther) {
  Synonyms synonyms = Synonyms::Parse("zz-top aaa\n");
  std::vector<Entry> entries = {
      {"qnet", "网络", "DescribeVpcs", "查询", "/v4/vpc/list", {{"aaa", "名称"}}},
      {"qnet", "网络", "CreateVpc", "创建", "/v4/vpc/create", {}},
  };
  std::string bytes = BuildIndex(entries, synonyms.Words());
  auto index = Index::Load(bytes);
  ASSERT_TRUE(index.ok());
  for (const std::vector<std::string>& terms : std::vector<std::vector<std::string>>{{"zz-top"}, {"aaa"}}) {
    std::optional<Ranking> ranking = Rank(*index, terms, synonyms, "", 10, [&](uint32_t id) { return entries[id]; });
    ASSERT_TRUE(ranking.has_value());
    EXPECT_EQ(ranking->shown, std::vector<uint32_t>{0}) << terms[0];
    EXPECT_EQ(ranking->total, Search(entries, terms, synonyms).size()) << terms[0];
  }
}

}  // namespace
}  // namespace qelvo::find
