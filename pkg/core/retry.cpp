#include "pkg/core/retry.h"

#include <array>
#include <cctype>
#include <limits>

#include "pkg/core/messages.h"

namespace qelvo::core {

RetryError::RetryError(int status, std::string_view body, std::shared_ptr<const HttpResponse> rsp,
                       Duration retryAfter)
    : Status(status), Rsp(std::move(rsp)), RetryAfter(retryAfter), text_(messages::StatusBody(status, body)) {
  Body = std::string_view(text_.message()).substr(text_.message().size() - body.size());
}

qelvo::Error NewRetryError(RetryError e) {
  qelvo::Error text = e.text_;
  return qelvo::Error::WithDetail(text, std::make_shared<RetryError>(std::move(e)));
}

const RetryError* AsRetryError(const qelvo::Error& err) {
  return dynamic_cast<const RetryError*>(err.detail().get());
}

std::pair<std::shared_ptr<const HttpResponse>, std::optional<std::string_view>> responseFromRetryError(
    const qelvo::Error& err) {
  const RetryError* e = AsRetryError(err);
  if (e == nullptr) return {nullptr, std::nullopt};
  return {e->Rsp, e->Body};
}

retryOption retryOption::combine(const retryOption& perCall) const {
  retryOption combined;
  combined.maxDelay = perCall.maxDelay ? perCall.maxDelay : maxDelay;
  combined.options.push_back(retry::Attempts(1));
  combined.options.insert(combined.options.end(), options.begin(), options.end());
  combined.options.insert(combined.options.end(), perCall.options.begin(), perCall.options.end());
  combined.onRetry = perCall.onRetry ? perCall.onRetry : onRetry;
  combined.shouldRetry = perCall.shouldRetry ? perCall.shouldRetry : shouldRetry;
  combined.delayTypeFunc = perCall.delayTypeFunc ? perCall.delayTypeFunc : delayTypeFunc;
  return combined;
}

namespace {

constexpr std::array<std::string_view, 7> kShortDays = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
constexpr std::array<std::string_view, 7> kLongDays = {"Monday", "Tuesday", "Wednesday", "Thursday",
                                                       "Friday", "Saturday", "Sunday"};
constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Reads a date text from left to right; each step fails without moving.
class Cursor {
 public:
  explicit Cursor(std::string_view text) : rest_(text) {}

  bool Literal(std::string_view lit) {
    if (rest_.substr(0, lit.size()) != lit) return false;
    rest_.remove_prefix(lit.size());
    return true;
  }

  // One of names, letters compared without regard to case; its index + 1.
  template <size_t N>
  bool Name(const std::array<std::string_view, N>& names, int* index) {
    for (size_t i = 0; i < N; ++i) {
      if (SameLetters(rest_.substr(0, names[i].size()), names[i])) {
        rest_.remove_prefix(names[i].size());
        *index = static_cast<int>(i) + 1;
        return true;
      }
    }
    return false;
  }

  bool Digits(size_t min, size_t max, int* value) {
    size_t n = 0;
    int v = 0;
    while (n < max && n < rest_.size() && rest_[n] >= '0' && rest_[n] <= '9') v = v * 10 + (rest_[n++] - '0');
    if (n < min) return false;
    rest_.remove_prefix(n);
    *value = v;
    return true;
  }

  bool Clock(int* h, int* m, int* s) {
    return Digits(2, 2, h) && Literal(":") && Digits(2, 2, m) && Literal(":") && Digits(2, 2, s);
  }

  bool Done() const { return rest_.empty(); }

 private:
  static bool SameLetters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
      if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
        return false;
      }
    }
    return true;
  }

  std::string_view rest_;
};

struct DateFields {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

bool ParseIMFFixdate(std::string_view text, DateFields* f) {
  Cursor c(text);
  int weekday = 0;
  return c.Name(kShortDays, &weekday) && c.Literal(", ") && c.Digits(2, 2, &f->day) && c.Literal(" ") &&
         c.Name(kMonths, &f->month) && c.Literal(" ") && c.Digits(4, 4, &f->year) && c.Literal(" ") &&
         c.Clock(&f->hour, &f->minute, &f->second) && c.Literal(" GMT") && c.Done();
}

bool ParseRFC850(std::string_view text, DateFields* f) {
  Cursor c(text);
  int weekday = 0;
  int yy = 0;
  bool ok = c.Name(kLongDays, &weekday) && c.Literal(", ") && c.Digits(2, 2, &f->day) && c.Literal("-") &&
            c.Name(kMonths, &f->month) && c.Literal("-") && c.Digits(2, 2, &yy) && c.Literal(" ") &&
            c.Clock(&f->hour, &f->minute, &f->second) && c.Literal(" GMT") && c.Done();
  // Two-digit years from 69 on are of the 1900s, as POSIX reads them.
  f->year = yy >= 69 ? 1900 + yy : 2000 + yy;
  return ok;
}

bool ParseAsctime(std::string_view text, DateFields* f) {
  Cursor c(text);
  int weekday = 0;
  return c.Name(kShortDays, &weekday) && c.Literal(" ") && c.Name(kMonths, &f->month) && c.Literal(" ") &&
         (c.Literal(" ") ? c.Digits(1, 1, &f->day) : c.Digits(1, 2, &f->day)) && c.Literal(" ") &&
         c.Clock(&f->hour, &f->minute, &f->second) && c.Literal(" ") && c.Digits(4, 4, &f->year) && c.Done();
}

std::optional<int64_t> ParseDecimal(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    int digit = c - '0';
    if (value > (std::numeric_limits<int64_t>::max() - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return negative ? -value : value;
}

std::string_view TrimSpace(std::string_view s) {
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

Duration SecondsSaturating(int64_t seconds) {
  constexpr int64_t kLimit = std::numeric_limits<int64_t>::max() / 1'000'000'000;
  if (seconds > kLimit) return Duration::max();
  if (seconds < -kLimit) return Duration::min();
  return std::chrono::seconds(seconds);
}

}  // namespace

std::optional<std::chrono::system_clock::time_point> ParseHTTPDate(std::string_view value) {
  DateFields f;
  if (!ParseIMFFixdate(value, &f) && !ParseRFC850(value, &f) && !ParseAsctime(value, &f)) return std::nullopt;
  using namespace std::chrono;
  year_month_day date{year(f.year), month(static_cast<unsigned>(f.month)), day(static_cast<unsigned>(f.day))};
  if (!date.ok() || f.hour > 23 || f.minute > 59 || f.second > 59) return std::nullopt;
  // The clock counts nanoseconds, which end in 2262 (and begin in 1677): a
  // date beyond them is as far as the clock goes, not a wrapped number.
  sys_seconds when = sys_days(date) + hours(f.hour) + minutes(f.minute) + seconds(f.second);
  if (when >= time_point_cast<seconds>(system_clock::time_point::max())) return system_clock::time_point::max();
  if (when <= time_point_cast<seconds>(system_clock::time_point::min())) return system_clock::time_point::min();
  return time_point_cast<system_clock::duration>(when);
}

Duration ParseRetryAfter(std::string_view value, std::chrono::system_clock::time_point now) {
  if (value.empty()) return Duration(0);
  if (auto seconds = ParseDecimal(TrimSpace(value))) return SecondsSaturating(*seconds);
  auto when = ParseHTTPDate(value);
  if (!when || *when <= now) return Duration(0);
  return std::chrono::duration_cast<Duration>(*when - now);
}

}  // namespace qelvo::core
