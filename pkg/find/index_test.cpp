#include "pkg/find/index.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace qelvo::find {
namespace {

class IndexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bytes_ = BuildIndex(entries_, synonyms_.Words());
    auto index = Index::Load(bytes_);
    ASSERT_TRUE(index.ok()) << index.error().message();
    index_.emplace(std::move(*index));
  }

  static std::string Name(std::string_view product, std::string_view action) {
    return std::string(product) + " " + std::string(action);
  }

  // The search's hits among every entry, and those among the index's
  // candidates only: the same when the candidates hold every hit.
  void ExpectSameHits(const std::vector<std::string>& terms) {
    // Each hit with the places it matched.
    auto described = [](const std::vector<Hit>& hits) {
      std::vector<std::string> out;
      for (const Hit& h : hits) {
        out.push_back(Name(h.entry->product, h.entry->action) + " " + ::testing::PrintToString(h.matched));
      }
      return out;
    };
    std::vector<std::string> all = described(Search(entries_, terms, synonyms_));
    auto ids = index_->Candidates(terms, synonyms_);
    ASSERT_TRUE(ids.has_value()) << terms[0];
    std::vector<Entry> some;
    for (uint32_t id : *ids) {
      EntryRef ref = index_->Ref(id);
      auto it = std::find_if(entries_.begin(), entries_.end(),
                             [&](const Entry& e) { return e.product == ref.product && e.action == ref.action; });
      ASSERT_NE(it, entries_.end()) << Name(ref.product, ref.action);
      some.push_back(*it);
    }
    // The words each candidate may hold, as find passes them to the search.
    MayHold may_hold = [&](size_t entry, std::string_view word) {
      auto holders = index_->WordCandidates(word);
      return !holders || std::binary_search(holders->begin(), holders->end(), (*ids)[entry]);
    };
    EXPECT_EQ(described(Search(some, terms, synonyms_, may_hold)), all) << ::testing::PrintToString(terms);
  }

  size_t CandidateCount(const std::vector<std::string>& terms) {
    auto ids = index_->Candidates(terms, synonyms_);
    return ids ? ids->size() : entries_.size() + 1;
  }

  Synonyms synonyms_ = Synonyms::Parse(
      "network vpc 虚拟私有云\n"
      "list describe*s 列表\n"
      "vm instance 云主机\n"
      "create new 创建\n"
      "show-all all\n");
  std::vector<Entry> entries_ = {
      {"qcompute", "弹性云主机", "CreateInstance", "创建云主机", "/v4/ins/create", {{"vpcID", "所在网络"}}},
      {"qcompute", "弹性云主机", "DescribeInstances", "查询云主机列表", "/v4/ins/list", {}},
      {"qcompute", "弹性云主机", "DescribeVPCPeerLinks", "查询对等连接", "/v4/peer/list", {}},
      {"qlog", "日志", "DescribeLogs", "查询日志", "/v4/log/list", {{"keyword", "按 VPC 过滤，show-all 全部"}}},
      {"qnet", "虚拟私有云", "CreateVpc", "创建VPC", "/v4/vpc/create", {{"name", "名称"}}},
      {"qnet", "虚拟私有云", "DescribeDiskClasses", "查询类别", "/v4/class/list", {}},
      {"qnet", "虚拟私有云", "DescribeVpcs", "查询VPC列表", "/v4/vpc/list", {{"regionID", "资源池"}}},
  };
  std::string bytes_;
  std::optional<Index> index_;
};

TEST_F(IndexTest, CandidatesHoldEveryHit) {
  for (const std::vector<std::string>& terms : std::vector<std::vector<std::string>>{
           {"vpc"},
           {"list", "networks"},
           {"云主机", "创建"},
           {"describevpcs"},         // several words of the name at once
           {"describevpcpeerlinks"},  // a run of capitals split before its last one
           {"vpcpeer"},
           {"class"},                // plural "es"
           {"classes"},
           {"instances"},
           {"DESCRIBEVPCS"},
           {"show-all"},             // a separator inside a word
           {"all"},
           {"查询"},
           {"云"},                   // one character
           {"vpc列表"},              // mixed
           {"VPC列表"},
           {"/v4/vpc/list"},
           {"-x"},
           {"nothing"},
           {"名称", "vpc"},
       }) {
    ExpectSameHits(terms);
  }
}

TEST_F(IndexTest, CandidatesAreOnlyWhatCanMatch) {
  EXPECT_EQ(CandidateCount({"nothing"}), 0u);
  EXPECT_EQ(CandidateCount({"keyword"}), 1u);
  EXPECT_EQ(CandidateCount({"名称"}), 1u);
  // "create" and "vpc" in one field of one entry only: CreateInstance has
  // them in its name and a parameter, which no one match spans.
  EXPECT_EQ(CandidateCount({"createvpc"}), 1u);
  EXPECT_EQ(index_->WordCandidates("describe*s")->size(), 5u);
  EXPECT_EQ(CandidateCount({"vpc", "创建"}), 2u);
}

TEST_F(IndexTest, UnknownWordsReadEverything) {
  EXPECT_FALSE(index_->Candidates({""}, synonyms_).has_value());
  EXPECT_FALSE(index_->Candidates({"update*s"}, synonyms_).has_value());  // not a pattern of the table
  EXPECT_FALSE(index_->Candidates({std::string("\x80\x80")}, synonyms_).has_value());  // not UTF-8
  // A term the index cannot tell leaves the others to narrow.
  EXPECT_EQ(index_->Candidates({"", "keyword"}, synonyms_)->size(), 1u);
}

// find reads a shown hit's action at its place in the product.
TEST_F(IndexTest, RefsGiveProductActionAndPlace) {
  for (uint32_t id = 0; id < entries_.size(); ++id) {
    EntryRef ref = index_->Ref(id);
    EXPECT_EQ(ref.product, entries_[id].product) << id;
    EXPECT_EQ(ref.action, entries_[id].action) << id;
    uint32_t first = id;
    while (first > 0 && entries_[first - 1].product == entries_[id].product) --first;
    EXPECT_EQ(ref.place, id - first) << id;
  }
}

TEST(IndexLoadTest, RefusesWhatItDidNotWrite) {
  std::string bytes = BuildIndex({{"qnet", "网络", "CreateVpc", "创建VPC", "", {}}}, {});
  EXPECT_TRUE(Index::Load(bytes).ok());
  EXPECT_FALSE(Index::Load(bytes.substr(0, bytes.size() - 1)).ok());
  EXPECT_FALSE(Index::Load("QFINDIX1").ok());
  EXPECT_FALSE(Index::Load("").ok());
  std::string other = bytes;
  other[0] = 'X';
  EXPECT_FALSE(Index::Load(other).ok());
  auto index = Index::Load(bytes);
  ASSERT_TRUE(index.ok());
  EXPECT_EQ(index->Ref(0).product, "qnet");
  EXPECT_EQ(index->Ref(0).action, "CreateVpc");
  EXPECT_EQ(index->Ref(1).action, "");  // past the end
}

}  // namespace
}  // namespace qelvo::find
