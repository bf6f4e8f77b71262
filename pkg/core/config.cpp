#include "pkg/core/config.h"

#include <charconv>
#include <cstdlib>
#include <string_view>

namespace qelvo::core {

namespace {

template <class T>
void DefaultIfZero(T& field, T value) {
  if (field == T{}) field = value;
}

// Tests that wait on the connect and read limits shorten them instead of
// waiting seconds; anything but a whole number from 1 to 1000 leaves them.
int64_t LimitDivisor() {
  const char* text = std::getenv(kLimitDivisorVariable);
  if (text == nullptr) return 1;
  std::string_view digits(text);
  int64_t n = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  if (ec != std::errc() || end != digits.data() + digits.size() || n < 1 || n > 1000) return 1;
  return n;
}

}  // namespace

void Config::applyDefaults() {
  using std::chrono::seconds;
  const int64_t divisor = LimitDivisor();
  DefaultIfZero<Duration>(Timeout, Duration(seconds(30)) / divisor);
  DefaultIfZero(MaxIdleConns, 100);
  DefaultIfZero(MaxIdleConnsPerHost, 2);
  DefaultIfZero<Duration>(DialTimeout, Duration(seconds(30)) / divisor);
  DefaultIfZero<Duration>(DialKeepAlive, seconds(30));
  DefaultIfZero<Duration>(IdleConnTimeout, seconds(90));
  DefaultIfZero<Duration>(TLSHandshakeTimeout, Duration(seconds(10)) / divisor);
  DefaultIfZero<Duration>(ExpectContinueTimeout, seconds(1));
}

}  // namespace qelvo::core
