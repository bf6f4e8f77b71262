#include "cmd/workflow.h"

#include <cstdlib>
#include <optional>
#include <string>

#include "cmd/dry_run.h"
#include "cmd/executor.h"
#include "cmd/exit_status.h"
#include "cmd/messages.h"
#include "cmd/paging.h"
#include "cmd/root.h"
#include "cmd/status_line.h"
#include "cmd/telemetry_init.h"
#include "cmd/waiter.h"
#include "cmd/workflow_flags.h"
#include "cmd/workflow_messages.h"
#include "pkg/base/strings.h"
#include "pkg/printer/printer.h"
#include "pkg/query/query.h"

namespace qelvo::cmd {
namespace {

constexpr char kCABundleVariable[] = "QELVO_CA_BUNDLE";

// An expression compiled up front, so that a mistake is reported before any
// call; none for an empty one.
Result<std::optional<query::Expression>> Compile(std::string_view text) {
  std::string_view trimmed = TrimSpace(text);
  if (trimmed.empty()) return std::optional<query::Expression>();
  auto compiled = query::Expression::Compile(trimmed);
  if (!compiled.ok()) return queryError(compiled.error());
  return std::optional<query::Expression>(std::move(*compiled));
}

struct Queries {
  std::optional<query::Expression> output;  // --cli-query
  std::optional<query::Expression> until;
  std::optional<query::Expression> fail;
};

Result<Queries> CompileAll(const WorkflowOptions& o) {
  Queries q;
  for (auto [text, slot] : {std::pair{std::string_view(Globals().cliQuery), &q.output},
                            std::pair{std::string_view(o.waitUntil), &q.until},
                            std::pair{std::string_view(o.waitFail), &q.fail}}) {
    auto compiled = Compile(text);
    if (!compiled.ok()) return compiled.error();
    *slot = std::move(*compiled);
  }
  return q;
}

// Query and print as an ordinary run does.
Status Print(cli::Command& command, const config::Config& settings, const Queries& q,
             json::Object answer) {
  json::Value value(std::move(answer));
  if (q.output) {
    auto result = q.output->Search(value);
    if (!result.ok()) return queryError(result.error());
    value = std::move(*result);
  }
  command.ErrOrStderr() << printer::UnknownFormatWarning(settings.Output);
  printer::Printer printer(settings.Output, command.OutOrStdout());
  if (Status st = printer.PrintValue(value); !st.ok()) {
    return Error::Wrap(msg::kPrintFailed + st.error().message(), st.error());
  }
  return Status();
}

class Run {
 public:
  Run(cli::Command& command, const ProductSummary& product, const ActionSummary& action,
      const config::Config& settings, const WorkflowOptions& options)
      : command_(command), product_(product), action_(action), settings_(settings), options_(options),
        status_(command.ErrOrStderr(), StatusLine::WantedFor(command.ErrOrStderr())) {}

  Result<json::Object> Call(const ParamMap& params, std::shared_ptr<core::Recorder> recorder) {
    const ActionSummary* doc = action_.DocParsed ? &action_ : nullptr;
    auto answer = executeWithCore(action_.Method, action_.Path, product_.Code, action_.Name, settings_, params,
                                  doc, action_.Endpoint, std::move(recorder));
    if (!answer.ok()) return answer.error();
    // Pages are merged and conditions evaluated on values; the answer is
    // always an object here (the decoder refuses anything else).
    json::Value value = answer->root().ToValue();
    if (!value.is_object()) return json::Object();
    return std::move(value.as_object());
  }

  // One answer: a single call, or every page merged.
  Result<json::Object> Answer(const ParamMap& params) {
    auto single = [this](const ParamMap& p) { return Call(p, CurrentRecorder()); };
    if (!options_.allPages) return single(params);
    return fetchAllPages(action_, params, options_.maxItems, single, status_);
  }

  Status DryRun(const ParamMap& params) {
    ParamMap sent = params;
    if (options_.allPages) {
      auto first = firstPageParams(action_, params);
      if (!first.ok()) return first.error();
      sent = std::move(*first);
    }
    DryRunCapture capture;
    auto answer = Call(sent, nullptr);  // nothing is exchanged, so nothing is logged
    if (!capture.request()) return answer.ok() ? Status() : Status(answer.error());
    const char* bundle = std::getenv(kCABundleVariable);
    command_.OutOrStdout() << curlCommandLine(*capture.request(), options_.showSignature,
                                              bundle != nullptr ? bundle : "")
                           << '\n';
    return Status();
  }

  Status Wait(const ParamMap& params, const Queries& q) {
    WaitConditions conditions{&*q.until, q.fail ? &*q.fail : nullptr, options_.waitTimeout,
                              options_.waitTimeoutText, options_.waitInterval};
    auto end = waitFor(conditions, [&] { return Answer(params); }, SystemWaitRuntime(), status_);
    status_.Clear();
    if (!end.ok()) return end.error();
    if (Status st = Print(command_, settings_, q, std::move(end->answer)); !st.ok()) return st;
    if (!end->failed) return Status();
    return WithExitStatus(Fill(msg::kWaitFailMet, {Quote(options_.waitFail), std::to_string(end->calls)}),
                          kExitWaitFailed);
  }

  Status Once(const ParamMap& params, const Queries& q) {
    auto answer = Answer(params);
    status_.Clear();
    if (!answer.ok()) return answer.error();
    return Print(command_, settings_, q, std::move(*answer));
  }

 private:
  cli::Command& command_;
  const ProductSummary& product_;
  const ActionSummary& action_;
  const config::Config& settings_;
  const WorkflowOptions& options_;
  StatusLine status_;
};

}  // namespace

Status runWorkflow(cli::Command& command, const ProductSummary& product, const ActionSummary& action,
                   const config::Config& settings, const ParamMap& params) {
  auto options = readWorkflowOptions(command, action);
  if (!options.ok()) return options.error();
  auto queries = CompileAll(*options);
  if (!queries.ok()) return queries.error();
  Run run(command, product, action, settings, *options);
  if (options->dryRun) return run.DryRun(params);
  if (queries->until) return run.Wait(params, *queries);
  return run.Once(params, *queries);
}

}  // namespace qelvo::cmd
