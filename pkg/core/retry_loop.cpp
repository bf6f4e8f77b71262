#include "pkg/core/retry_loop.h"

#include <limits>
#include <memory>
#include <string>

#include "pkg/core/messages.h"

namespace qelvo::core {

Error MarkFinal(Error err) {
  auto mark = std::make_shared<FinalError>(err);
  return Error::WithDetail(err, std::move(mark));
}

bool IsFinal(const Error& err) { return err.As<FinalError>() != nullptr; }

namespace retry {

Option Attempts(unsigned n) {
  return [n](Config& c) { c.attempts = n; };
}
Option Delay(Duration d) {
  return [d](Config& c) { c.delay = d; };
}
Option MaxDelay(Duration d) {
  return [d](Config& c) { c.maxDelay = d; };
}
Option MaxJitter(Duration d) {
  return [d](Config& c) { c.maxJitter = d; };
}
Option OnRetry(OnRetryFunc fn) {
  return [fn = std::move(fn)](Config& c) { c.onRetry = fn; };
}
Option RetryIf(RetryIfFunc fn) {
  return [fn = std::move(fn)](Config& c) { c.retryIf = fn; };
}
Option DelayType(DelayFunc fn) {
  return [fn = std::move(fn)](Config& c) { c.delayType = fn; };
}
Option WithContext(Context ctx) {
  return [ctx = std::move(ctx)](Config& c) { c.context = ctx; };
}
Option WithSleep(SleepFunc fn) {
  return [fn = std::move(fn)](Config& c) { c.sleep = fn; };
}

Duration BackOffDelay(unsigned attempt, const Config& config) {
  Duration d = config.delay;
  for (unsigned i = 1; i < attempt && d.count() > 0; ++i) {
    if (d > Duration::max() / 2) break;
    d *= 2;
  }
  return d;
}

Duration SaturatingAdd(Duration a, Duration b) {
  if (b.count() > 0 && a > Duration::max() - b) return Duration::max();
  if (b.count() < 0 && a < Duration::min() - b) return Duration::min();
  return a + b;
}

namespace {

Error AttemptList(const std::vector<Error>& errors) {
  if (errors.size() == 1) return errors.front();
  std::string text(messages::kAllAttemptsFail);
  for (size_t i = 0; i < errors.size(); ++i) {
    text += "\n#" + std::to_string(i + 1) + ": " + errors[i].message();
  }
  return Error(text);
}

}  // namespace

Status Do(const std::function<Status()>& attempt, const std::vector<Option>& options) {
  Config config;
  for (const Option& option : options) option(config);
  if (auto err = config.context.Err()) return *err;

  std::vector<Error> errors;
  for (unsigned n = 0;; ++n) {
    Status st = attempt();
    if (st.ok()) return st;
    errors.push_back(st.error());
    if (IsFinal(st.error()) || (config.retryIf && !config.retryIf(st.error()))) break;
    if (config.onRetry) config.onRetry(n, st.error());
    if (config.attempts != 0 && n + 1 >= config.attempts) break;

    Duration wait = config.delayType ? config.delayType(n + 1, st.error(), config) : BackOffDelay(n + 1, config);
    if (config.maxDelay && wait > *config.maxDelay) wait = *config.maxDelay;
    if (wait.count() < 0) wait = Duration(0);
    bool slept = config.sleep ? config.sleep(config.context, wait) : config.context.Wait(wait);
    if (!slept) {
      if (auto err = config.context.Err()) errors.push_back(*err);
      break;
    }
  }
  return AttemptList(errors);
}

}  // namespace retry
}  // namespace qelvo::core
