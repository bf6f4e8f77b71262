/*
 * Routes each flag-value completion request in three steps. First a "<command> --<flag>" key among
 * the command-specific sources, then the action's parameters, then the flag's bare name among the
 * global sources. Parameter flags complete from an "@FILE" picker for complex types, from the
 * values listed in their description, or from the live id lookup. installValueCompletion keeps a
 * reference to the table, which must outlive root.
 */
#include "cmd/value_completion/value_completion.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>

#include "cmd/value_completion/live_completion.h"
#include "pkg/commands/enum_values.h"
#include "pkg/commands/param_types.h"
#include "pkg/commands/workflow_flag_names.h"

namespace qelvo::cmd {
namespace {

using cli::Completions;
using commands::ActionSummary;
using commands::CommandTable;
using commands::ParamSummary;
using commands::ProductSummary;

Completions Nothing() { return Completions{{}, cli::kCompNoFileComp}; }

// The shell's own file-name completion.
Completions FileNames() { return Completions{{}, cli::kCompDefault}; }

Completions Fixed(std::initializer_list<std::string_view> values, std::string_view partial) {
  Completions out = Nothing();
  for (std::string_view v : values) {
    if (v.starts_with(partial)) out.items.push_back({std::string(v), ""});
  }
  return out;
}

Completions OutputFormats(std::string_view partial) {
  Completions out = Nothing();
  for (std::string_view v : kOutputFormats) {
    if (v.starts_with(partial)) out.items.push_back({std::string(v), ""});
  }
  return out;
}

Completions ProductCodes(const CommandTable& table, std::string_view partial) {
  Completions out = Nothing();
  for (const ProductSummary& p : table.Products) {
    if (p.Code.starts_with(partial)) out.items.push_back({std::string(p.Code), std::string(p.Name)});
  }
  return out;
}

// The flags whose values do not depend on the command: global ones and
// those of the built-in commands. A new fixed or dynamic set is one line.
using Source = std::function<Completions(const CommandTable&, std::string_view partial)>;
// Built once on first use; the transparent comparator lets lookups skip building a key of the
// map's type. Keys with " --" are command-specific, bare names global.
const std::map<std::string, Source, std::less<>>& FixedSources() {
  static const std::map<std::string, Source, std::less<>> sources = {
      {"output", [](const CommandTable&, std::string_view p) { return OutputFormats(p); }},
      {"log-format", [](const CommandTable&, std::string_view p) { return Fixed({"text", "json"}, p); }},
      {"config", [](const CommandTable&, std::string_view) { return FileNames(); }},
      {"log-file", [](const CommandTable&, std::string_view) { return FileNames(); }},
      {"body", [](const CommandTable&, std::string_view p) { return completeAtFile(p); }},
      {std::string(commands::kDryRunFlag),
       [](const CommandTable&, std::string_view p) { return Fixed({commands::kDryRunShowSignature}, p); }},
      {"find --product", [](const CommandTable& t, std::string_view p) { return ProductCodes(t, p); }},
  };
  return sources;
}

// The action a command stands for: a child of a product under the root.
const ActionSummary* ActionOf(const cli::Command& cmd, const CommandTable& table,
                              const ProductSummary** product) {
  const cli::Command* parent = cmd.Parent();
  // An action's command sits two levels below the root: its parent is the product, whose parent is
  // the parentless root; anything else, such as find, has no action.
  if (parent == nullptr || parent->Parent() == nullptr || parent->Parent()->HasParent()) return nullptr;
  *product = commands::FindProduct(table, parent->Name());
  return *product != nullptr ? (*product)->FindAction(cmd.Name()) : nullptr;
}

Completions ParamValue(const ProductSummary& product, const ActionSummary& action,
                       const ParamSummary& param, std::string_view partial, const cli::GivenFlags& given) {
  // A complex parameter takes JSON, so it completes only "@FILE" paths.
  if (commands::KindOf(param.Type) == commands::ParamKind::kComplex) return completeAtFile(partial);
  std::vector<commands::EnumValue> values = commands::enumValues(param.Desc);
  if (!values.empty()) {
    Completions out = Nothing();
    for (const auto& v : values) {
      if (std::string_view(v.value).starts_with(partial)) out.items.push_back({v.value, v.gloss});
    }
    return out;
  }
  // Neither complex nor enumerated: the live lookup answers only for an "<x>ID" name with a
  // matching list action, and completes nothing otherwise.
  return liveIDCompletion(product, action, param.Name, partial, given);
}

Completions FlagValue(const CommandTable& table, cli::Command& cmd, const cli::Flag& flag,
                      std::string_view partial, const cli::GivenFlags& given) {
  const auto& sources = FixedSources();
  // Command-specific sources come first: under find, --product looks up "find --product".
  auto own = sources.find(std::string(cmd.Name()) + " --" + flag.Name());
  if (own != sources.end()) return own->second(table, partial);
  const ProductSummary* product = nullptr;
  // An action's own parameter shadows a global flag of the same name.
  if (const ActionSummary* action = ActionOf(cmd, table, &product)) {
    for (const ParamSummary& param : action->Params) {
      if (param.Name == flag.Name()) return ParamValue(*product, *action, param, partial, given);
    }
  }
  // Global flags typed under any command are found by bare name; unknown flags complete nothing
  // rather than file names.
  auto global = sources.find(flag.Name());
  if (global != sources.end()) return global->second(table, partial);
  return Nothing();
}

}  // namespace

void installValueCompletion(cli::Command& root, const CommandTable& table) {
  // The table is captured by reference, so it must outlive root and every completion it answers.
  root.SetFlagValueCompleter([&table](cli::Command& cmd, const cli::Flag& flag, std::string_view partial,
                                       const cli::GivenFlags& given) {
    return FlagValue(table, cmd, flag, partial, given);
  });
}

Completions completeAtFile(std::string_view partial) {
  Completions out = Nothing();
  // Values not starting with "@", inline JSON for instance, complete nothing.
  if (!partial.starts_with("@")) return out;
  std::string_view path = partial.substr(1);
  size_t slash = path.rfind('/');
  // The directory part keeps its trailing slash so a candidate is "@" + dir + name; e.g. "@conf/a"
  // lists conf/ for names starting with "a".
  std::string dir(slash == std::string_view::npos ? "" : path.substr(0, slash + 1));
  std::string_view base = slash == std::string_view::npos ? path : path.substr(slash + 1);
  std::error_code ec;
  // Errors come back through ec: a missing or unreadable directory ends the loop with whatever was
  // found so far.
  std::filesystem::directory_iterator it(dir.empty() ? "." : dir, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    // Hidden entries appear only when the typed base starts with a dot.
    if (!name.starts_with(base) || (name.starts_with('.') && !base.starts_with('.'))) continue;
    // is_directory with an error code answers false when the entry cannot be checked.
    bool is_dir = it->is_directory(ec);
    out.items.push_back({"@" + dir + name + (is_dir ? "/" : ""), ""});
  }
  // Directory order is unspecified, so candidates are sorted for a stable answer.
  std::sort(out.items.begin(), out.items.end(),
            [](const cli::Completion& a, const cli::Completion& b) { return a.value < b.value; });
  // A single directory match gets no trailing space, so typing can continue inside it.
  if (out.items.size() == 1 && out.items[0].value.ends_with('/')) out.directive |= cli::kCompNoSpace;
  return out;
}

}  // namespace qelvo::cmd
