#include "pkg/action/paging.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <vector>

#include "pkg/action/fingerprint.h"
#include "pkg/action/messages.h"
#include "pkg/base/strings.h"
#include "pkg/json/json.h"

namespace qelvo::action {
namespace {

// A page number or size as the user gave it: a flag's text (query
// parameters) or a number (body parameters, --body).
Result<int64_t> IntegerParam(const json::Object& params, const char* name, int64_t fallback) {
  auto it = params.find(name);
  if (it == params.end() || it->second.is_null()) return fallback;
  const json::Value& v = it->second;
  if (v.is_int()) return v.as_int();
  // Past ±2^62 a double no longer names a page anyone asked for, and the
  // conversion of one beyond int64_t would be undefined.
  if (v.is_double() && v.as_double() == std::trunc(v.as_double()) && std::fabs(v.as_double()) < 0x1p62) {
    return static_cast<int64_t>(v.as_double());
  }
  if (v.is_string()) {
    const std::string& text = v.as_string();
    int64_t n = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec == std::errc() && end == text.data() + text.size()) return n;
  }
  auto shown = json::Encode(v);
  return Error(Fill(msg::kPageNumberNotInteger, {name, shown.ok() ? *shown : json::DefaultText(v)}));
}

// Query parameters travel as text, like the flag's own value; body
// parameters as numbers.
json::Value ParamValue(const ActionSpec& action, const char* name, int64_t n) {
  if (action.queryNames.count(name) != 0) return json::Value(std::to_string(n));
  return json::Value(n);
}

using Ref = json::Document::Ref;

Ref Results(const json::Document& answer) {
  Ref results = answer.root().find("returnObj").find("results");
  return results.is_array() ? results : Ref();
}

// A number of the answer's returnObj, when it is one.
std::optional<double> ReturnNumber(const json::Document& answer, std::string_view name) {
  Ref value = answer.root().find("returnObj").find(name);
  json::Kind kind = value.kind();
  if (kind != json::Kind::kDouble && kind != json::Kind::kInt) return std::nullopt;
  return value.as_double();
}

// Where the answer counts its pages, their count decides; otherwise an
// empty page, or one shorter than the size the server used (it may cap the
// size asked for, and says so in returnObj.pageSize when it does).
bool LastPage(const json::Document& answer, int64_t page, size_t count, int64_t asked) {
  if (count == 0) return true;
  if (auto total = ReturnNumber(answer, "totalPage")) return static_cast<double>(page) >= *total;
  auto used = ReturnNumber(answer, "pageSize");
  double size = used && *used > 0 ? *used : static_cast<double>(asked);
  return static_cast<double>(count) < size;
}

// A page kept until its items are copied, and how many of them are taken.
struct Gathered {
  std::optional<json::Document> answer;
  size_t taken = 0;
};

// The first page's answer with returnObj.results replaced by the items
// taken from every page, in order, and returnObj.currentCount by their
// number; a page is let go as soon as its items are copied. Without a
// returnObj object the first answer stays as it is.
json::Document Merge(std::vector<Gathered>& pages, size_t count) {
  json::Document& first = *pages.front().answer;
  Ref ret = first.root().find("returnObj");
  if (!ret.is_object()) return std::move(first);
  // The first page's own members are all copied before its items.
  json::DocumentWriter out;
  out.BeginObject();
  for (size_t i = 0, n = first.root().size(); i < n; ++i) {
    Ref member = first.root().member(i);
    if (member.key() != "returnObj") out.Add(member, member.key());
  }
  out.BeginObject("returnObj");
  for (size_t i = 0, n = ret.size(); i < n; ++i) {
    Ref member = ret.member(i);
    if (member.key() != "currentCount" && member.key() != "results") out.Add(member, member.key());
  }
  out.AddNumber(static_cast<double>(count), "currentCount");
  out.BeginArray("results");
  for (size_t p = 0; p < pages.size(); ++p) {
    size_t left = pages[p].taken;
    Ref item = left > 0 ? Results(*pages[p].answer).element(0) : Ref();
    for (; left > 0; --left, item = item.following()) out.Add(item);
    pages[p].answer.reset();
  }
  out.End();  // results
  out.End();  // returnObj
  out.End();  // the answer
  return out.Finish();
}

}  // namespace

Result<json::Object> FirstPageParams(const ActionSpec& action, json::Object params) {
  auto first = IntegerParam(params, kPageNoParam, 1);
  if (!first.ok()) return first.error();
  auto size = IntegerParam(params, kPageSizeParam, kDefaultPageSize);
  if (!size.ok()) return size.error();
  if (params.count(kPageNoParam) == 0 || params[kPageNoParam].is_null()) {
    params[kPageNoParam] = ParamValue(action, kPageNoParam, *first);
  }
  if (params.count(kPageSizeParam) == 0 || params[kPageSizeParam].is_null()) {
    params[kPageSizeParam] = ParamValue(action, kPageSizeParam, *size);
  }
  return params;
}

Result<json::Document> FetchAllPages(const ActionSpec& action, const json::Object& params, const PageLimits& limits,
                                     const PageCall& call, printer::StatusLine& status) {
  auto pageParams = FirstPageParams(action, params);
  if (!pageParams.ok()) return pageParams.error();
  int64_t page = IntegerParam(*pageParams, kPageNoParam, 1).value();
  int64_t size = IntegerParam(*pageParams, kPageSizeParam, kDefaultPageSize).value();
  const int64_t firstPage = page;
  const std::optional<int64_t>& maxItems = limits.maxItems;
  std::optional<double> totalCount;
  bool capped = false;
  size_t items = 0;
  uint64_t bytes = 0;
  std::vector<Gathered> pages;
  std::map<Fingerprint, int64_t> seen;  // the page each list of items came on first
  for (;; ++page) {
    (*pageParams)[kPageNoParam] = ParamValue(action, kPageNoParam, page);
    auto answer = call(*pageParams);
    if (!answer.ok()) {
      status.Clear();
      std::string prefix = Fill(msg::kPageFailed, {std::to_string(page)});
      return Error::Wrap(prefix + answer.error().message(), answer.error());
    }
    // What the pages hold together is one answer, held by the same limit.
    bytes += answer->bytes;
    if (bytes > limits.answerBytes) {
      status.Clear();
      return Error(Fill(msg::kPagesTooLarge, {std::to_string(page), std::to_string(limits.answerBytes)}));
    }
    Ref results = Results(answer->answer);
    size_t count = results.size();
    // A server that ignores pageNo, or serves a cycle of pages, would keep
    // the command looping and merging duplicates.
    if (count > 0) {
      auto fingerprint = FingerprintOf(results);
      if (!fingerprint.ok()) {
        status.Clear();
        return fingerprint.error();
      }
      auto [earlier, added] = seen.emplace(*fingerprint, page);
      if (!added) {
        status.Clear();
        return Error(Fill(msg::kPageRepeated, {std::to_string(page), std::to_string(earlier->second)}));
      }
    }
    size_t taken = count;
    if (maxItems) taken = std::min<size_t>(count, static_cast<size_t>(std::max<int64_t>(*maxItems, 0)) - items);
    items += taken;
    status.Show(Fill(msg::kPageProgress, {std::to_string(page), std::to_string(items)}));
    totalCount = ReturnNumber(answer->answer, "totalCount");
    capped = maxItems && static_cast<int64_t>(items) >= *maxItems;
    bool last = capped || LastPage(answer->answer, page, count, size);
    // Only the first page's whole answer is needed again, and the others'
    // items: a page that gives none goes at once.
    if (pages.empty() || taken > 0) pages.push_back(Gathered{std::move(answer->answer), taken});
    if (last) break;
  }
  status.Clear();
  // Only a walk from the first page can be held to the whole count.
  if (!capped && firstPage == 1 && totalCount && static_cast<double>(items) < *totalCount) {
    return Error(Fill(msg::kPagesShort, {std::to_string(page), std::to_string(items),
                                         json::DefaultText(json::Value(*totalCount))}));
  }
  return Merge(pages, items);
}

}  // namespace qelvo::action
