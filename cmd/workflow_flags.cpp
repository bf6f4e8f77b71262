/*
 * Defines the workflow flags on an action command and turns what the user gave into a checked
 * WorkflowOptions. Given is the one test of whether a flag was used: it ignores any name the
 * action uses as a parameter, so a parameter flag with the same name never triggers workflow
 * behaviour. readWorkflowOptions reads paging, then waiting, then dry run, and returns the first
 * error, so a misused flag stops the run before anything is sent. registerWorkflowFlags hides the
 * flags that cannot work on an action but still defines them, so that using one gets a message
 * saying why.
 */
#include "cmd/workflow_flags.h"

#include "cmd/workflow_messages.h"
#include "pkg/action/paging.h"
#include "pkg/action/waiter.h"
#include "pkg/base/strings.h"

namespace qelvo::cmd {
namespace {

// The value --dry-run takes when it is given with no argument; cli::ParseBool then reads it as on.
constexpr char kDryRunBare[] = "true";

bool IsParam(const ActionSummary& action, std::string_view name) {
  for (const auto& p : action.Params) {
    if (p.Name == name) return true;
  }
  return false;
}

// The workflow flag of that name when the user gave it.
const cli::Flag* Given(cli::Command& command, const ActionSummary& action, std::string_view name) {
  // A parameter owns its name, so a flag of that name belongs to the parameter and is never a
  // workflow flag.
  if (IsParam(action, name)) return nullptr;
  const cli::Flag* flag = command.Flags().Lookup(name);
  // Changed separates a flag the user set from one that merely holds its default.
  return flag != nullptr && flag->Changed() ? flag : nullptr;
}

std::string Dashed(std::string_view name) { return "--" + std::string(name); }

Error NeedsFlag(std::string_view flag, std::string_view needed) {
  return Error(Fill(msg::kNeedsFlag, {Dashed(flag), Dashed(needed)}));
}

Result<Nanoseconds> PositiveDuration(std::string_view flag, const std::string& text) {
  auto d = ParseDuration(text);
  if (!d.ok()) return Error(Fill(msg::kBadDuration, {Dashed(flag), d.error().message()}));
  // Zero and negative values are refused after parsing: "0s" parses but fails here, while "5"
  // already fails in ParseDuration for lack of a unit.
  if (d->count() <= 0) return Error(Fill(msg::kDurationNotPositive, {Dashed(flag), Quote(text)}));
  return *d;
}

// A duration flag's value, or its default when not given.
Result<Nanoseconds> DurationOption(cli::Command& command, const ActionSummary& action,
                                   std::string_view name, const char* fallback, std::string* text) {
  const cli::Flag* flag = Given(command, action, name);
  *text = flag != nullptr ? flag->StringValue() : fallback;
  return PositiveDuration(name, *text);
}

Status ReadPaging(cli::Command& command, const ActionSummary& action, WorkflowOptions& o) {
  // Being given is not enough: --all-pages=false counts as given but leaves paging off.
  o.allPages = Given(command, action, kAllPagesFlag) != nullptr &&
               command.Flags().Lookup(kAllPagesFlag)->BoolValue();
  if (const cli::Flag* max = Given(command, action, kMaxItemsFlag)) {
    // The missing --all-pages is checked before the value, so --max-items 0 alone reports the
    // missing flag.
    if (!o.allPages) return NeedsFlag(kMaxItemsFlag, kAllPagesFlag);
    if (max->IntValue() < 1) return Error(Fill(msg::kMaxItemsNotPositive, {max->ValueString()}));
    o.maxItems = max->IntValue();
  }
  if (o.allPages && !isPaged(action)) {
    // The product name comes from the parent command, empty when there is none.
    return Error(Fill(msg::kNotPaged, {command.Parent() != nullptr ? command.Parent()->Name() : "",
                                       action.Name}));
  }
  return Status();
}

std::string ActionName(cli::Command& command, const ActionSummary& action) {
  std::string product = command.Parent() != nullptr ? std::string(command.Parent()->Name()) + " " : "";
  return product + std::string(action.Name);
}

// An expression flag's text; a blank one is an invalid expression, never
// the absence of one.
Result<std::string> ExpressionOption(cli::Command& command, const ActionSummary& action, std::string_view name) {
  const cli::Flag* flag = Given(command, action, name);
  if (flag == nullptr) return std::string();
  // A given flag with only whitespace is an error here; Compile later treats blank text as absent,
  // so this check keeps a blank --wait-until from silently meaning no wait.
  if (TrimSpace(flag->StringValue()).empty()) {
    return action::queryError(Error(Fill(msg::kBlankExpression, {Dashed(name)})));
  }
  return flag->StringValue();
}

Status ReadWaitTarget(cli::Command& command, const ActionSummary& action,
                      const std::optional<DescribeTarget>& target, WorkflowOptions& o) {
  const cli::Flag* wait = Given(command, action, kWaitFlag);
  // --wait=false counts as not asking.
  bool asked = wait != nullptr && wait->BoolValue();
  if (asked && !target) return Error(Fill(msg::kWaitNotAvailable, {ActionName(command, action)}));
  if (asked) o.wait = target;
  // Past this point the action changes state and --wait was not asked for: waiting would send the
  // change again, so --wait-until and --wait-fail are refused, and the message mentions the
  // describe action when there is one.
  if (o.wait || !changesState(action)) return Status();
  // --wait-until is checked before --wait-fail, so with both given the message names --wait-until.
  for (std::string_view name : {kWaitUntilFlag, kWaitFailFlag}) {
    if (Given(command, action, name) == nullptr) continue;
    std::string who = ActionName(command, action);
    if (target) return Error(Fill(msg::kRepeatsChange, {who, Dashed(name), target->describe}));
    return Error(Fill(msg::kRepeatsChangeNoDescribe, {who, Dashed(name), Dashed(name)}));
  }
  return Status();
}

Status ReadWaiting(cli::Command& command, const ActionSummary& action,
                   const std::optional<DescribeTarget>& target, WorkflowOptions& o) {
  if (Status st = ReadWaitTarget(command, action, target, o); !st.ok()) return st;
  auto until = ExpressionOption(command, action, kWaitUntilFlag);
  if (!until.ok()) return until.error();
  o.waitUntil = std::move(*until);
  // Without --wait-until or --wait the other wait flags have nothing to act on; --wait alone still
  // goes on to read the fail expression, timeout and interval.
  if (o.waitUntil.empty() && !o.wait) {
    for (std::string_view name : {kWaitFailFlag, kWaitTimeoutFlag, kWaitIntervalFlag}) {
      if (Given(command, action, name) != nullptr) return NeedsFlag(name, kWaitUntilFlag);
    }
    return Status();
  }
  auto fail = ExpressionOption(command, action, kWaitFailFlag);
  if (!fail.ok()) return fail.error();
  o.waitFail = std::move(*fail);
  // The default text goes through the same positive-duration check as a given value.
  auto timeout = DurationOption(command, action, kWaitTimeoutFlag, kDefaultWaitTimeout, &o.waitTimeoutText);
  if (!timeout.ok()) return timeout.error();
  o.waitTimeout = *timeout;
  // The interval's text is not kept in the options.
  std::string intervalText;
  auto interval = DurationOption(command, action, kWaitIntervalFlag, kDefaultWaitInterval, &intervalText);
  if (!interval.ok()) return interval.error();
  o.waitInterval = *interval;
  return Status();
}

Status ReadDryRun(cli::Command& command, const ActionSummary& action, WorkflowOptions& o) {
  const cli::Flag* flag = Given(command, action, kDryRunFlag);
  if (flag == nullptr) return Status();
  const std::string& value = flag->StringValue();
  // This value turns on both the dry run and the shown signature.
  if (value == kDryRunShowSignature) {
    o.dryRun = o.showSignature = true;
    return Status();
  }
  // Any other value must parse as a boolean; --dry-run=false leaves dryRun off.
  auto on = cli::ParseBool(value);
  if (!on.ok()) return Error(Fill(msg::kBadDryRun, {Quote(value)}));
  o.dryRun = *on;
  return Status();
}

}  // namespace

bool isPaged(const ActionSummary& action) {
  // Both parameters are needed; an action with only one of them is not paged.
  return IsParam(action, action::kPageNoParam) && IsParam(action, action::kPageSizeParam);
}

void registerWorkflowFlags(cli::Command& command, const ActionSummary& action,
                           const std::optional<DescribeTarget>& target) {
  cli::FlagSet& flags = command.Flags();
  // A null flag is skipped.
  auto shownWhere = [](cli::Flag* flag, bool shown) {
    if (flag != nullptr) flag->SetHidden(!shown);
  };
  bool paged = isPaged(action);
  shownWhere(flags.Bool(std::string(kAllPagesFlag), 0, false, msg::kFlagAllPages), paged);
  shownWhere(flags.Int(std::string(kMaxItemsFlag), 0, 0, msg::kFlagMaxItems), paged);
  std::string describe = target ? target->describe : "";
  shownWhere(flags.Bool(std::string(kWaitFlag), 0, false, Fill(msg::kFlagWait, {describe, describe})),
             target.has_value());
  // A read-only action can be repeated; a changing one only waits through --wait, which needs a
  // describe target.
  bool untilWorks = !changesState(action) || target.has_value();
  shownWhere(flags.String(std::string(kWaitUntilFlag), 0, "", msg::kFlagWaitUntil), untilWorks);
  shownWhere(flags.String(std::string(kWaitFailFlag), 0, "", msg::kFlagWaitFail), untilWorks);
  // Timeout and interval stay visible on every action, with their defaults shown in help.
  flags.String(std::string(kWaitTimeoutFlag), 0, kDefaultWaitTimeout, msg::kFlagWaitTimeout);
  flags.String(std::string(kWaitIntervalFlag), 0, kDefaultWaitInterval, msg::kFlagWaitInterval);
  if (cli::Flag* dry = flags.String(std::string(kDryRunFlag), 0, "", msg::kFlagDryRun)) {
    // The bare value is what lets --dry-run be given without an argument.
    dry->SetBareValue(kDryRunBare);
  }
}

bool workflowRequested(cli::Command& command, const ActionSummary& action) {
  // Returns at the first flag found given.
  for (std::string_view name : kWorkflowFlagNames) {
    if (Given(command, action, name) != nullptr) return true;
  }
  return false;
}

Result<WorkflowOptions> readWorkflowOptions(cli::Command& command, const ActionSummary& action,
                                            const std::optional<DescribeTarget>& target) {
  WorkflowOptions o;
  if (Status st = ReadPaging(command, action, o); !st.ok()) return st.error();
  if (Status st = ReadWaiting(command, action, target, o); !st.ok()) return st.error();
  if (Status st = ReadDryRun(command, action, o); !st.ok()) return st.error();
  return o;
}

}  // namespace qelvo::cmd
