/*
 * Lists every catalogue parameter whose name equals a workflow flag name, as one filled message
 * per match. It walks the command table's products, their actions and each action's parameters in
 * order, comparing each name against kWorkflowFlagNames.
 */
#include "pkg/commands/flag_clashes.h"

#include "pkg/base/strings.h"
#include "pkg/commands/messages.h"
#include "pkg/commands/workflow_flag_names.h"

namespace qelvo::commands {

// The eight flag names differ from one another, so each parameter matches at most one flag. A name
// that appears twice in one action gives two lines.
std::vector<std::string> workflowFlagClashes(const CommandTable& table) {
  std::vector<std::string> clashes;
  for (const auto& product : table.Products) {
    for (const auto& action : product.Actions()) {
      for (const auto& param : action.Params) {
        for (std::string_view flag : kWorkflowFlagNames) {
          if (param.Name != flag) continue;
          // The parameter name and the flag are equal here, so the message shows the same text
          // twice. For demo Plain's dry-run this fills "demo Plain: … dry-run … --dry-run …".
          clashes.push_back(Fill(msg::kFlagClash, {product.Code, action.Name, param.Name, flag}));
        }
      }
    }
  }
  return clashes;
}

}  // namespace qelvo::commands
