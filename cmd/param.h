// Parameter flags: one flag per top-level parameter of an action, and the
// gathering of the parameter map from those flags and --body.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cmd/command_table.h"
#include "pkg/base/error.h"
#include "pkg/cli/command.h"
#include "pkg/json/value.h"

namespace qelvo::cmd {

// Parameter name -> value: a text (query parameters), a typed value (body
// parameters) or any JSON value (members of --body).
using ParamMap = json::Object;

// A type holding "Object", "Array" or "Map" takes JSON text.
bool isComplexType(std::string_view type);

// "unknown param type %q: %s", the message the program stops with (exit 2)
// when the catalogue holds a type outside the known set; the error carrying
// it has the code kUnknownParamType.
std::string unknownParamTypeMessage(std::string_view type, std::string_view name);

// The flag's usage text: "(必填) " prefix, description (or the complex-type
// form), " (示例: ...)" suffix.
std::string paramUsage(const ParamSummary& param);

// Defines the parameter's flag on the command's own flag set. The type must
// be known (checked when the tree is built).
void registerParamFlag(cli::Command& command, const ParamSummary& param);

// The flag's value as query text; empty when not given (or empty).
Result<std::string> getFlagValue(cli::Command& command, const ParamSummary& param);

// A body parameter's value; present is false when the flag was not given
// or its text is empty.
struct TypedValue {
  json::Value value;
  bool present = false;
};

// The flag's value as a body value. Complex types are decoded as JSON.
Result<TypedValue> getFlagValueTyped(cli::Command& command, const ParamSummary& param);

// The parameter map of one run. action is null when the action's document
// failed to parse: --body alone counts then, and nothing is required.
// default_region fills a regionID not given (default_region.h).
Result<ParamMap> getAPIParams(cli::Command& command, const ActionSummary* action,
                              std::string_view body, std::string_view default_region = {});

}  // namespace qelvo::cmd
