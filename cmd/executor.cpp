#include "cmd/executor.h"

#include <chrono>
#include <cstdlib>

#include "cmd/param.h"
#include "cmd/root.h"
#include "cmd/workflow_flags.h"
#include "pkg/action/paging.h"
#include "pkg/action/runner.h"
#include "pkg/core/curl_command.h"
#include "pkg/printer/paging_hint.h"
#include "pkg/printer/printer.h"
#include "pkg/printer/status_line.h"
#include "pkg/query/query.h"

namespace qelvo::cmd {
namespace {

constexpr char kCABundleVariable[] = "QELVO_CA_BUNDLE";

action::RunnerSetup Setup(cli::Command& command, const config::Config& settings, int retries,
                          std::shared_ptr<core::Recorder> recorder) {
  action::RunnerSetup setup;
  setup.settings = settings;
  setup.version = kVersion;
  setup.recorder = std::move(recorder);
  setup.retries.retries = retries;
  std::ostream& err = command.ErrOrStderr();
  if (printer::StatusLine::WantedFor(err)) {
    setup.statusStream = &err;
    setup.statusColumns = printer::StatusLine::TerminalColumns();
  }
  return setup;
}

// The request caught instead of sent, printed as a curl line: the first
// page's with --all-pages, the change's with --wait.
Status DryRun(cli::Command& command, const config::Config& settings, const action::ActionSpec& actionSpec,
              const ParamMap& params, const WorkflowOptions& options) {
  ParamMap sent = params;
  if (options.allPages) {
    auto first = action::FirstPageParams(actionSpec, params);
    if (!first.ok()) return first.error();
    sent = std::move(*first);
  }
  auto capture = std::make_shared<core::CaptureTransport>();
  // Nothing is exchanged, so nothing is logged.
  action::RunnerSetup setup = Setup(command, settings, 0, nullptr);
  setup.transport = capture;
  action::Runner runner(std::move(setup));
  auto answer = runner.Call(actionSpec, sent);
  if (!capture->request()) return answer.ok() ? Status() : Status(answer.error());
  const char* bundle = std::getenv(kCABundleVariable);
  command.OutOrStdout() << core::curlCommandLine(*capture->request(), options.showSignature,
                                                 bundle != nullptr ? bundle : "")
                        << '\n';
  return Status();
}

action::WaitOptions WaitOptionsOf(const WorkflowOptions& o) {
  return action::WaitOptions{o.waitUntil, o.waitFail, o.waitTimeout, o.waitTimeoutText, o.waitInterval};
}

// Everything after the settings were resolved; the caller records the event
// whatever this returns.
Status runWithSettings(cli::Command& command, const ProductSummary& product, const ActionSummary& action,
                       const config::Config& settings, const Invocation& invocation) {
  const GlobalFlags& flags = invocation.flags;
  if (Status st = settings.Validate(); !st.ok()) return st;
  const ActionSummary* doc = action.DocParsed ? &action : nullptr;
  auto params = getAPIParams(command, doc, flags.body, settings.Region);
  if (!params.ok()) return params.error();
  // A mutating call must not be made when its answer could only be thrown
  // away by a mistyped expression.
  if (Status st = query::Check(flags.cliQuery); !st.ok()) return st;
  WorkflowOptions options;
  if (workflowRequested(command, action)) {
    auto read = readWorkflowOptions(command, action, describeTargetFor(product, action));
    if (!read.ok()) return read.error();
    options = std::move(*read);
  }
  auto retries = action::ParseRetries(settings.Retries);
  if (!retries.ok()) return retries.error();
  action::ActionSpec actionSpec = specOf(product, action);
  if (options.dryRun) return DryRun(command, settings, actionSpec, *params, options);

  action::Runner runner(Setup(command, settings, *retries, invocation.recorder));
  action::PagingOptions paging{options.allPages, options.maxItems};
  Result<action::Outcome> outcome = Error("");
  if (options.wait) {
    const DescribeTarget& target = *options.wait;
    action::DescribeSpec describe{specOf(product, *product.FindAction(target.describe)), target.idParam,
                                  target.deletes};
    outcome = runner.WaitOnResource(actionSpec, *params, describe, WaitOptionsOf(options));
  } else if (!options.waitUntil.empty()) {
    outcome = runner.Wait(actionSpec, *params, paging, WaitOptionsOf(options));
  } else {
    auto answer = runner.Once(actionSpec, *params, paging);
    if (!answer.ok()) return answer.error();
    outcome = action::Outcome{std::move(*answer), std::nullopt};
  }
  if (!outcome.ok()) return outcome.error();
  command.ErrOrStderr() << printer::UnknownFormatWarning(settings.Output);
  Status printed = action::QueryAndPrint(command.OutOrStdout(), settings.Output, flags.cliQuery, outcome->answer);
  if (!printed.ok()) return printed;
  if (isPaged(action) && !options.allPages) printer::PrintPagingHint(outcome->answer.root(), command.ErrOrStderr());
  if (outcome->afterPrint) return *outcome->afterPrint;
  return Status();
}

}  // namespace

action::ActionSpec specOf(const ProductSummary& product, const ActionSummary& action) {
  action::ActionSpec actionSpec{std::string(product.Code), std::string(action.Name), std::string(action.Method),
                          std::string(action.Path), std::string(action.Endpoint), {}};
  if (action.DocParsed) {
    for (const auto& p : action.Params) {
      if (p.Query) actionSpec.queryNames.emplace(p.Name);
    }
  }
  return actionSpec;
}

Status runAction(cli::Command& command, const ProductSummary& product, const ActionSummary& action,
                 const Invocation& invocation) {
  auto start = std::chrono::steady_clock::now();
  config::Config settings = config::Get();
  Status st = runWithSettings(command, product, action, settings, invocation);
  if (const auto& recorder = invocation.recorder) {
    std::optional<Error> err;
    if (!st.ok()) err = st.error();
    recorder->RecordCommand(product.Code, action.Name, action.Path, action.Method, settings.Output,
                            std::chrono::steady_clock::now() - start, err);
  }
  return st;
}

}  // namespace qelvo::cmd
