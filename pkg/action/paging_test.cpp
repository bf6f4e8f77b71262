/*
 * Tests FetchAllPages and FirstPageParams against FakeList, a callable that plays a paged list
 * service and records every request, and FingerprintOf directly. Table-driven cases check where
 * paging stops, that page parameters keep their text or number kind, and how a failing page, a
 * repeated page or the byte limit ends a run. The last test checks that the document merge prints
 * exactly as a Value-tree merge does through QueryAndPrint. A StatusLine built with false writes
 * nothing; the one built with true shows the progress escapes.
 */
#include "pkg/action/paging.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "pkg/action/fingerprint.h"
#include "pkg/action/runner.h"
#include "pkg/json/json.h"

namespace qelvo::action {
namespace {

// With true, pageNo and pageSize are query parameters and travel as text; with false queryNames is
// empty and they go into the body as numbers.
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

  // The request is recorded before failPage is checked, so a failing page still counts as a
  // request.
  Result<Page> operator()(const ParamMap& params) {
    requests.push_back(params);
    // Number reads both text and numbers, so one fake serves query and body actions.
    int64_t page = Number(params.at("pageNo")), size = Number(params.at("pageSize"));
    if (failPage && page == *failPage) return Error("API 请求失败: status(503) body: busy");
    if (ignoresPageNo) page = 1;
    // With cycle 2, pages 1, 2, 3, 4 serve 1, 2, 1, 2, so page 3 repeats page 1's items.
    if (cycle > 0) page = (page - 1) % cycle + 1;
    if (cap > 0) size = std::min(size, cap);
    json::Array results;
    // Page p of size s holds items (p-1)*s+1 to min(p*s, total): total 25, size 10, page 3 gives
    // 21..25; page 4 starts at 31 and gives none.
    for (int64_t i = (page - 1) * size + 1; i <= std::min<int64_t>(page * size, total_); ++i) {
      json::Object item;
      item["id"] = json::Value(ItemId(i));
      results.emplace_back(std::move(item));
    }
    json::Object ret{{"currentCount", static_cast<int64_t>(results.size())},
                     {"totalCount", claimedTotal ? *claimedTotal : total_}, {"results", std::move(results)}};
    if (reportPageSize) ret["pageSize"] = size;
    // Rounds up with the size already capped: total 60 capped at 50 gives 2; total 20 at size 10
    // gives 2.
    if (reportTotalPage_) ret["totalPage"] = static_cast<double>((total_ + size - 1) / size);
    // requestId names the page served, so a test can tell which page's top-level members the
    // merged answer kept.
    json::Value answer(json::Object{{"statusCode", 800}, {"requestId", "r-" + std::to_string(page)},
                                    {"returnObj", std::move(ret)}});
    // bytes is the encoded answer's length, which counts against limits.answerBytes.
    return Page{json::Document::FromValue(answer), json::Encode(answer)->size()};
  }

  static int64_t Number(const json::Value& v) {
    return v.is_string() ? std::stoll(v.as_string()) : static_cast<int64_t>(v.as_number());
  }

  std::vector<ParamMap> requests;
  std::optional<int64_t> failPage;
  bool ignoresPageNo = false;
  int64_t cycle = 0;  // a server serving this many pages over and over; 0: none
  int64_t cap = 0;  // the largest page the server answers; 0: none
  bool reportPageSize = false;
  std::optional<int64_t> claimedTotal;  // a totalCount other than the truth

 private:
  int64_t total_;
  bool reportTotalPage_;
};

// The ids of returnObj.results, in order.
std::vector<std::string> Ids(const json::Document& answer) {
  std::vector<std::string> ids;
  answer.root().find("returnObj").find("results").ForEachElement(
      [&](json::Document::Ref item) { ids.emplace_back(item.find("id").as_string()); });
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
  // Expected results: 25 items at size 10 come as 10, 10, 5, and the short third page ends the
  // walk. 20 items need a third, empty page unless totalPage 2 stops after page 2. maxItems 12
  // takes all of page 1 and 2 of page 2. maxItems 10 stops after page 1. pageNo 2 gives 11..20,
  // then 21..25. The default size 50 fetches 60 items as 50, then 10. No items ends after one
  // empty page.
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
    // PageLimits{c.maxItems} leaves answerBytes at its maximum; std::ref keeps the call on this
    // FakeList rather than on a copy inside the std::function, so its requests can be read
    // afterwards.
    auto merged = FetchAllPages(ListAction(true), params, PageLimits{c.maxItems}, std::ref(list), silent);
    ASSERT_TRUE(merged.ok()) << merged.error().message();
    EXPECT_EQ(Ids(*merged), c.ids);
    EXPECT_EQ(merged->root().find("returnObj").find("currentCount").as_double(), static_cast<double>(c.ids.size()));
    // requests[0] holds the user's pageNo or "1", as text because the action is a query one.
    EXPECT_EQ(merged->root().find("requestId").as_string(), "r-" + list.requests[0].at("pageNo").as_string())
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
  // Expected results: with cap 50, totalPage is 2, so 60 items take 2 requests. A reported
  // pageSize of 50 makes a 10-item page the last. 100 items come as 50, 50 and then an empty page.
  // With nothing reported, 50 items fall short of the 100 asked, so the walk stops, and 50 <
  // totalCount 60 fails it. A claimed 30 over 25 given fails; a claimed 20 does not.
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
    // No maxItems is set, so the totalCount check always applies when page 1 is the start.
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
  // The same 15 items and size 10 from a query action and from a body action; each takes 2 pages.
  ASSERT_TRUE(FetchAllPages(ListAction(true), {{"pageSize", "10"}}, {}, std::ref(query), silent).ok());
  ASSERT_TRUE(FetchAllPages(ListAction(false), {{"pageSize", 10}}, {}, std::ref(body), silent).ok());
  ASSERT_EQ(query.requests.size(), 2u);
  EXPECT_EQ(query.requests[1].at("pageNo"), json::Value("2")) << "query parameters travel as text";
  EXPECT_EQ(query.requests[1].at("pageSize"), json::Value("10"));
  ASSERT_EQ(body.requests.size(), 2u);
  EXPECT_TRUE(body.requests[1].at("pageNo").is_int()) << "body parameters as numbers";
  EXPECT_EQ(body.requests[1].at("pageNo").as_int(), 2);

  // With neither parameter given, a body action gets the numbers 1 and 50.
  auto first = FirstPageParams(ListAction(false), {});
  ASSERT_TRUE(first.ok());
  EXPECT_EQ(first->at("pageNo"), json::Value(1));
  EXPECT_EQ(first->at("pageSize"), json::Value(kDefaultPageSize));
  auto bad = FirstPageParams(ListAction(false), {{"pageSize", "ten"}});
  ASSERT_FALSE(bad.ok());
  // The value in the message is its JSON encoding, quotes included.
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
  // 45 items with page 3 failing: pages 1 and 2 show their progress, then the run ends.
  FakeList list(45);
  list.failPage = 3;
  auto merged = FetchAllPages(ListAction(true), {{"pageSize", "10"}}, {}, std::ref(list), terminal);
  ASSERT_FALSE(merged.ok());
  EXPECT_EQ(merged.error().message(), "第 3 页: API 请求失败: status(503) body: busy");
  ASSERT_NE(merged.error().cause(), nullptr) << "the call's error stays inside, for a waiter to judge";
  // Every Show and the final Clear begin with a carriage return and an erase-line escape, so the
  // third erase is the Clear before the error.
  EXPECT_EQ(err.str(),
            "\r\033[K第 1 页，已获取 10 条\r\033[K第 2 页，已获取 20 条\r\033[K")
      << "the progress line is erased before the error is shown";
}

TEST(PagingTest, AServerIgnoringPageNoStopsTheCommand) {
  std::ostringstream err;
  printer::StatusLine silent(err, false);
  // Page 2 serves page 1's items again, their fingerprints match, and the run ends after 2
  // requests.
  FakeList list(100);
  list.ignoresPageNo = true;
  auto merged = FetchAllPages(ListAction(true), {{"pageSize", "10"}}, {}, std::ref(list), silent);
  ASSERT_FALSE(merged.ok());
  EXPECT_EQ(merged.error().message(), "第 2 页与第 1 页相同：服务端没有按 pageNo 翻页，已停止");
  EXPECT_EQ(list.requests.size(), 2u);
}

// A server serving pages in a cycle is caught at the first page seen
// before, however far back.
TEST(PagingTest, APageSeenAnywhereBeforeStopsTheCommand) {
  std::ostringstream err;
  printer::StatusLine silent(err, false);
  struct Case {
    int64_t cycle;
    std::string error;
    size_t requests;
  } cases[] = {
      {1, "第 2 页与第 1 页相同：服务端没有按 pageNo 翻页，已停止", 2},
      {2, "第 3 页与第 1 页相同：服务端没有按 pageNo 翻页，已停止", 3},
      {3, "第 4 页与第 1 页相同：服务端没有按 pageNo 翻页，已停止", 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cycle);
    FakeList list(100);
    list.cycle = c.cycle;
    auto merged = FetchAllPages(ListAction(true), {{"pageSize", "10"}}, {}, std::ref(list), silent);
    ASSERT_FALSE(merged.ok());
    EXPECT_EQ(merged.error().message(), c.error);
    EXPECT_EQ(list.requests.size(), c.requests);
  }
}

// Equal values, whatever their members' order, have one fingerprint; any
// difference of kind, length or content gives another.
TEST(PagingTest, FingerprintsTellValuesApart) {
  // Decodes one text and fingerprints its root.
  auto print = [](const char* text) {
    auto doc = json::Document::DecodeFirst(text);
    EXPECT_TRUE(doc.ok()) << text;
    auto fp = FingerprintOf(doc->root());
    EXPECT_TRUE(fp.ok());
    return *fp;
  };
  struct Case {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {R"([{"a":1,"b":"x"}])", R"([{"b":"x","a":1}])", true},
      {R"([0])", R"([-0.0])", true},
      {R"([1])", R"([1.0])", true},
      {R"(["ab","c"])", R"(["a","bc"])", false},
      {R"([{"a":1}])", R"([{"a":"1"}])", false},
      {R"([[1],2])", R"([[1,2]])", false},
      {R"([{"ab":""}])", R"([{"a":"b"}])", false},
      {R"([null])", R"([false])", false},
      {R"([true])", R"([false])", false},
      {R"([{}])", R"([[]])", false},
      {R"(["中文"])", R"(["中文 "])", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    EXPECT_EQ(print(c.a) == print(c.b), c.same);
  }
}

// The pages of one run count against the answer limit together: past it
// the whole fails, naming the limit and the page that passed it.
TEST(PagingTest, PagesTogetherStayWithinTheAnswerLimit) {
  std::ostringstream err;
  printer::StatusLine silent(err, false);
  FakeList sizes(25);
  // A first run records the three requests for 25 items at size 10; replaying each on a fresh
  // FakeList gives each page's byte size, since the fake's answer depends only on its parameters.
  ASSERT_TRUE(FetchAllPages(ListAction(true), {{"pageSize", "10"}}, {}, std::ref(sizes), silent).ok());
  uint64_t firstTwo = 0, all = 0;
  for (size_t i = 0; i < sizes.requests.size(); ++i) {
    FakeList one(25);
    uint64_t bytes = one(sizes.requests[i])->bytes;
    all += bytes;
    if (i < 2) firstTwo += bytes;
  }
  struct Case {
    uint64_t limit;
    std::string error;
    size_t requests;
  } cases[] = {
      {all, "", 3},
      {all - 1, "第 3 页: the pages together are larger than " + std::to_string(all - 1) +
                    " bytes, the limit that QELVO_MAX_ANSWER_BYTES sets", 3},
      {firstTwo - 1, "第 2 页: the pages together are larger than " + std::to_string(firstTwo - 1) +
                         " bytes, the limit that QELVO_MAX_ANSWER_BYTES sets", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.limit);
    FakeList list(25);
    auto merged = FetchAllPages(ListAction(true), {{"pageSize", "10"}}, PageLimits{{}, c.limit}, std::ref(list), silent);
    EXPECT_EQ(list.requests.size(), c.requests);
    if (c.error.empty()) {
      ASSERT_TRUE(merged.ok()) << merged.error().message();
      EXPECT_EQ(Ids(*merged), Range(1, 25));
    } else {
      ASSERT_FALSE(merged.ok());
      EXPECT_EQ(merged.error().message(), c.error);
    }
  }
}

// How pages were merged before, through Value trees: the first page's
// answer with returnObj's currentCount and results replaced.
json::Document MergedAsValues(const std::vector<std::string>& pages, size_t served) {
  json::Value first = json::Document::DecodeFirst(pages[0])->root().ToValue();
  json::Array items;
  for (size_t i = 0; i < served; ++i) {
    json::Value page = json::Document::DecodeFirst(pages[i])->root().ToValue();
    const json::Value* ret = page.find("returnObj");
    const json::Value* results = ret != nullptr ? ret->find("results") : nullptr;
    if (results == nullptr || !results->is_array()) continue;
    for (const json::Value& item : results->as_array()) items.push_back(item);
  }
  json::Object& object = first.as_object();
  auto ret = object.find("returnObj");
  if (ret != object.end() && ret->second.is_object()) {
    ret->second.as_object()["currentCount"] = json::Value(static_cast<int64_t>(items.size()));
    ret->second.as_object()["results"] = json::Value(std::move(items));
  }
  return json::Document::FromValue(first);
}

// An error becomes text, so two runs that fail alike also compare equal.
std::string Printed(const json::Document& answer, const char* format, const char* query) {
  std::ostringstream out;
  Status st = QueryAndPrint(out, format, query, answer);
  return st.ok() ? out.str() : "error: " + st.error().message();
}

// Merging on the compact documents prints what merging through values
// printed, byte for byte, in every format and through a query.
TEST(PagingTest, MergedDocumentPrintsAsTheValueMergeDid) {
  // 300 sevens make integers far beyond the range of int64_t and the precision of a double.
  const std::string digits(300, '7');
  // Keys run k40 down to k1, out of order, so a reordering of members would show in the printed
  // output.
  const std::string wideObject = [] {
    std::string o = "{";
    for (int k = 40; k > 0; --k) o += "\"k" + std::to_string(k) + "\":" + std::to_string(k) + (k > 1 ? "," : "}");
    return o;
  }();
  // Answers with members out of key order ("zzz" before "aaa") and currentCount before results;
  // more adds returnObj members just before results.
  auto page = [](const std::string& results, const std::string& more = "") {
    return R"({"statusCode":800,"zzz":"last","aaa":[1,{"b":2}],"returnObj":{"marker":99,"currentCount":2,)" +
           more + R"("results":)" + results + "}}";
  };
  // Expected results: at pageSize 2, a first page of 2 items asks for a second page. An empty or
  // results-less second page ends the walk. An empty first page ends it at once. Without a
  // returnObj object, the first answer is printed unchanged.
  const std::vector<std::pair<std::string, std::vector<std::string>>> sets = {
      {"CJK and escapes",
       {page(R"([{"name":"中文名称é","note":"tab\t\"q\" \\ \u0001 \u2028 \ud83d\ude00 \ud800 end"},{"name":"日本語"}])"),
        page(R"([{"name":"한국어","note":"\/slash\r\n"}])")}},
      {"numbers of many digits",
       {page("[{\"n\":" + digits + ",\"f\":0.1,\"z\":-0,\"e\":1E+2},{\"n\":123456789012345678901234567890}]"),
        page("[{\"n\":-" + digits + ".5e-10,\"tiny\":5e-324}]")}},
      {"empty last page", {page(R"([{"id":"a"},{"id":"b"}])"), page("[]")}},
      {"no results on the last page", {page(R"([{"id":"a"},{"id":"b"}])"), R"({"returnObj":{}})"}},
      {"empty first page", {page("[]")}},
      {"kinds and duplicate keys",
       {page(R"([{"a":1,"a":2,"b":null,"c":[true,false,[]],"d":{}},{"x":"y"}])", R"("pageSize":2,)"),
        page("[" + wideObject + "]")}},
      {"no returnObj", {R"({"statusCode":800,"results":[1,2]})"}},
      {"returnObj not an object", {R"({"returnObj":"none"})"}},
  };
  for (const auto& set : sets) {
    const auto& pages = set.second;
    SCOPED_TRACE(set.first);
    std::ostringstream err;
    printer::StatusLine silent(err, false);
    size_t served = 0;
    // Serves pages[n-1], or an empty results page beyond them; served keeps the highest pageNo
    // asked for, and bytes 0 keeps the limit out of play.
    auto call = [&](const ParamMap& params) -> Result<Page> {
      size_t n = static_cast<size_t>(std::stoll(params.at("pageNo").as_string()));
      served = std::max(served, n);
      auto doc = json::Document::DecodeFirst(n <= pages.size() ? pages[n - 1] : R"({"returnObj":{"results":[]}})");
      if (!doc.ok()) return doc.error();
      return Page{std::move(*doc), 0};
    };
    auto merged = FetchAllPages(ListAction(true), {{"pageSize", "2"}}, {}, call, silent);
    ASSERT_TRUE(merged.ok()) << merged.error().message();
    // Each set's pages end the walk themselves, never reaching the fallback page.
    ASSERT_LE(served, pages.size());
    json::Document before = MergedAsValues(pages, served);
    for (const char* format : {"json", "table", "text", "yaml", "csv"}) {
      for (const char* query : {"", "returnObj.results", "returnObj.results[].name"}) {
        SCOPED_TRACE(std::string(format) + " " + query);
        EXPECT_EQ(Printed(*merged, format, query), Printed(before, format, query));
      }
    }
  }
}

}  // namespace
}  // namespace qelvo::action
