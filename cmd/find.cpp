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
#include "pkg/find/rank.h"
#include "pkg/json/json.h"

namespace qelvo::cmd {
namespace {

constexpr int64_t kDefaultLimit = 10;

void PrintLines(std::ostream& out, const std::vector<find::Hit>& hits) {
  for (const find::Hit& hit : hits) {
    const find::Entry& e = *hit.entry;
    out << e.product << ' ' << e.action << "  " << e.summary << '\n';
  }
}

void PrintJSON(std::ostream& out, const std::vector<find::Hit>& hits) {
  json::Array list;
  for (const find::Hit& hit : hits) {
    const find::Entry& e = *hit.entry;
    json::Array matched(hit.matched.begin(), hit.matched.end());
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

// The hits to show, best first, with their entries, and how many there are.
struct Found {
  std::vector<find::Entry> entries;  // the shown hits point into it
  std::vector<find::Hit> shown;
  size_t total = 0;
};

// Ranks from the index alone and reads the texts of the shown hits only;
// nullopt when there is no index or it cannot tell.
std::optional<Found> FindByIndex(const CommandTable& table, std::string_view index_bytes, std::string_view product,
                                 const cli::Args& terms, size_t limit) {
  auto index = find::Index::Load(index_bytes);
  if (!index.ok()) return std::nullopt;
  auto load = [&](uint32_t id) {
    find::EntryRef ref = index->Ref(id);
    const ProductSummary* p = FindProduct(table, ref.product);
    if (p == nullptr) return find::Entry{};
    // The index, built from this table, knows the action's place: its
    // record is read without a search through the product's others.
    const ActionSummary* a = p->ActionAt(ref.place);
    if (a == nullptr || a->Name != ref.action) a = p->FindAction(ref.action);
    return a == nullptr ? find::Entry{} : commands::FindEntryOf(*p, *a);
  };
  const find::Synonyms& synonyms = find::Synonyms::Builtin();
  std::optional<find::Ranking> ranking = find::Rank(*index, terms, synonyms, product, limit, load);
  if (!ranking) return std::nullopt;
  std::vector<find::TermWords> alternatives;
  for (const std::string& term : terms) alternatives.push_back(find::Alternatives(term, synonyms));
  Found found;
  found.total = ranking->total;
  found.entries.reserve(ranking->shown.size());
  for (uint32_t id : ranking->shown) {
    found.entries.push_back(load(id));
    if (auto hit = find::MatchEntry(found.entries.back(), alternatives)) found.shown.push_back(std::move(*hit));
  }
  return found;
}

// Reads every entry the index may name, or every entry.
Found FindByTexts(const CommandTable& table, std::string_view index_bytes, std::string_view product,
                  const cli::Args& terms, size_t limit) {
  Found found;
  Narrowed narrowed = Candidates(table, index_bytes, product, terms);
  find::MayHold may_hold;
  if (!narrowed.ids.empty()) {
    may_hold = [&narrowed](size_t entry, std::string_view word) { return narrowed.MayHold(entry, word); };
  }
  std::vector<find::Hit> hits = find::Search(narrowed.entries, terms, find::Synonyms::Builtin(), may_hold);
  found.total = hits.size();
  size_t shown = limit == 0 ? hits.size() : std::min(hits.size(), limit);
  // The hits point into narrowed, which ends here.
  for (size_t i = 0; i < shown; ++i) found.entries.push_back(*hits[i].entry);
  for (size_t i = 0; i < shown; ++i) {
    hits[i].entry = &found.entries[i];
    found.shown.push_back(std::move(hits[i]));
  }
  return found;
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
    auto shown_limit = static_cast<size_t>(*limit);
    std::optional<Found> found = FindByIndex(table, index, *product, terms, shown_limit);
    if (!found) found = FindByTexts(table, index, *product, terms, shown_limit);
    if (found->total == 0) return Error(Fill(msg::kFindNoHit, {Quote(Joined(terms))}));
    if (flags.output == "json") {
      PrintJSON(self.OutOrStdout(), found->shown);
    } else {
      PrintLines(self.OutOrStdout(), found->shown);
    }
    std::ostream& err = self.ErrOrStderr();
    if (found->shown.size() < found->total && IsTerminal(err)) {
      err << Fill(msg::kFindMore, {std::to_string(found->total - found->shown.size())});
    }
    return Status();
  });
  return command;
}

}  // namespace qelvo::cmd
