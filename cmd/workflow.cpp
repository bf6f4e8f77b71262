/*
 * Runs one action the way its workflow flags ask: as a dry run that prints the signed request as a
 * curl command line, as a wait that repeats a read-only call or describes the resource a change
 * touched, or as a single call, each able to merge every page. runWorkflow reads and checks the
 * options and compiles the --wait-until and --wait-fail expressions before anything is sent, then
 * hands both to a Run. The Run owns the status line and one transport shared by all its calls, and
 * every call goes through Call, which clears the status line first. Waits end through Finish,
 * which prints the chosen answer through the global query and turns a met --wait-fail into exit
 * status kExitWaitFailed.
 */
#include "cmd/workflow.h"

#include <cstdlib>
#include <optional>
#include <string>

#include "cmd/describe_target.h"
#include "cmd/dry_run.h"
#include "cmd/executor.h"
#include "cmd/exit_status.h"
#include "cmd/messages.h"
#include "cmd/paging.h"
#include "cmd/root.h"
#include "cmd/telemetry_init.h"
#include "cmd/waiter.h"
#include "cmd/workflow_flags.h"
#include "cmd/workflow_messages.h"
#include "pkg/base/strings.h"
#include "pkg/core/client.h"
#include "pkg/json/json.h"
#include "pkg/printer/status_line.h"
#include "pkg/query/query.h"

namespace qelvo::cmd {
namespace {

// Read only for dry runs; its path is handed to the curl line, or an empty string when the
// variable is unset.
constexpr char kCABundleVariable[] = "QELVO_CA_BUNDLE";
// The one parameter copied from the change's own parameters into the describe call, so that the
// describe goes to the same region.
constexpr char kRegionParam[] = "regionID";

// An expression compiled up front, so that a mistake is reported before any
// call; none for an empty one.
Result<std::optional<query::Expression>> Compile(std::string_view text) {
  // Whitespace-only text yields no expression rather than an error, because blank flags were
  // already refused in readWorkflowOptions; here blank can only mean the flag was absent.
  std::string_view trimmed = TrimSpace(text);
  if (trimmed.empty()) return std::optional<query::Expression>();
  auto compiled = query::Expression::Compile(trimmed);
  // queryError puts the JMESPath prefix on the compile error, so a mistake found now reads like a
  // query that fails later.
  if (!compiled.ok()) return queryError(compiled.error());
  return std::optional<query::Expression>(std::move(*compiled));
}

// Compiled forms of the two wait expressions; waitFor receives raw pointers into these, so a
// Queries must outlive every wait that uses it.
struct Queries {
  std::optional<query::Expression> until;
  std::optional<query::Expression> fail;
};

Result<Queries> CompileAll(const WorkflowOptions& o) {
  Queries q;
  // Both texts go through one loop that stops at the first compile error, so with both malformed
  // only the --wait-until error is reported.
  for (auto [text, slot] : {std::pair{std::string_view(o.waitUntil), &q.until},
                            std::pair{std::string_view(o.waitFail), &q.fail}}) {
    auto compiled = Compile(text);
    if (!compiled.ok()) return compiled.error();
    *slot = std::move(*compiled);
  }
  return q;
}

// An id or a region as the user gave it: a flag's text, or a --body value.
std::optional<std::string> Text(const json::Value* value) {
  // Null and an empty string both count as not given, so an answer with an empty id falls back to
  // the user's parameter.
  if (value == nullptr || value->is_null()) return std::nullopt;
  if (value->is_string()) return value->as_string().empty() ? std::nullopt : std::optional(value->as_string());
  // Non-string values are turned into text by json::DefaultText.
  return json::DefaultText(*value);
}

// Null means the user did not give that parameter.
const json::Value* Param(const ParamMap& params, std::string_view name) {
  auto it = params.find(std::string(name));
  return it != params.end() ? &it->second : nullptr;
}

// The member under returnObj in a change's answer; null when either level is missing.
const json::Value* ReturnMember(const json::Value& answer, std::string_view name) {
  const json::Value* ret = answer.find("returnObj");
  return ret != nullptr ? ret->find(name) : nullptr;
}

// TimePoint::max() marks a call with no deadline; any other value bounds the call through a
// context deadline, so one slow call cannot outlast the wait's timeout.
core::Context Until(TimePoint deadline) {
  if (deadline == TimePoint::max()) return core::Context::Background();
  return core::WithDeadline(core::Context::Background(), deadline).first;
}

// Holds references to the command, product, action, settings and options, so every one of those
// objects must outlive the Run.
class Run {
 public:
  Run(cli::Command& command, const ProductSummary& product, const ActionSummary& action,
      const config::Config& settings, const WorkflowOptions& options)
      : command_(command), product_(product), action_(action), settings_(settings), options_(options),
        status_(command.ErrOrStderr(), printer::StatusLine::WantedFor(command.ErrOrStderr()),
                printer::StatusLine::TerminalColumns()),
        transport_(core::NewDefaultTransport(core::Config())) {}

  // Every call of the run: the status line goes first, so that whatever the
  // call writes to the error stream (log lines) stays whole.
  Result<json::Document> Call(const ActionSummary& action, const ParamMap& params, TimePoint deadline) {
    status_.Clear();
    // The action's document goes to the core only when it was parsed; otherwise the core gets
    // null.
    const ActionSummary* doc = action.DocParsed ? &action : nullptr;
    return executeWithCore(action.Method, action.Path, product_.Code, action.Name, settings_, params, doc,
                           action.Endpoint, CurrentRecorder(), transport_, Until(deadline));
  }

  Result<json::Object> CallForObject(const ActionSummary& action, const ParamMap& params, TimePoint deadline) {
    auto answer = Call(action, params, deadline);
    if (!answer.ok()) return answer.error();
    // The decoder accepts objects alone; pages are merged and conditions
    // evaluated on values.
    json::Value value = answer->root().ToValue();
    return std::move(value.as_object());
  }

  // One answer: a single call, or every page merged.
  Result<json::Document> Answer(const ParamMap& params, TimePoint deadline) {
    // Without --all-pages the raw document passes through untouched.
    if (!options_.allPages) return Call(action_, params, deadline);
    auto page = [&](const ParamMap& p) { return CallForObject(action_, p, deadline); };
    // fetchAllPages calls page for each page and merges the objects, honouring the --max-items
    // limit when one was given.
    auto merged = fetchAllPages(action_, params, options_.maxItems, page, status_);
    if (!merged.ok()) return merged.error();
    return json::Document::FromValue(json::Value(std::move(*merged)));
  }

  Status DryRun(const ParamMap& params) {
    // A copy, so that the first page's pageNo and pageSize can replace the user's values; a dry
    // run with --all-pages shows the first page's request only.
    ParamMap sent = params;
    if (options_.allPages) {
      auto first = firstPageParams(action_, params);
      if (!first.ok()) return first.error();
      sent = std::move(*first);
    }
    // The capture transport records the signed request instead of sending it.
    auto capture = std::make_shared<CaptureTransport>();
    const ActionSummary* doc = action_.DocParsed ? &action_ : nullptr;
    // Nothing is exchanged, so nothing is logged.
    auto answer = executeWithCore(action_.Method, action_.Path, product_.Code, action_.Name, settings_, sent, doc,
                                  action_.Endpoint, nullptr, capture);
    // Without a captured request the core's own result is the outcome, error or not.
    if (!capture->request()) return answer.ok() ? Status() : Status(answer.error());
    const char* bundle = std::getenv(kCABundleVariable);
    // The signature is shown only under --dry-run=unsafe-show-signature.
    command_.OutOrStdout() << curlCommandLine(*capture->request(), options_.showSignature,
                                              bundle != nullptr ? bundle : "")
                           << '\n';
    return Status();
  }

  // The same read-only call again and again.
  Status Wait(const ParamMap& params, const Queries& q) {
    // The last whole document received, kept so that Finish prints it rather than the object the
    // conditions were evaluated on.
    std::optional<json::Document> last;
    auto call = [&](TimePoint deadline) -> Result<json::Object> {
      auto answer = Answer(params, deadline);
      if (!answer.ok()) return answer.error();
      json::Value value = answer->root().ToValue();
      // Moved only after value was built from it.
      last = std::move(*answer);
      return std::move(value.as_object());
    };
    // false: a repeated list call never treats a missing resource as the end of the wait.
    auto end = waitFor(Conditions(q, false), call, SystemWaitRuntime(), status_);
    // Cleared before any output or error, so messages start on a clean line.
    status_.Clear();
    if (!end.ok()) return end.error();
    return Finish(*end, *last);
  }

  // The change sent once, then its resource described until it settles.
  Status WaitOnResource(const ParamMap& params, const Queries& q) {
    // Present only when --wait was given and the action has a describe target.
    const DescribeTarget& target = *options_.wait;
    const ActionSummary* describe = product_.FindAction(target.describe);
    WaitRuntime runtime = SystemWaitRuntime();
    // Taken before the change is sent, so the change's own time counts against --wait-timeout.
    const TimePoint start = runtime.now();
    // The change is sent once, bounded by the whole timeout.
    auto sent = Call(action_, params, deadlineAfter(start, options_.waitTimeout));
    if (!sent.ok()) return sent.error();
    json::Value sentValue = sent->root().ToValue();
    // The id is looked for first in the answer's returnObj, then in the user's parameter of the
    // same name; a create can learn its new id from the answer, while a change to an existing
    // resource already carries it.
    std::optional<std::string> id = Text(ReturnMember(sentValue, target.idParam));
    if (!id) id = Text(Param(params, target.idParam));
    // Without an id there is nothing to describe, so the run fails here even though the change was
    // already sent.
    if (!id) return Error(Fill(msg::kWaitNoId, {target.idParam, target.idParam}));
    ParamMap describeParams = DescribeParams(*describe, target, *id, params);

    std::optional<json::Document> last;
    auto call = [&](TimePoint deadline) -> Result<json::Object> {
      auto answer = Call(*describe, describeParams, deadline);
      if (!answer.ok()) return answer.error();
      json::Value value = answer->root().ToValue();
      last = std::move(*answer);
      return std::move(value.as_object());
    };
    // Set only for deletions with no --wait-until of their own, so that by default their wait ends
    // when the resource is gone.
    WaitConditions conditions = Conditions(q, target.deletes && !q.until);
    Nanoseconds spent = runtime.now() - start;
    // What is left of the timeout after the change; never zero or negative. Example: a 10m timeout
    // and a change that took 4s leave 9m56s.
    conditions.timeout = std::max(conditions.timeout - spent, Nanoseconds(1));
    auto end = waitFor(conditions, call, runtime, status_);
    status_.Clear();
    if (!end.ok()) return end.error();
    // A deletion shows its own answer: the resource it removed is gone.
    return Finish(*end, target.deletes ? *sent : *last);
  }

  Status Once(const ParamMap& params) {
    // A plain run sets no deadline of its own.
    auto answer = Answer(params, TimePoint::max());
    status_.Clear();
    if (!answer.ok()) return answer.error();
    return queryAndPrint(command_, settings_, Globals().cliQuery, *answer);
  }

 private:
  // The pointers point into q, so q must outlive the returned conditions.
  WaitConditions Conditions(const Queries& q, bool goneIsDone) const {
    return WaitConditions{q.until ? &*q.until : nullptr, q.fail ? &*q.fail : nullptr, options_.waitTimeout,
                          options_.waitTimeoutText, options_.waitInterval, goneIsDone};
  }

  // The describe action's region and id, from the change's own parameters.
  static ParamMap DescribeParams(const ActionSummary& describe, const DescribeTarget& target, const std::string& id,
                                 const ParamMap& params) {
    // Only parameters the describe action declares are filled; every other parameter of the change
    // is dropped.
    ParamMap out;
    for (const auto& p : describe.Params) {
      if (p.Name == target.idParam) out[std::string(p.Name)] = json::Value(id);
      if (p.Name != kRegionParam) continue;
      // regionID is copied only when the describe action declares it and the user gave a non-empty
      // value.
      if (auto region = Text(Param(params, kRegionParam))) out[std::string(p.Name)] = json::Value(*region);
    }
    return out;
  }

  Status Finish(const WaitEnd& end, const json::Document& shown) {
    // The answer is printed even when --wait-fail was met, so that the user sees the failing
    // state.
    if (Status st = queryAndPrint(command_, settings_, Globals().cliQuery, shown); !st.ok()) return st;
    if (!end.failed) return Status();
    // The message quotes the --wait-fail expression and counts the calls the wait made.
    return WithExitStatus(Fill(msg::kWaitFailMet, {Quote(options_.waitFail), std::to_string(end.calls)}),
                          kExitWaitFailed);
  }

  cli::Command& command_;
  const ProductSummary& product_;
  const ActionSummary& action_;
  const config::Config& settings_;
  const WorkflowOptions& options_;
  printer::StatusLine status_;
  // One transport for every call, so that they share one connection.
  std::shared_ptr<core::Transport> transport_;
};

}  // namespace

// Options are read and both expressions compiled before the first call; then a dry run takes
// precedence over any wait, and --wait over a plain --wait-until.
Status runWorkflow(cli::Command& command, const ProductSummary& product, const ActionSummary& action,
                   const config::Config& settings, const ParamMap& params) {
  auto options = readWorkflowOptions(command, action, describeTargetFor(product, action));
  if (!options.ok()) return options.error();
  auto queries = CompileAll(*options);
  if (!queries.ok()) return queries.error();
  Run run(command, product, action, settings, *options);
  if (options->dryRun) return run.DryRun(params);
  if (options->wait) return run.WaitOnResource(params, *queries);
  if (queries->until) return run.Wait(params, *queries);
  return run.Once(params);
}

}  // namespace qelvo::cmd
