#include "cmd/executor.h"

#include <chrono>
#include <set>

#include "cmd/dry_run.h"
#include "cmd/messages.h"
#include "cmd/root.h"
#include "cmd/telemetry_init.h"
#include "cmd/workflow.h"
#include "cmd/workflow_flags.h"
#include "pkg/core/client.h"
#include "pkg/core/hook.h"
#include "pkg/printer/printer.h"
#include "pkg/query/query.h"

namespace qelvo::cmd {
namespace {

Error Wrapped(const char* prefix, const Error& cause) {
  return Error::Wrap(prefix + cause.message(), cause);
}

std::set<std::string_view, std::less<>> QueryNames(const ActionSummary* doc) {
  std::set<std::string_view, std::less<>> names;
  if (doc == nullptr) return names;
  for (const auto& p : doc->Params) {
    if (p.Query) names.insert(p.Name);
  }
  return names;
}

// Everything after the settings were resolved; the caller records the event
// whatever this returns.
Status runWithSettings(cli::Command& command, const ProductSummary& product,
                       const ActionSummary& action, const config::Config& settings) {
  if (Status st = settings.Validate(); !st.ok()) return st;
  const ActionSummary* doc = action.DocParsed ? &action : nullptr;
  auto params = getAPIParams(command, doc, Globals().body, settings.Region);
  if (!params.ok()) return params.error();
  // A mutating call must not be made when its answer could only be thrown
  // away by a mistyped expression.
  if (Status st = query::Check(Globals().cliQuery); !st.ok()) return st;
  if (workflowRequested(command, action)) return runWorkflow(command, product, action, settings, *params);
  auto answer = executeWithCore(action.Method, action.Path, product.Code, action.Name, settings,
                                *params, doc, action.Endpoint, CurrentRecorder());
  if (!answer.ok()) return answer.error();
  auto result = query::Apply(Globals().cliQuery, *answer);
  if (!result.ok()) return result.error();
  printer::Printer printer(settings.Output, command.OutOrStdout());
  Status printed = result->ref ? printer.PrintValue(*result->ref) : printer.PrintValue(result->value);
  if (!printed.ok()) return Wrapped(msg::kPrintFailed, printed.error());
  return Status();
}

}  // namespace

Status runAction(cli::Command& command, const ProductSummary& product, const ActionSummary& action) {
  auto start = std::chrono::steady_clock::now();
  config::Config settings = config::Get();
  Status st = runWithSettings(command, product, action, settings);
  if (auto recorder = CurrentRecorder()) {
    std::optional<Error> err;
    if (!st.ok()) err = st.error();
    recorder->RecordCommand(product.Code, action.Name, action.Path, action.Method, settings.Output,
                            std::chrono::steady_clock::now() - start, err);
  }
  return st;
}

Result<json::Document> executeWithCore(std::string_view method, std::string_view path,
                                     std::string_view product, std::string_view action,
                                     const config::Config& settings, const ParamMap& params,
                                     const ActionSummary* doc, std::string_view endpoint,
                                     std::shared_ptr<core::Recorder> recorder) {
  auto log_hook = core::NewHTTPLogHook(std::move(recorder), std::string(product), std::string(action));
  core::Config options;
  options.Hooks = {std::make_shared<core::MetricHttpHook>(kVersion), log_hook};
  options.Transport = callTransport();  // none, unless a dry run catches the request
  core::Client client = core::New(options);
  // A new client's registry is empty, so this cannot fail today; if it ever
  // does, the call would go to the wrong URL, so stop here instead.
  if (Status st = client.RegisterEndpoint(
          core::Endpoint{std::string(product), core::EndpointBaseURL(endpoint)});
      !st.ok()) {
    return st.error();
  }

  std::set<std::string_view, std::less<>> query_names = QueryNames(doc);
  std::optional<json::Object> body;
  for (const auto& [name, value] : params) {
    if (query_names.count(name) != 0) continue;
    if (!body) body.emplace();
    (*body)[name] = value;
  }

  core::RequestBuilder builder = core::NewQelvoRequestBuilder(
      std::string(product), std::string(method), std::string(path), "application/json");
  builder.WithCredential(core::NewCredential(settings.AccessKey, settings.SecretKey));
  if (body) builder.WithBody(json::Value(std::move(*body)));
  auto request = builder.Build();
  if (!request.ok()) return Wrapped(msg::kBuildRequestFailed, request.error());
  for (const auto& [name, value] : params) {
    if (query_names.count(name) != 0 && !value.is_null()) request->AddParam(name, value);
  }

  auto response = client.RequestToEndpoint(core::Context::Background(), *request);
  if (!response.ok()) return Wrapped(msg::kRequestFailed, response.error());
  auto answer = response->TakeDocument();
  if (!answer.ok()) return Wrapped(msg::kParseFailed, answer.error());
  return answer;
}

}  // namespace qelvo::cmd
