#include "sandbox/gateway/auth.h"

#include <ctime>

#include "sandbox/gateway/messages.h"
#include "sandbox/gateway/reply.h"
#include "sandbox/gateway/signature.h"

namespace qelvo::sandbox {
namespace {

bool AllDigits(std::string_view s) {
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

int Number(std::string_view s) {
  int n = 0;
  for (char c : s) n = n * 10 + (c - '0');
  return n;
}

}  // namespace

std::optional<std::chrono::sys_seconds> ParseGwxDate(std::string_view text) {
  if (text.size() != 16 || text[8] != 'T' || text[15] != 'Z' || !AllDigits(text.substr(0, 8)) ||
      !AllDigits(text.substr(9, 6))) {
    return std::nullopt;
  }
  using namespace std::chrono;
  year_month_day day{year(Number(text.substr(0, 4))), month(Number(text.substr(4, 2))),
                     std::chrono::day(Number(text.substr(6, 2)))};
  int h = Number(text.substr(9, 2)), m = Number(text.substr(11, 2)), s = Number(text.substr(13, 2));
  if (!day.ok() || h > 23 || m > 59 || s > 59) return std::nullopt;
  return sys_days(day) + hours(h) + minutes(m) + seconds(s);
}

std::string FormatGwxDate(TimePoint t) {
  std::time_t secs = std::chrono::system_clock::to_time_t(t);
  std::tm tm{};
  gmtime_r(&secs, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
  return buf;
}

Result<std::string> Authenticate(const HttpRequest& request, std::string_view canonical_query,
                                 const Credentials& credentials, TimePoint now) {
  std::string_view header = request.Header("Gwx-Authorization");
  if (header.empty()) {
    return Reject(401, "MissingAuthorization", std::string(msg::kMissingAuthorization));
  }
  auto auth = ParseAuthorization(header);
  if (!auth) return auth.error();
  std::string_view date = request.Header("Gwx-Date");
  if (date.empty()) return Reject(401, "MissingDate", std::string(msg::kMissingDate));
  auto when = ParseGwxDate(date);
  if (!when) return Reject(401, "MalformedDate", msg::MalformedDate(date));
  std::string_view request_id = request.Header("Qelvo-Gwx-Request-Id");
  if (request_id.empty()) return Reject(401, "MissingRequestId", std::string(msg::kMissingRequestId));
  auto secret = credentials.find(auth->access_key);
  if (secret == credentials.end()) {
    return Reject(401, "UnknownAccessKey", msg::UnknownAccessKey(auth->access_key));
  }

  std::string to_sign = StringToSign(request_id, date, canonical_query, request.body);
  if (!SignaturesEqual(auth->signature, Sign(auth->access_key, secret->second, date, to_sign))) {
    return Reject(403, "SignatureMismatch", msg::SignatureMismatch(auth->access_key),
                  {{"stringToSign", to_sign}});
  }
  // Compared in seconds: a date of a far year must not overflow the clock's
  // finer unit.
  auto now_seconds = std::chrono::floor<std::chrono::seconds>(now);
  if (*when > now_seconds + kDateTolerance || *when < now_seconds - kDateTolerance) {
    return Reject(403, "StaleDate", msg::StaleDate(date, FormatGwxDate(now), kDateTolerance.count()));
  }
  return std::move(auth->access_key);
}

}  // namespace qelvo::sandbox
