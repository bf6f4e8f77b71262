#include "pkg/action/paging.h"

#include <charconv>
#include <cmath>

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

const json::Array* Results(const json::Object& answer) {
  auto ret = answer.find("returnObj");
  if (ret == answer.end()) return nullptr;
  const json::Value* results = ret->second.find("results");
  return results != nullptr && results->is_array() ? &results->as_array() : nullptr;
}

// A number of the answer's returnObj, when it is one.
std::optional<double> ReturnNumber(const json::Object& answer, std::string_view name) {
  auto ret = answer.find("returnObj");
  if (ret == answer.end()) return std::nullopt;
  const json::Value* value = ret->second.find(name);
  if (value == nullptr || !value->is_number()) return std::nullopt;
  return value->as_number();
}

// Where the answer counts its pages, their count decides; otherwise an
// empty page, or one shorter than the size the server used (it may cap the
// size asked for, and says so in returnObj.pageSize when it does).
bool LastPage(const json::Object& answer, int64_t page, size_t count, int64_t asked) {
  if (count == 0) return true;
  if (auto total = ReturnNumber(answer, "totalPage")) return static_cast<double>(page) >= *total;
  auto used = ReturnNumber(answer, "pageSize");
  double size = used && *used > 0 ? *used : static_cast<double>(asked);
  return static_cast<double>(count) < size;
}

json::Object Merge(json::Object first, json::Array items) {
  auto ret = first.find("returnObj");
  if (ret == first.end() || !ret->second.is_object()) return first;
  json::Object& obj = ret->second.as_object();
  obj["currentCount"] = json::Value(static_cast<int64_t>(items.size()));
  obj["results"] = json::Value(std::move(items));
  return first;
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

Result<json::Object> FetchAllPages(const ActionSpec& action, const json::Object& params,
                                   std::optional<int64_t> maxItems, const PageCall& call,
                                   printer::StatusLine& status) {
  auto pageParams = FirstPageParams(action, params);
  if (!pageParams.ok()) return pageParams.error();
  int64_t page = IntegerParam(*pageParams, kPageNoParam, 1).value();
  int64_t size = IntegerParam(*pageParams, kPageSizeParam, kDefaultPageSize).value();
  const int64_t firstPage = page;
  std::optional<json::Object> first;
  std::optional<double> totalCount;
  bool capped = false;
  json::Array items;
  json::Array previous;
  for (;; ++page) {
    (*pageParams)[kPageNoParam] = ParamValue(action, kPageNoParam, page);
    auto answer = call(*pageParams);
    if (!answer.ok()) {
      status.Clear();
      std::string prefix = Fill(msg::kPageFailed, {std::to_string(page)});
      return Error::Wrap(prefix + answer.error().message(), answer.error());
    }
    const json::Array* results = Results(*answer);
    size_t count = results != nullptr ? results->size() : 0;
    // A server that ignores pageNo answers the same full page for ever;
    // stopping here keeps the command from looping and merging duplicates.
    if (count > 0 && *results == previous) {
      status.Clear();
      return Error(Fill(msg::kPageRepeated, {std::to_string(page), std::to_string(page - 1)}));
    }
    for (size_t i = 0; i < count && !(maxItems && static_cast<int64_t>(items.size()) >= *maxItems); ++i) {
      items.push_back((*results)[i]);
    }
    status.Show(Fill(msg::kPageProgress, {std::to_string(page), std::to_string(items.size())}));
    totalCount = ReturnNumber(*answer, "totalCount");
    capped = maxItems && static_cast<int64_t>(items.size()) >= *maxItems;
    bool last = capped || LastPage(*answer, page, count, size);
    if (!last) previous = *results;  // before the answer moves away
    if (!first) first = std::move(*answer);
    if (last) break;
  }
  status.Clear();
  // Only a walk from the first page can be held to the whole count.
  if (!capped && firstPage == 1 && totalCount && static_cast<double>(items.size()) < *totalCount) {
    return Error(Fill(msg::kPagesShort, {std::to_string(page), std::to_string(items.size()),
                                         json::DefaultText(json::Value(*totalCount))}));
  }
  return Merge(std::move(*first), std::move(items));
}

}  // namespace qelvo::action
