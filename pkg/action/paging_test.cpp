#include "pkg/action/paging.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace qelvo::action {
namespace {

ActionSpec ListAction(bool query) {
  ActionSpec a;
  a.name = "DescribeThings";
  a.method = "GET";
  if (query) a.queryNames = {"regionID", "pageNo", "pageSize"};
  return a;
}

using ParamMap = json::Object;

std::string ItemId(int64_t i) {
  std::string id = "item-";
  id += std::to_string(i);
  return id;
}

// A list service of total items "item-1" …, answering pageNo/pageSize as
// text (query parameters) or numbers (body parameters), and noting every
// request.
class FakeList {
 public:
  explicit FakeList(int total, bool reportTotalPage = false)
      : total_(total), reportTotalPage_(reportTotalPage) {}

  Result<json::Object> operator()(const ParamMap& params) {
    requests.push_back(params);
    int64_t page = Number(params.at("pageNo")), size = Number(params.at("pageSize"));
    if (failPage && page == *failPage) return Error("API 请求失败: status(503) body: busy");
    if (ignoresPageNo) page = 1;
    if (cap > 0) size = std::min(size, cap);
    json::Array results;
    for (int64_t i = (page - 1) * size + 1; i <= std::min<int64_t>(page * size, total_); ++i) {
      json::Object item;
      item["id"] = json::Value(ItemId(i));
      results.emplace_back(std::move(item));
    }
    json::Object ret{{"currentCount", static_cast<int64_t>(results.size())},
                     {"totalCount", claimedTotal ? *claimedTotal : total_}, {"results", std::move(results)}};
    if (reportPageSize) ret["pageSize"] = size;
    if (reportTotalPage_) ret["totalPage"] = static_cast<double>((total_ + size - 1) / size);
    return json::Object{{"statusCode", 800}, {"requestId", "r-" + std::to_string(page)},
                        {"returnObj", std::move(ret)}};
  }

  static int64_t Number(const json::Value& v) {
    return v.is_string() ? std::stoll(v.as_string()) : static_cast<int64_t>(v.as_number());
  }

  std::vector<ParamMap> requests;
  std::optional<int64_t> failPage;
  bool ignoresPageNo = false;
  int64_t cap = 0;  // the largest page the server answers; 0: none
  bool reportPageSize = false;
  std::optional<int64_t> claimedTotal;  // a totalCount other than the truth

 private:
  int64_t total_;
  bool reportTotalPage_;
};

std::vector<std::string> Ids(const json::Object& answer) {
  std::vector<std::string> ids;
  for (const auto& item : answer.at("returnObj").find("results")->as_array()) ids.push_back(item.find("id")->as_string());
  return ids;
}

std::vector<std::string> Range(int from, int to) {
  std::vector<std::string> ids;
  for (int i = from; i <= to; ++i) ids.push_back(ItemId(i));
  return ids;
}

TEST(PagingTest, MergesEveryPageIntoTheFirstAnswer) {
  std::ostringstream err;
  printer::StatusLine silent(err, false);
  struct Case {
    const char* name;
    int total;
    bool totalPage;
    ParamMap given;
    std::optional<int64_t> maxItems;
    std::vector<std::string> ids;
    size_t requests;
  } cases[] = {
      {"short last page", 25, false, {{"pageSize", "10"}}, {}, Range(1, 25), 3},
      {"empty page after full ones", 20, false, {{"pageSize", "10"}}, {}, Range(1, 20), 3},
      {"totalPage reached", 20, true, {{"pageSize", "10"}}, {}, Range(1, 20), 2},
      {"max items mid-page", 25, false, {{"pageSize", "10"}}, 12, Range(1, 12), 2},
      {"max items on a page end", 25, false, {{"pageSize", "10"}}, 10, Range(1, 10), 1},
      {"user's first page", 25, false, {{"pageSize", "10"}, {"pageNo", "2"}}, {}, Range(11, 25), 2},
      {"default size 50", 60, false, {}, {}, Range(1, 60), 2},
      {"nothing at all", 0, false, {}, {}, {}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeList list(c.total, c.totalPage);
    ParamMap params = c.given;
    params["regionID"] = "r1";
    auto merged = FetchAllPages(ListAction(true), params, c.maxItems, std::ref(list), silent);
    ASSERT_TRUE(merged.ok()) << merged.error().message();
    EXPECT_EQ(Ids(*merged), c.ids);
    EXPECT_EQ(merged->at("returnObj").find("currentCount")->as_number(), static_cast<double>(c.ids.size()));
    EXPECT_EQ(merged->at("requestId"), json::Value("r-" + list.requests[0].at("pageNo").as_string()))
        << "the first page's answer carries the merged list";
    EXPECT_EQ(list.requests.size(), c.requests);
    for (const auto& r : list.requests) EXPECT_EQ(r.at("regionID"), json::Value("r1"));
  }
  EXPECT_EQ(err.str(), "") << "no progress line off a terminal";
}

// A server that caps the size asked for must not cut the list short: the
// page count or the size it reports decides, and a count of items it claims
// but never gave is an error.
TEST(PagingTest, StopsOnlyWhereTheServerSaysTheListEnds) {
  std::ostringstream err;
  printer::StatusLine silent(err, false);
  struct Case {
    const char* name;
    int total;
    int64_t cap;
    bool totalPage, pageSize;
    std::optional<int64_t> claimed;
    size_t requests;
    std::string error;  // empty: every item gathered
  } cases[] = {
      {"capped, page count given", 60, 50, true, false, {}, 2, ""},
      {"capped, size reported", 60, 50, false, true, {}, 2, ""},
      {"capped, size reported, exact end", 100, 50, false, true, {}, 3, ""},
      {"capped, nothing reported", 60, 50, false, false, {}, 1,
       "第 1 页后共获取 50 条，少于 returnObj.totalCount 所说的 60 条"},
      {"count claims more than given", 25, 0, false, false, 30, 1,
       "第 1 页后共获取 25 条，少于 returnObj.totalCount 所说的 30 条"},
      {"count claims fewer", 25, 0, false, false, 20, 1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeList list(c.total, c.totalPage);
    list.cap = c.cap;
    list.reportPageSize = c.pageSize;
    list.claimedTotal = c.claimed;
    auto merged = FetchAllPages(ListAction(true), {{"pageSize", "100"}}, {}, std::ref(list), silent);
    EXPECT_EQ(list.requests.size(), c.requests);
    if (!c.error.empty()) {
      ASSERT_FALSE(merged.ok());
      EXPECT_EQ(merged.error().message(), c.error);
      continue;
    }
    ASSERT_TRUE(merged.ok()) << merged.error().message();
    EXPECT_EQ(Ids(*merged), Range(1, c.total));
  }
}

TEST(PagingTest, PageParametersKeepTheirKind) {
  std::ostringstream err;
  printer::StatusLine silent(err, false);
  FakeList query(15), body(15);
  ASSERT_TRUE(FetchAllPages(ListAction(true), {{"pageSize", "10"}}, {}, std::ref(query), silent).ok());
  ASSERT_TRUE(FetchAllPages(ListAction(false), {{"pageSize", 10}}, {}, std::ref(body), silent).ok());
  ASSERT_EQ(query.requests.size(), 2u);
  EXPECT_EQ(query.requests[1].at("pageNo"), json::Value("2")) << "query parameters travel as text";
  EXPECT_EQ(query.requests[1].at("pageSize"), json::Value("10"));
  ASSERT_EQ(body.requests.size(), 2u);
  EXPECT_TRUE(body.requests[1].at("pageNo").is_int()) << "body parameters as numbers";
  EXPECT_EQ(body.requests[1].at("pageNo").as_int(), 2);

  auto first = FirstPageParams(ListAction(false), {});
  ASSERT_TRUE(first.ok());
  EXPECT_EQ(first->at("pageNo"), json::Value(1));
  EXPECT_EQ(first->at("pageSize"), json::Value(kDefaultPageSize));
  auto bad = FirstPageParams(ListAction(false), {{"pageSize", "ten"}});
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().message(), "pageSize 不是整数: \"ten\"");
  // A number too large for a page is refused, not converted past int64_t.
  for (double huge : {1e300, -1e300, 9.3e18}) {
    auto refused = FirstPageParams(ListAction(false), {{"pageNo", huge}});
    EXPECT_FALSE(refused.ok()) << huge;
  }
}

TEST(PagingTest, AFailingPageFailsTheWholeWithItsNumber) {
  std::ostringstream err;
  printer::StatusLine terminal(err, true);
  FakeList list(45);
  list.failPage = 3;
  auto merged = FetchAllPages(ListAction(true), {{"pageSize", "10"}}, {}, std::ref(list), terminal);
  ASSERT_FALSE(merged.ok());
  EXPECT_EQ(merged.error().message(), "第 3 页: API 请求失败: status(503) body: busy");
  ASSERT_NE(merged.error().cause(), nullptr) << "the call's error stays inside, for a waiter to judge";
  EXPECT_EQ(err.str(),
            "\r\033[K第 1 页，已获取 10 条\r\033[K第 2 页，已获取 20 条\r\033[K")
      << "the progress line is erased before the error is shown";
}

TEST(PagingTest, AServerIgnoringPageNoStopsTheCommand) {
  std::ostringstream err;
  printer::StatusLine silent(err, false);
  FakeList list(100);
  list.ignoresPageNo = true;
  auto merged = FetchAllPages(ListAction(true), {{"pageSize", "10"}}, {}, std::ref(list), silent);
  ASSERT_FALSE(merged.ok());
  EXPECT_EQ(merged.error().message(), "第 2 页与第 1 页相同：服务端没有按 pageNo 翻页，已停止");
  EXPECT_EQ(list.requests.size(), 2u);
}

}  // namespace
}  // namespace qelvo::action
