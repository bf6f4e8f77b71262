/*
 * Finds, for an action that changes state, the Describe<X>Attribute action that reads the same
 * resource, using only the action names of its product. describeTargetFor first rejects GET and
 * HEAD actions, then takes the kind X from the name. For Create and Delete the rest of the name
 * must be exactly some Create<X>; for Modify and Update it may be a prefix that ends before a
 * capital letter. A target exists only when the product also has Describe<X>Attribute.
 */
#include "pkg/commands/describe_target.h"

#include <cctype>
#include <string_view>

namespace qelvo::commands {
namespace {

constexpr std::string_view kCreate = "Create";

// The cast keeps bytes above 127 from reaching isupper as negative values.
bool IsUpper(char c) { return std::isupper(static_cast<unsigned char>(c)) != 0; }

// The X of the longest Create<X> of the product that rest begins with at a
// word boundary ("VpcPeeringAttribute" gives "VpcPeering" when
// CreateVpcPeering exists, else "Vpc"), or "". whole: rest must be X exactly.
std::string LongestKind(const std::vector<ActionHead>& heads, std::string_view rest, bool whole) {
  std::string best;
  for (const ActionHead& head : heads) {
    // Skips names that are not Create<X>, and the bare name Create.
    if (!head.Name.starts_with(kCreate) || head.Name.size() == kCreate.size()) continue;
    std::string_view x = head.Name.substr(kCreate.size());
    if (!rest.starts_with(x)) continue;
    // With whole set, only an exact match counts; otherwise the next letter must be a capital, so
    // for ModifyVpcx the kind Vpc is followed by x and rejected.
    bool boundary = rest.size() == x.size() || (!whole && IsUpper(rest[x.size()]));
    if (boundary && x.size() > best.size()) best = std::string(x);
  }
  return best;
}

// Lower-cases the first letter and appends ID: VpcPeering gives vpcPeeringID. kind must not be
// empty, and describeTargetFor returns before calling this when it is.
std::string IdParam(std::string_view kind) {
  std::string id(kind);
  id[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(id[0])));
  return id + "ID";
}

}  // namespace

bool changesState(const ActionSummary& action) { return action.Method != "GET" && action.Method != "HEAD"; }

std::optional<DescribeTarget> describeTargetFor(const ProductSummary& product, const ActionSummary& action) {
  if (!changesState(action)) return std::nullopt;
  std::vector<ActionHead> heads = product.ActionHeads();
  std::string_view name = action.Name;
  std::string kind;
  bool deletes = false;
  if (name.starts_with("Create") || name.starts_with("Delete")) {
    // Both prefixes are six letters long, so substr(6) leaves the rest of the name.
    kind = LongestKind(heads, name.substr(6), true);
    deletes = name.starts_with("Delete");
  } else if (name.starts_with("Modify") || name.starts_with("Update")) {
    kind = LongestKind(heads, name.substr(6), false);
  }
  if (kind.empty()) return std::nullopt;
  std::string describe = "Describe" + kind + "Attribute";
  if (product.FindAction(describe) == nullptr) return std::nullopt;
  return DescribeTarget{describe, IdParam(kind), deletes};
}

}  // namespace qelvo::commands
