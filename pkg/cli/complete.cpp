/*
 * Answers a completion request by replaying the typed words over the command tree and then picking
 * candidates for the last, partial word. Locate walks the words: it descends into sub-commands,
 * records flags through ScanFlagWord and notes whether a flag still waits for its value. Complete
 * then chooses one branch: that flag's value, an inline "--name=" value, flag names, or
 * sub-commands, valid arguments and the command's completion function. WriteCompletions prints the
 * result as candidate lines followed by a directive line.
 */
#include "pkg/cli/complete.h"

#include <algorithm>
#include <ostream>

#include "pkg/base/strings.h"
#include "pkg/cli/command.h"

namespace qelvo::cli {
namespace {

// Notes the flags a flag word names; returns the flag whose value is the
// next word, if any.
Flag* ScanFlagWord(Command& cmd, const std::string& word, GivenFlags* given) {
  // Long form: the name ends at the first '=', so "--size=3" records size with "3" and "--on"
  // records on with an empty value; an unknown name records nothing.
  if (word[1] == '-') {
    size_t eq = word.find('=');
    Flag* f = cmd.LookupFlag(std::string_view(word).substr(2, eq == std::string::npos ? eq : eq - 2));
    if (f == nullptr) return nullptr;
    given->emplace_back(f->Name(), eq == std::string::npos ? "" : word.substr(eq + 1));
    // Only a bare "--name" of a flag that takes a value makes the next word its value.
    return eq == std::string::npos && !f->StandsAlone() ? f : nullptr;
  }
  // Shorthand cluster: each letter up to any '=' is a flag, and an unknown letter ends the scan.
  for (size_t i = 1; i < word.size() && word[i] != '='; ++i) {
    Flag* f = cmd.LookupShorthand(word[i]);
    if (f == nullptr) return nullptr;
    given->emplace_back(f->Name(), "");
    if (f->StandsAlone()) continue;
    // A value-taking letter that ends the word takes the next word, as in "-s 3".
    if (i + 1 == word.size()) return f;
    // Otherwise the rest of the word is its value, with or without '=', so "-s4" and "-s=4" both
    // give size "4" and no later letter is read as a flag.
    given->back().second = word.substr(word[i + 1] == '=' ? i + 2 : i + 1);
    return nullptr;
  }
  return nullptr;
}

// Where the typed words lead: the command, its positional words, the flags
// given, and whether the partial word is the value of the last flag.
struct Position {
  Command* cmd;
  // Words that are neither flags, flag values nor sub-command names, in order.
  Args positional;
  // Flag names with their values, in the order met; a flag given twice appears twice.
  GivenFlags given;
  Flag* flag_value = nullptr;  // the flag whose value the next word is
  bool after_dashes = false;
};

// Words are consumed left to right, and each is read in the context of the command reached so far,
// so a flag is looked up on the command named before it.
Position Locate(Command& root, const Args& typed) {
  Position at{&root, {}, {}};
  for (const std::string& word : typed) {
    // The previous word was a flag needing a value, so this word fills the entry ScanFlagWord just
    // appended.
    if (at.flag_value != nullptr) {
      at.given.back().second = word;
      at.flag_value = nullptr;
    } else if (at.after_dashes) {
      at.positional.push_back(word);
    } else if (word == "--") {
      at.after_dashes = true;
    } else if (word.size() >= 2 && word[0] == '-') {
      at.flag_value = ScanFlagWord(*at.cmd, word, &at.given);
    } else if (Command* next = at.positional.empty() ? at.cmd->FindChild(word) : nullptr) {
      at.cmd = next;
    } else {
      at.positional.push_back(word);
    }
  }
  return at;
}

void AddFlagNames(const Position& at, std::string_view partial, Completions* out) {
  // Local flags come before inherited ones; hidden flags and flags already given are skipped.
  for (const auto& list : {at.cmd->LocalFlags(), at.cmd->InheritedFlags()}) {
    for (const Flag* f : list) {
      bool given = std::any_of(at.given.begin(), at.given.end(),
                               [f](const auto& g) { return g.first == f->Name(); });
      if (f->Hidden() || given) continue;
      const std::string& usage = f->Usage();
      std::string long_name = "--" + f->Name();
      // Both forms are tested against the partial word: "--" matches only long names, while "-"
      // matches both, so --size and -s are both offered.
      if (long_name.starts_with(partial)) out->items.push_back({long_name, usage});
      std::string short_name = f->Shorthand() != 0 ? std::string("-") + f->Shorthand() : "";
      if (!short_name.empty() && short_name.starts_with(partial)) {
        out->items.push_back({short_name, usage});
      }
    }
  }
}

void AddSubCommands(Command& cmd, std::string_view partial, Completions* out) {
  for (Command* c : cmd.CommandsStartingWith(partial)) {
    // Unavailable commands, hidden ones included, are skipped, except the help command.
    if (!c->IsAvailableCommand() && !c->IsHelpCommand()) continue;
    out->items.push_back({std::string(c->Name()), c->Short()});
  }
}

void AddValidArgs(Command& cmd, std::string_view partial, Completions* out) {
  for (const std::string& v : cmd.ValidArgs()) {
    // A description may follow a tab: "bash\tfor bash" offers bash described as "for bash", and
    // only the part before the tab is matched against the partial word.
    size_t tab = v.find('\t');
    std::string value = v.substr(0, tab);
    if (!value.starts_with(partial)) continue;
    out->items.push_back({value, tab == std::string::npos ? "" : v.substr(tab + 1)});
  }
}

// The flag's own function first, else the completer of every flag.
Completions FlagValue(const Position& at, const Flag& flag, std::string_view partial) {
  // The name's own function receives the positional words; the fallback completer instead receives
  // the flag and every flag given so far; with neither, the answer is empty with directive 0.
  if (const CompletionFn* own = at.cmd->FlagValueCompletion(flag.Name())) {
    return (*own)(*at.cmd, at.positional, partial);
  }
  const FlagValueCompleterFn* fn = at.cmd->FlagValueCompleter();
  return fn != nullptr ? (*fn)(*at.cmd, flag, partial, at.given) : Completions();
}

// "--name=partial": the value's candidates, each as a whole word.
Completions InlineFlagValue(const Position& at, std::string_view word) {
  // The caller passes only words holding '=', so eq is a real position; shorthand words such as
  // "-s=3" get nothing.
  size_t eq = word.find('=');
  if (!word.starts_with("--")) return Completions();
  Flag* f = at.cmd->LookupFlag(word.substr(2, eq - 2));
  if (f == nullptr) return Completions();
  Completions out = FlagValue(at, *f, word.substr(eq + 1));
  // The prefix lets the shell replace the whole word: completing "--name=ab" to v-ab answers
  // "--name=v-ab".
  for (Completion& c : out.items) c.value = std::string(word.substr(0, eq + 1)) + c.value;
  return out;
}

}  // namespace

Completions Complete(Command& root, const std::vector<std::string>& words) {
  Args typed(words);
  std::string partial;
  // No words at all completes an empty partial at the root.
  if (!typed.empty()) {
    partial = std::move(typed.back());
    typed.pop_back();
  }
  // Run before the walk so that "help" can be found as a sub-command.
  root.InitDefaultHelpCmd();
  Position at = Locate(root, typed);
  Completions out;
  if (at.flag_value != nullptr) {
    at.given.pop_back();  // the flag being completed has no value yet
    return FlagValue(at, *at.flag_value, partial);
  }
  Command& cmd = *at.cmd;
  // Run on the reached command so that its --help and -h are listed with its flags.
  cmd.InitDefaultHelpFlag();
  // After "--" a dash word is positional; the partial is never part of typed, so a partial "--"
  // still lists long flag names.
  if (!at.after_dashes && partial.starts_with("-")) {
    if (partial.find('=') != std::string::npos) return InlineFlagValue(at, partial);
    AddFlagNames(at, partial, &out);
    out.directive = kCompNoFileComp;
    return out;
  }
  if (at.positional.empty()) AddSubCommands(cmd, partial, &out);
  // The directive depends on having sub-commands at all, so "zz", which matches none, still
  // answers ":4".
  if (cmd.HasAvailableSubCommands()) out.directive = kCompNoFileComp;
  // Valid arguments end the answer with directive 4 even after a positional word, and the
  // completion function is then never called.
  if (!cmd.ValidArgs().empty()) {
    if (at.positional.empty()) AddValidArgs(cmd, partial, &out);
    out.directive = kCompNoFileComp;
    return out;
  }
  // Its candidates follow any sub-command names, and its directive replaces the one set above.
  if (cmd.CompletionFunc()) {
    Completions extra = cmd.CompletionFunc()(cmd, at.positional, partial);
    out.items.insert(out.items.end(), extra.items.begin(), extra.items.end());
    out.directive = extra.directive;
  }
  return out;
}

void WriteCompletions(const Completions& completions, std::ostream& out) {
  for (const Completion& c : completions.items) {
    out << c.value;
    // A second line would read as another candidate.
    std::string_view description(c.description);
    description = description.substr(0, description.find('\n'));
    if (!description.empty()) out << '\t' << description;
    out << '\n';
  }
  // The directive is written as its number: no space plus no files gives ":6".
  out << ':' << completions.directive << '\n';
}

}  // namespace qelvo::cli
