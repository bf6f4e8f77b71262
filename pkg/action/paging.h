// Every page of a paged list action (--all-pages, --max-items): the pages
// are fetched one after the other and merged into the first page's answer,
// so that --cli-query and the table see one list. Pages stay compact
// documents throughout: the merged answer is one more, copied from them.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>

#include "pkg/action/action.h"
#include "pkg/base/error.h"
#include "pkg/json/document.h"
#include "pkg/json/value.h"
#include "pkg/printer/status_line.h"

namespace qelvo::action {

inline constexpr char kPageNoParam[] = "pageNo";
inline constexpr char kPageSizeParam[] = "pageSize";
inline constexpr int64_t kDefaultPageSize = 50;

// One page's answer, and its size as it came (its body's bytes).
struct Page {
  json::Document answer;
  uint64_t bytes = 0;
};

// One call with the given parameters.
using PageCall = std::function<Result<Page>(const json::Object&)>;

struct PageLimits {
  std::optional<int64_t> maxItems;
  // The answer limit, which the pages of one run share.
  uint64_t answerBytes = std::numeric_limits<uint64_t>::max();
};

// The parameters of the first page: pageNo and pageSize as the user gave
// them, else 1 and kDefaultPageSize (as text where they are query
// parameters, like a flag's value; as numbers in the body).
Result<json::Object> FirstPageParams(const ActionSpec& action, json::Object params);

// Fetches pages from the first until returnObj.totalPage is reached (where
// the answer gives it), a page holds no items or, without a page count,
// fewer items than the size the server used (returnObj.pageSize when
// reported, else the size asked), or maxItems items were gathered. Gathered
// from page 1 without reaching maxItems, fewer items than the last page's
// returnObj.totalCount fail the whole. The answer is the first page's, with
// returnObj.results holding every page's items in order (the first
// maxItems) and returnObj.currentCount their number. A failing page fails
// the whole with "第 N 页: <the call's error>"; so do pages whose sizes
// together pass limits.answerBytes, and a page whose items repeat those of
// any earlier page (a server that ignores pageNo, or serves pages in a
// cycle). status shows the count as it grows.
Result<json::Document> FetchAllPages(const ActionSpec& action, const json::Object& params, const PageLimits& limits,
                                     const PageCall& call, printer::StatusLine& status);

}  // namespace qelvo::action
