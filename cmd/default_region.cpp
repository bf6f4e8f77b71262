#include "cmd/default_region.h"

namespace qelvo::cmd {

void fillDefaultRegion(const ActionSummary& action, std::string_view region, ParamMap& params) {
  constexpr std::string_view kRegionParam = "regionID";
  if (region.empty() || params.count(kRegionParam) != 0) return;
  for (const auto& p : action.Params) {
    if (p.Name != kRegionParam) continue;
    params[std::string(kRegionParam)] = json::Value(region);
    return;
  }
}

}  // namespace qelvo::cmd
