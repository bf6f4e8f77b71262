/*
 * Turns the command table into the entries that find searches, one per action, and builds from all
 * of them the search index that the build embeds, using the built-in synonym words.
 */
#include "pkg/commands/find_entries.h"

#include "pkg/find/index.h"
#include "pkg/find/synonyms.h"

namespace qelvo::commands {

// The action's description: its long help names the path, product and action.
find::Entry FindEntryOf(const ProductSummary& product, const ActionSummary& action) {
  // The long text joins path, product code and action name with single blanks, for example
  // "/v1/items demo ListItems".
  find::Entry e{product.Code, product.Name, action.Name, action.CName,
                std::string(action.Path) + " " + std::string(product.Code) + " " + std::string(action.Name), {}};
  e.params.reserve(action.Params.size());
  for (const ParamSummary& param : action.Params) e.params.push_back(find::Param{param.Name, param.Desc});
  return e;
}

std::vector<find::Entry> FindEntries(const CommandTable& table, std::string_view product) {
  std::vector<find::Entry> entries;
  for (const ProductSummary& p : table.Products) {
    // An empty product selects every product.
    if (!product.empty() && p.Code != product) continue;
    for (const ActionSummary& a : p.Actions()) entries.push_back(FindEntryOf(p, a));
  }
  return entries;
}

std::string FindIndex(const CommandTable& table) {
  return find::BuildIndex(FindEntries(table, ""), find::Synonyms::Builtin().Words());
}

}  // namespace qelvo::commands
