#include "pkg/action/runner.h"

#include <iostream>
#include <limits>
#include <utility>

#include "pkg/action/messages.h"
#include "pkg/action/paging.h"
#include "pkg/base/exit_status.h"
#include "pkg/base/strings.h"
#include "pkg/core/client.h"
#include "pkg/core/curl_transport.h"
#include "pkg/core/hook.h"
#include "pkg/json/json.h"
#include "pkg/printer/printer.h"
#include "pkg/query/query.h"

namespace qelvo::action {
namespace {

constexpr char kRegionParam[] = "regionID";

Error Wrapped(const char* prefix, const Error& cause) { return Error::Wrap(prefix + cause.message(), cause); }


// An expression compiled before the first call, so that a mistake never
// throws away the answer of a change; none for an empty one.
Result<std::optional<query::Expression>> Compile(std::string_view text) {
  std::string_view trimmed = TrimSpace(text);
  if (trimmed.empty()) return std::optional<query::Expression>();
  auto compiled = query::Expression::Compile(trimmed);
  if (!compiled.ok()) return queryError(compiled.error());
  return std::optional<query::Expression>(std::move(*compiled));
}

struct Conditions {
  std::optional<query::Expression> until;
  std::optional<query::Expression> fail;

  WaitConditions For(const WaitOptions& o, bool goneIsDone) const {
    return WaitConditions{until ? &*until : nullptr, fail ? &*fail : nullptr, o.timeout, o.timeoutText,
                          o.interval, goneIsDone};
  }
};

Result<Conditions> CompileConditions(const WaitOptions& o) {
  Conditions c;
  auto until = Compile(o.until);
  if (!until.ok()) return until.error();
  auto fail = Compile(o.fail);
  if (!fail.ok()) return fail.error();
  c.until = std::move(*until);
  c.fail = std::move(*fail);
  return c;
}

// An id or a region as the user gave it: a flag's text, or a --body value.
std::optional<std::string> Text(const json::Value* value) {
  if (value == nullptr || value->is_null()) return std::nullopt;
  if (value->is_string()) return value->as_string().empty() ? std::nullopt : std::optional(value->as_string());
  return json::DefaultText(*value);
}

const json::Value* Param(const ParamMap& params, std::string_view name) {
  auto it = params.find(std::string(name));
  return it != params.end() ? &it->second : nullptr;
}

const json::Value* ReturnMember(const json::Value& answer, std::string_view name) {
  const json::Value* ret = answer.find("returnObj");
  return ret != nullptr ? ret->find(name) : nullptr;
}

// The describe action's region and id, from the change's own parameters.
ParamMap DescribeParams(const DescribeSpec& describe, const std::string& id, const ParamMap& params) {
  ParamMap out;
  out[describe.idParam] = json::Value(id);
  if (auto region = Text(Param(params, kRegionParam))) out[kRegionParam] = json::Value(*region);
  return out;
}

// The answer as a value: pages are merged and conditions evaluated on
// values. The decoder accepts objects alone, yet an answer of another shape
// must never pass as an empty one.
Result<json::Object> ToObject(const json::Document& answer) {
  json::Value value = answer.root().ToValue();
  if (!value.is_object()) return Error(std::string(msg::kParseFailed) + msg::kNotAnObject);
  return std::move(value.as_object());
}

// With retries every attempt is an HTTP event of its own; the log hook
// then hears of attempts from the client's per-attempt callback, and its
// clock restarts when a pause ends.
struct AttemptLog {
  std::shared_ptr<core::HTTPLogHook> hook;

  void Start() const {
    core::HttpRequest unused;
    hook->BeforeRequest(core::Context::Background(), unused);
  }
  core::MetricsRecorderFn Recorder() const {
    return [hook = hook](const core::HttpRequest& request, const core::HttpResponse* response,
                         const std::optional<Error>& err) {
      hook->AfterRequest(core::Context::Background(), request, response, err);
    };
  }
  core::retry::SleepFunc Sleep(core::retry::SleepFunc sleep) const {
    return [this_hook = *this, sleep = std::move(sleep)](const core::Context& ctx, core::Duration d) {
      bool slept = sleep ? sleep(ctx, d) : ctx.Wait(d);
      this_hook.Start();
      return slept;
    };
  }
};

}  // namespace

Runner::Runner(RunnerSetup setup)
    : setup_(std::move(setup)),
      status_(setup_.statusStream != nullptr ? *setup_.statusStream : std::cerr, setup_.statusStream != nullptr,
              setup_.statusColumns) {
  if (!setup_.transport) setup_.transport = core::NewDefaultTransport(core::Config());
}

Result<json::Document> Runner::Call(const ActionSpec& action, const ParamMap& params, TimePoint deadline) {
  auto page = Exchange(action, params, deadline);
  if (!page.ok()) return page.error();
  return std::move(page->answer);
}

Result<Page> Runner::Exchange(const ActionSpec& action, const ParamMap& params, TimePoint deadline) {
  // Whatever the call writes to the error stream (log lines) stays whole.
  status_.Clear();
  auto log_hook = core::NewHTTPLogHook(setup_.recorder, action.product, action.name);
  RetryPolicy policy = setup_.retries;
  if (!MayRepeat(action, params)) policy.retries = 0;
  core::Config options;
  options.Hooks = {std::make_shared<core::MetricHttpHook>(setup_.version)};
  AttemptLog attempts{log_hook};
  if (policy.retries > 0) {
    options.MetricsRecorderFn = attempts.Recorder();
    auto runtime = std::make_shared<core::Runtime>(*core::Runtime::System());
    runtime->sleep = attempts.Sleep(policy.sleep ? policy.sleep : runtime->sleep);
    options.Runtime = std::move(runtime);
  } else {
    options.Hooks.push_back(log_hook);
  }
  options.Transport = setup_.transport;
  core::Client client = core::New(options);
  // A new client's registry is empty, so this cannot fail today; if it ever
  // does, the call would go to the wrong URL, so stop here instead.
  if (Status st = client.RegisterEndpoint(core::Endpoint{action.product, core::EndpointBaseURL(action.endpoint)});
      !st.ok()) {
    return st.error();
  }

  std::optional<json::Object> body;
  for (const auto& [name, value] : params) {
    if (action.queryNames.count(name) != 0) continue;
    if (!body) body.emplace();
    (*body)[name] = value;
  }
  core::RequestBuilder builder = core::NewQelvoRequestBuilder(action.product, action.method, action.path,
                                                              "application/json");
  builder.WithCredential(core::NewCredential(setup_.settings.AccessKey, setup_.settings.SecretKey));
  if (body) builder.WithBody(json::Value(std::move(*body)));
  auto request = builder.Build();
  if (!request.ok()) return Wrapped(msg::kBuildRequestFailed, request.error());
  for (const auto& [name, value] : params) {
    if (action.queryNames.count(name) != 0 && !value.is_null()) request->AddParam(name, value);
  }

  if (policy.retries > 0) attempts.Start();
  auto response = client.RequestToEndpoint(Until(deadline), *request, RetryOptions(policy));
  if (!response.ok()) return Wrapped(msg::kRequestFailed, response.error());
  uint64_t bytes = response->Response.Body ? response->Response.Body->size() : 0;
  auto answer = response->TakeDocument();
  if (!answer.ok()) return Wrapped(msg::kParseFailed, answer.error());
  return Page{std::move(*answer), bytes};
}

// The context of a call that must end by deadline, a time of the wait's
// clock: the transport measures what is left on its own.
core::Context Runner::Until(TimePoint deadline) const {
  if (deadline == TimePoint::max()) return core::Context::Background();
  Nanoseconds left = deadline - setup_.runtime.now();
  return core::WithTimeout(core::Context::Background(), std::max(left, Nanoseconds(0))).first;
}

Result<json::Document> Runner::Fetch(const ActionSpec& action, const ParamMap& params, const PagingOptions& paging,
                                     TimePoint deadline) {
  if (!paging.allPages) return Call(action, params, deadline);
  auto page = [&](const ParamMap& p) { return Exchange(action, p, deadline); };
  // A limit that is not a number fails the first call, with its message.
  auto answerLimit = core::AnswerLimit();
  PageLimits limits{paging.maxItems, answerLimit.ok() ? *answerLimit : std::numeric_limits<uint64_t>::max()};
  return FetchAllPages(action, params, limits, page, status_);
}

Result<json::Document> Runner::Once(const ActionSpec& action, const ParamMap& params, const PagingOptions& paging) {
  auto answer = Fetch(action, params, paging, TimePoint::max());
  status_.Clear();
  return answer;
}

Result<Outcome> Runner::Wait(const ActionSpec& action, const ParamMap& params, const PagingOptions& paging,
                             const WaitOptions& wait) {
  auto conditions = CompileConditions(wait);
  if (!conditions.ok()) return conditions.error();
  std::optional<json::Document> last;
  auto call = [&](TimePoint deadline) -> Result<json::Object> {
    auto answer = Fetch(action, params, paging, deadline);
    if (!answer.ok()) return answer.error();
    auto object = ToObject(*answer);
    last = std::move(*answer);
    return object;
  };
  auto end = waitFor(conditions->For(wait, false), call, setup_.runtime, status_);
  return Finish(std::move(end), wait, std::move(last));
}

Result<Outcome> Runner::WaitOnResource(const ActionSpec& action, const ParamMap& params,
                                       const DescribeSpec& describe, const WaitOptions& wait) {
  auto conditions = CompileConditions(wait);
  if (!conditions.ok()) return conditions.error();
  const TimePoint start = setup_.runtime.now();
  auto sent = Call(action, params, deadlineAfter(start, wait.timeout));
  if (!sent.ok()) return sent.error();
  json::Value sentValue = sent->root().ToValue();
  std::optional<std::string> id = Text(ReturnMember(sentValue, describe.idParam));
  if (!id) id = Text(Param(params, describe.idParam));
  if (!id) return Error(Fill(msg::kWaitNoId, {describe.idParam, describe.idParam}));
  ParamMap describeParams = DescribeParams(describe, *id, params);

  std::optional<json::Document> last;
  auto call = [&](TimePoint deadline) -> Result<json::Object> {
    auto answer = Call(describe.action, describeParams, deadline);
    if (!answer.ok()) return answer.error();
    auto object = ToObject(*answer);
    last = std::move(*answer);
    return object;
  };
  WaitConditions rule = conditions->For(wait, describe.deletes && !conditions->until);
  // The change's own call counts against the whole wait.
  rule.timeout = std::max(rule.timeout - (setup_.runtime.now() - start), Nanoseconds(1));
  auto end = waitFor(rule, call, setup_.runtime, status_);
  // A deletion shows its own answer: the resource it removed is gone.
  if (describe.deletes) last = std::move(*sent);
  return Finish(std::move(end), wait, std::move(last));
}

Result<Outcome> Runner::Finish(Result<WaitEnd> end, const WaitOptions& wait, std::optional<json::Document> shown) {
  status_.Clear();
  if (!end.ok()) return end.error();
  Outcome outcome{std::move(*shown), std::nullopt};
  if (end->failed) {
    outcome.afterPrint =
        WithExitStatus(Fill(msg::kWaitFailMet, {Quote(wait.fail), std::to_string(end->calls)}), kExitWaitFailed);
  }
  return outcome;
}

Status QueryAndPrint(std::ostream& out, std::string_view format, std::string_view query,
                     const json::Document& answer) {
  auto result = query::Apply(query, answer);
  if (!result.ok()) return result.error();
  printer::Printer printer(std::string(format), out);
  Status printed = result->ref ? printer.PrintValue(*result->ref) : printer.PrintValue(result->value);
  if (!printed.ok()) return Wrapped(msg::kPrintFailed, printed.error());
  return Status();
}

}  // namespace qelvo::action
