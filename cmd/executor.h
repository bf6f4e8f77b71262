// Running an action command: one signed API call from the gathered
// parameters, its answer queried and printed, and the command event.
#pragma once

#include <memory>
#include <string_view>

#include "cmd/command_table.h"
#include "cmd/param.h"
#include "pkg/base/error.h"
#include "pkg/cli/command.h"
#include "pkg/config/config.h"
#include "pkg/core/context.h"
#include "pkg/core/transport.h"
#include "pkg/core/telemetry.h"
#include "pkg/json/document.h"

namespace qelvo::cmd {

// The action commands' run function.
Status runAction(cli::Command& command, const ProductSummary& product, const ActionSummary& action);

// Sends one call and returns the answer, whose top level is an object. doc is null when
// the action's document failed to parse: every parameter then goes into the
// body. recorder may be null. transport: the one the calls of a run share
// (null: the client makes its own); ctx ends the call early.
Result<json::Document> executeWithCore(std::string_view method, std::string_view path,
                                     std::string_view product, std::string_view action,
                                     const config::Config& settings, const ParamMap& params,
                                     const ActionSummary* doc, std::string_view endpoint,
                                     std::shared_ptr<core::Recorder> recorder,
                                     std::shared_ptr<core::Transport> transport = nullptr,
                                     const core::Context& ctx = core::Context::Background());

// The one way an answer reaches the output: --cli-query over the document,
// then the printer of the settings' format.
Status queryAndPrint(cli::Command& command, const config::Config& settings, std::string_view query,
                     const json::Document& answer);

}  // namespace qelvo::cmd
