// Running an action: one call operation (the request built from the
// parameters, signed, sent with the retries the policy allows, the answer
// decoded), and every way of running made of it: a plain run, every page,
// waiting for an answer, waiting on the resource a change made. The calls
// of one runner share one transport, so that they reuse one kept-alive
// connection; a dry run hands in a transport that catches the request.
#pragma once

#include <chrono>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

#include "pkg/action/action.h"
#include "pkg/action/paging.h"
#include "pkg/action/retries.h"
#include "pkg/action/waiter.h"
#include "pkg/base/error.h"
#include "pkg/config/config.h"
#include "pkg/core/context.h"
#include "pkg/core/telemetry.h"
#include "pkg/core/transport.h"
#include "pkg/json/document.h"
#include "pkg/printer/status_line.h"

namespace qelvo::action {

using ParamMap = json::Object;

struct RunnerSetup {
  config::Config settings;  // the keys that sign
  std::string version;      // of the program, for the User-Agent
  // Shared by every call; none: the runner makes one libcurl transport.
  std::shared_ptr<core::Transport> transport;
  std::shared_ptr<core::Recorder> recorder;  // may be null
  RetryPolicy retries;
  WaitRuntime runtime = SystemWaitRuntime();
  // Where the progress and status line goes, if anywhere.
  std::ostream* statusStream = nullptr;
  size_t statusColumns = printer::StatusLine::kDefaultColumns;
};

struct PagingOptions {
  bool allPages = false;
  std::optional<int64_t> maxItems;
};

struct WaitOptions {
  std::string until;  // JMESPath; empty: none
  std::string fail;
  Nanoseconds timeout{0};
  std::string timeoutText;  // as the user wrote it
  Nanoseconds interval{0};
};

// The read-only action that shows the resource a change works on.
struct DescribeSpec {
  ActionSpec action;
  std::string idParam;   // "vpcID": in the change's answer and in both actions' parameters
  bool deletes = false;  // done once the resource is gone
};

// What a run leaves to print, and the error to report after printing (a
// --wait-fail that was met).
struct Outcome {
  json::Document answer;
  std::optional<Error> afterPrint;
};

class Runner {
 public:
  explicit Runner(RunnerSetup setup);
  Runner(const Runner&) = delete;
  Runner& operator=(const Runner&) = delete;

  // One call, ending by deadline. Errors: "构建请求失败: …", "API 请求失败:
  // …" (no answer after the retries, or an error status), "解析响应失败: …".
  Result<json::Document> Call(const ActionSpec& action, const ParamMap& params,
                              TimePoint deadline = TimePoint::max());

  // A single call, or with allPages every page merged into the first.
  Result<json::Document> Once(const ActionSpec& action, const ParamMap& params, const PagingOptions& paging);

  // The same read-only run again until wait.until holds for its answer.
  Result<Outcome> Wait(const ActionSpec& action, const ParamMap& params, const PagingOptions& paging,
                       const WaitOptions& wait);

  // The change sent once, then its resource described until it settles (or
  // until wait.until holds for the describe answers, when given). The
  // answer is the last describe answer; for a deletion, its own.
  Result<Outcome> WaitOnResource(const ActionSpec& action, const ParamMap& params, const DescribeSpec& describe,
                                 const WaitOptions& wait);

 private:
  core::Context Until(TimePoint deadline) const;
  // Call, with the size of the answer as it came.
  Result<Page> Exchange(const ActionSpec& action, const ParamMap& params, TimePoint deadline);
  Result<json::Document> Fetch(const ActionSpec& action, const ParamMap& params, const PagingOptions& paging,
                               TimePoint deadline);
  Result<Outcome> Finish(Result<WaitEnd> end, const WaitOptions& wait, std::optional<json::Document> shown);

  RunnerSetup setup_;
  printer::StatusLine status_;
};

// The one way an answer reaches the output: the query over the document,
// then the printer of the format ("json", else a table).
Status QueryAndPrint(std::ostream& out, std::string_view format, std::string_view query,
                     const json::Document& answer);

}  // namespace qelvo::action
