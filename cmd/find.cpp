#include "cmd/find.h"

#include <ostream>
#include <string>

#include "cmd/find_messages.h"
#include "cmd/root.h"
#include "pkg/base/strings.h"
#include "pkg/base/terminal.h"
#include "pkg/json/json.h"

namespace qelvo::cmd {
namespace {

constexpr int64_t kDefaultLimit = 10;

// The action's description: its long help names the path, product and action.
std::string Description(const ProductSummary& product, const ActionSummary& action) {
  return std::string(action.Path) + " " + std::string(product.Code) + " " + std::string(action.Name);
}

void PrintLines(std::ostream& out, const std::vector<find::Hit>& hits, size_t shown) {
  for (size_t i = 0; i < shown; ++i) {
    const find::Entry& e = *hits[i].entry;
    out << e.product << ' ' << e.action << "  " << e.summary << '\n';
  }
}

void PrintJSON(std::ostream& out, const std::vector<find::Hit>& hits, size_t shown) {
  json::Array list;
  for (size_t i = 0; i < shown; ++i) {
    const find::Entry& e = *hits[i].entry;
    json::Array matched(hits[i].matched.begin(), hits[i].matched.end());
    list.push_back(json::Object{{"product", e.product},
                                {"action", e.action},
                                {"summary", e.summary},
                                {"matched", std::move(matched)}});
  }
  out << *json::Encode(json::Value(std::move(list)), {.indent = 2, .html_safe = false}) << '\n';
}

std::string Joined(const cli::Args& terms) {
  std::string text;
  for (const auto& t : terms) text += (text.empty() ? "" : " ") + t;
  return text;
}

}  // namespace

std::vector<find::Entry> FindEntries(const CommandTable& table, std::string_view product) {
  std::vector<find::Entry> entries;
  for (const ProductSummary& p : table.Products) {
    if (!product.empty() && p.Code != product) continue;
    for (const ActionSummary& a : p.Actions()) {
      find::Entry e{p.Code, p.Name, a.Name, a.CName, Description(p, a), {}};
      e.params.reserve(a.Params.size());
      for (const ParamSummary& param : a.Params) e.params.push_back(find::Param{param.Name, param.Desc});
      entries.push_back(std::move(e));
    }
  }
  return entries;
}

std::unique_ptr<cli::Command> newFindCommand(const CommandTable& table, const GlobalFlags& flags) {
  auto command = std::make_unique<cli::Command>(msg::kFindUse);
  command->SetShort(msg::kFindShort);
  command->SetLong(msg::kFindLong);
  auto product = std::make_shared<std::string>();
  auto limit = std::make_shared<int64_t>(kDefaultLimit);
  command->Flags().String("product", 0, "", msg::kFindFlagProduct, product.get());
  command->Flags().Int("limit", 0, kDefaultLimit, msg::kFindFlagLimit, limit.get());
  command->SetRun([&table, &flags, product, limit](cli::Command& self, const cli::Args& terms) -> Status {
    if (terms.empty()) return Error(msg::kFindNeedsTerm);
    if (*limit < 0) return Error(Fill(msg::kFindBadLimit, {std::to_string(*limit)}));
    std::vector<find::Entry> entries = FindEntries(table, *product);
    std::vector<find::Hit> hits = find::Search(entries, terms, find::Synonyms::Builtin());
    if (hits.empty()) return Error(Fill(msg::kFindNoHit, {Quote(Joined(terms))}));
    size_t shown = *limit == 0 ? hits.size() : std::min<size_t>(hits.size(), *limit);
    if (flags.output == "json") {
      PrintJSON(self.OutOrStdout(), hits, shown);
    } else {
      PrintLines(self.OutOrStdout(), hits, shown);
    }
    std::ostream& err = self.ErrOrStderr();
    if (shown < hits.size() && IsTerminal(err)) {
      err << Fill(msg::kFindMore, {std::to_string(hits.size() - shown)});
    }
    return Status();
  });
  return command;
}

}  // namespace qelvo::cmd
