// Live completion of an "<x>ID" flag: the ids that one call of the
// product's list action Describe<X>s answers, with the settings in effect
// (settings file, environment, the global flags typed), the parameters of
// the list that were typed (a region, say), one page, a limit of one
// second. Candidates are described "name (status)".
//
// Answers are kept 60 s under $XDG_CACHE_HOME/qelvo-cli/ (~/.cache when
// unset; the folder 0700), keyed by everything the call depends on, so the
// TABs of one line make one call. QELVO_COMPLETION_LIVE=0 turns it off.
// Whatever fails (no list action, no keys, no network, a slow or wrong
// answer, no cache folder) completes nothing and prints nothing.
#pragma once

#include <string_view>

#include "pkg/cli/command.h"
#include "pkg/commands/command_table.h"

namespace qelvo::cmd {

cli::Completions liveIDCompletion(const commands::ProductSummary& product,
                                  const commands::ActionSummary& action, std::string_view flag,
                                  std::string_view partial, const cli::GivenFlags& given);

// The list action for an "<x>ID" flag (Describe<X>s, …es, …ies), if the
// product has one.
const commands::ActionSummary* listActionFor(const commands::ProductSummary& product,
                                             std::string_view flag);

}  // namespace qelvo::cmd
