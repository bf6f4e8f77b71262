// Which read-only action shows the resource a changing action works on, so
// that --wait can watch it instead of sending the change again. The kinds
// are found from action names alone, as the local gateway finds them:
// Create<X>, Delete<X> and Modify<X>…/Update<X>… of a product act on X when
// the product has Describe<X>Attribute.
#pragma once

#include <optional>
#include <string>

#include "pkg/commands/command_table.h"

namespace qelvo::commands {

// An action sent with a method other than GET (or HEAD) changes something,
// so it must never be repeated by a wait.
bool changesState(const ActionSummary& action);

struct DescribeTarget {
  std::string describe;  // "DescribeVpcAttribute"
  std::string idParam;   // "vpcID": in the answer's returnObj and both actions' parameters
  bool deletes = false;  // Delete<X>: done once the resource is gone
};

// The describe action of action's resource kind within product; none when
// the action changes no kind that can be described.
std::optional<DescribeTarget> describeTargetFor(const ProductSummary& product, const ActionSummary& action);

}  // namespace qelvo::commands
