#include "cmd/find.h"

#include <algorithm>
#include <map>
#include <optional>
#include <ostream>
#include <string>

#include "cmd/find_messages.h"
#include "cmd/root.h"
#include "pkg/base/strings.h"
#include "pkg/base/terminal.h"
#include "pkg/commands/find_entries.h"
#include "pkg/find/index.h"
#include "pkg/json/json.h"

namespace qelvo::cmd {
namespace {

constexpr int64_t kDefaultLimit = 10;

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

// The entries that may match the terms: those the index names, with the
// index's word for which of the terms' words each may hold; or every entry,
// and no word, when there is no index or it cannot tell.
struct Narrowed {
  std::vector<find::Entry> entries;
  std::vector<uint32_t> ids;  // of each entry in the index
  std::map<std::string, std::vector<uint32_t>, std::less<>> words;  // the ids that may hold each word

  bool MayHold(size_t entry, std::string_view word) const {
    auto it = words.find(word);
    return it == words.end() || std::binary_search(it->second.begin(), it->second.end(), ids[entry]);
  }
};

Narrowed Candidates(const CommandTable& table, std::string_view index_bytes, std::string_view product,
                    const cli::Args& terms) {
  Narrowed narrowed;
  auto index = find::Index::Load(index_bytes);
  std::optional<std::vector<uint32_t>> ids;
  if (index.ok()) ids = index->Candidates(terms, find::Synonyms::Builtin());
  if (!ids) {
    narrowed.entries = commands::FindEntries(table, product);
    return narrowed;
  }
  for (uint32_t id : *ids) {
    find::EntryRef ref = index->Ref(id);
    if (!product.empty() && ref.product != product) continue;
    const ProductSummary* p = FindProduct(table, ref.product);
    const ActionSummary* a = p == nullptr ? nullptr : p->FindAction(ref.action);
    if (a == nullptr) continue;
    narrowed.entries.push_back(commands::FindEntryOf(*p, *a));
    narrowed.ids.push_back(id);
  }
  for (const std::string& term : terms) {
    for (const std::string& word : find::Alternatives(term, find::Synonyms::Builtin()).all) {
      if (narrowed.words.contains(word)) continue;
      if (auto holders = index->WordCandidates(word)) narrowed.words.emplace(word, std::move(*holders));
    }
  }
  return narrowed;
}

std::string Joined(const cli::Args& terms) {
  std::string text;
  for (const auto& t : terms) text += (text.empty() ? "" : " ") + t;
  return text;
}

}  // namespace

std::unique_ptr<cli::Command> newFindCommand(const CommandTable& table, const GlobalFlags& flags,
                                             std::string_view index) {
  auto command = std::make_unique<cli::Command>(msg::kFindUse);
  command->SetShort(msg::kFindShort);
  command->SetLong(msg::kFindLong);
  auto product = std::make_shared<std::string>();
  auto limit = std::make_shared<int64_t>(kDefaultLimit);
  command->Flags().String("product", 0, "", msg::kFindFlagProduct, product.get());
  command->Flags().Int("limit", 0, kDefaultLimit, msg::kFindFlagLimit, limit.get());
  command->SetRun([&table, &flags, index, product, limit](cli::Command& self, const cli::Args& terms) -> Status {
    if (terms.empty()) return Error(msg::kFindNeedsTerm);
    if (*limit < 0) return Error(Fill(msg::kFindBadLimit, {std::to_string(*limit)}));
    Narrowed narrowed = Candidates(table, index, *product, terms);
    find::MayHold may_hold;
    if (!narrowed.ids.empty()) {
      may_hold = [&narrowed](size_t entry, std::string_view word) { return narrowed.MayHold(entry, word); };
    }
    std::vector<find::Hit> hits = find::Search(narrowed.entries, terms, find::Synonyms::Builtin(), may_hold);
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
