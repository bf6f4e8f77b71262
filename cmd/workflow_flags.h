// The workflow flags of an action command and the options they give:
// --all-pages, --max-items, --wait-until, --wait-fail, --wait-timeout,
// --wait-interval and --dry-run[=unsafe-show-signature].
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "cmd/command_table.h"
#include "pkg/base/duration.h"
#include "pkg/base/error.h"
#include "pkg/cli/command.h"

namespace qelvo::cmd {

inline constexpr char kDefaultWaitTimeout[] = "10m";
inline constexpr char kDefaultWaitInterval[] = "5s";

// Defines the flags on the command's own set after its parameter flags: a
// name a parameter already took stays the parameter's. Help shows
// --all-pages and --max-items only on paged actions, --wait only on
// actions it can watch, and --wait-until/--wait-fail on changing actions
// only with --wait; elsewhere they are hidden, so that using them still
// gets a message that says why not.
void registerWorkflowFlags(cli::Command& command, const ActionSummary& action,
                           const std::optional<DescribeTarget>& target);

// A paged action has a top-level parameter pageNo and one pageSize (query
// or body parameters).
bool isPaged(const ActionSummary& action);

// Whether any workflow flag (not a parameter of the same name) was given.
bool workflowRequested(cli::Command& command, const ActionSummary& action);

struct WorkflowOptions {
  bool allPages = false;
  std::optional<int64_t> maxItems;
  std::optional<DescribeTarget> wait;  // --wait: the action it polls
  std::string waitUntil;  // empty: no waiting
  std::string waitFail;
  Nanoseconds waitTimeout{0};
  std::string waitTimeoutText;
  Nanoseconds waitInterval{0};
  bool dryRun = false;
  bool showSignature = false;
};

// The options of one run, checked: a flag that needs another one, a
// malformed or non-positive duration or count, a blank expression, a
// --dry-run value other than unsafe-show-signature, --all-pages on an
// action that is not paged, --wait-until or --wait-fail without --wait on
// an action that changes something (a wait would send it again), and --wait
// where there is nothing to describe.
Result<WorkflowOptions> readWorkflowOptions(cli::Command& command, const ActionSummary& action,
                                            const std::optional<DescribeTarget>& target);

}  // namespace qelvo::cmd
