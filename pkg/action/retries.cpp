/*
 * Turns the retries setting into a count, decides whether a call may be sent more than once, and
 * builds the request core's retry options from a policy. The runner calls MayRepeat first and sets
 * the count to zero when it says no, so RetryOptions then returns nothing.
 */
#include "pkg/action/retries.h"

#include <charconv>

#include "pkg/action/messages.h"
#include "pkg/base/strings.h"

namespace qelvo::action {
namespace {

constexpr char kClientToken[] = "clientToken";
// Nine digits keep every accepted value below 1000000000, so it fits in an int, and retries plus
// one still fits in the unsigned Attempts count.
constexpr size_t kMaxDigits = 9;

}  // namespace

Result<int> ParseRetries(std::string_view text) {
  std::string_view trimmed = TrimSpace(text);
  if (trimmed.empty()) return 0;
  int n = -1;
  auto [end, ec] = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), n);
  // from_chars rejects a leading '+', and the end check rejects trailing text: "2x" and "0x2" stop
  // after their leading digits, "1.5" stops at the dot. The length check rejects "1000000000".
  if (ec != std::errc() || end != trimmed.data() + trimmed.size() || n < 0 || trimmed.size() > kMaxDigits) {
    return Error(Fill(msg::kBadRetries, {Quote(text)}));
  }
  return n;
}

bool MayRepeat(const ActionSpec& action, const json::Object& params) {
  if (!action.ChangesState()) return true;
  auto token = params.find(kClientToken);
  if (token == params.end() || token->second.is_null()) return false;
  // A string token counts only if non-empty. A token of any other non-null type counts as present.
  return !token->second.is_string() || !token->second.as_string().empty();
}

std::vector<core::RetryOption> RetryOptions(const RetryPolicy& policy) {
  if (policy.retries <= 0) return {};
  return {[policy](core::retryOption& o) {
    o.maxDelay = policy.longestPause;
    // Attempts includes the first try, so retries 2 gives 3 attempts.
    o.options.push_back(core::retry::Attempts(static_cast<unsigned>(policy.retries) + 1));
    o.options.push_back(core::retry::Delay(policy.firstPause));
    o.options.push_back(core::retry::MaxJitter(policy.jitter));
    o.options.push_back(core::retry::MaxDelay(policy.longestPause));
  }};
}

}  // namespace qelvo::action
