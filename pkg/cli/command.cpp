#include "pkg/cli/command.h"

#include <algorithm>
#include <iostream>

#include "pkg/base/strings.h"
#include "pkg/cli/messages.h"

namespace qelvo::cli {
namespace {

bool IsFlagArg(const std::string& arg) {
  return (arg.size() >= 3 && arg[0] == '-' && arg[1] == '-') ||
         (arg.size() >= 2 && arg[0] == '-' && arg[1] != '-');
}

Error NotDefined(std::string_view name) {
  return Error(std::string(msg::kFlagNotDefined) + std::string(name));
}

Error WrongType(std::string_view wanted, const Flag& flag) {
  std::string m(msg::kTryingToGet);
  m += wanted;
  m += msg::kValueOfFlagOfType;
  m += flag.TypeName();
  return Error(std::move(m));
}

// "[`a` `b`]": each word back-quoted where it can be, else double-quoted.
std::string BackQuoteList(const Args& words) {
  std::string out = "[";
  for (size_t i = 0; i < words.size(); ++i) {
    if (i > 0) out += ' ';
    const std::string& w = words[i];
    bool plain = std::none_of(w.begin(), w.end(), [](char c) {
      auto b = static_cast<unsigned char>(c);
      return c == '`' || (b < 0x20 && c != '\t') || b == 0x7f;
    });
    out += plain ? "`" + w + "`" : Quote(w);
  }
  return out + "]";
}

}  // namespace

Command::Command(std::string use) : use_(std::move(use)) {}
Command::~Command() = default;

std::string_view Command::Name() const {
  std::string_view use(use_);
  return use.substr(0, use.find(' '));
}

// --- Tree ---

Command& Command::AddCommand(std::unique_ptr<Command> child) {
  child->parent_ = this;
  children_.push_back(std::move(child));
  children_sorted_ = false;
  return *children_.back();
}

Command& Command::Root() {
  Command* c = this;
  while (c->parent_ != nullptr) c = c->parent_;
  return *c;
}

void Command::EnsureSubCommands() const {
  if (!lazy_children_) return;
  LazyInitFn fn = std::move(lazy_children_);
  lazy_children_ = nullptr;
  // Adding children is the one change this makes; callers that only look
  // (FindChild) are const because looking is all they ask for.
  auto& children = const_cast<Command*>(this)->children_;
  size_t before = children.size();
  fn(const_cast<Command&>(*this));
  if (found_.empty()) return;
  // The finder's sub-commands may be running already: keep them, drop the
  // lazy function's copies.
  auto copy = [this](const std::unique_ptr<Command>& c) {
    return std::find(found_.begin(), found_.end(), c->Name()) != found_.end();
  };
  children.erase(std::remove_if(children.begin() + static_cast<ptrdiff_t>(before), children.end(), copy),
                 children.end());
}

const std::vector<std::unique_ptr<Command>>& Command::Commands() {
  EnsureSubCommands();
  if (!children_sorted_) {
    auto by_name = [](const auto& a, const auto& b) { return a->Name() < b->Name(); };
    // Lazy sub-commands mostly arrive in order: checking is cheaper than
    // sorting hundreds of them again.
    if (!std::is_sorted(children_.begin(), children_.end(), by_name)) {
      std::stable_sort(children_.begin(), children_.end(), by_name);
    }
    children_sorted_ = true;
  }
  return children_;
}

const FlagValueCompleterFn* Command::FlagValueCompleter() const {
  for (const Command* c = this; c != nullptr; c = c->parent_) {
    if (c->flag_value_completer_) return &c->flag_value_completer_;
  }
  return nullptr;
}

std::vector<Command*> Command::CommandsStartingWith(std::string_view prefix) {
  std::vector<Command*> matches;
  if (!lazy_children_ || !prefix_maker_) {
    for (const auto& c : Commands()) {
      if (c->Name().starts_with(prefix)) matches.push_back(c.get());
    }
    return matches;
  }
  // The sub-commands made before (by the finder, or for another prefix) are
  // kept; they are few.
  for (const auto& c : children_) {
    if (c->Name().starts_with(prefix)) matches.push_back(c.get());
  }
  size_t before = matches.size();
  for (auto& made : prefix_maker_(prefix)) {
    std::string_view name = made->Name();
    auto kept = std::find_if(matches.begin(), matches.begin() + static_cast<ptrdiff_t>(before),
                             [&](Command* c) { return c->Name() == name; });
    if (kept != matches.begin() + static_cast<ptrdiff_t>(before)) continue;
    found_.emplace_back(name);
    matches.push_back(&AddCommand(std::move(made)));
  }
  auto by_name = [](Command* a, Command* b) { return a->Name() < b->Name(); };
  if (!std::is_sorted(matches.begin(), matches.end(), by_name)) std::stable_sort(matches.begin(), matches.end(), by_name);
  return matches;
}

Command* Command::FindChild(std::string_view name) const {
  if (Command* added = FindAdded(name)) return added;
  if (!lazy_children_) return nullptr;
  if (!finder_) {
    EnsureSubCommands();
    return FindAdded(name);
  }
  std::unique_ptr<Command> made = finder_(name);
  if (made == nullptr) return nullptr;
  found_.emplace_back(made->Name());
  return &const_cast<Command*>(this)->AddCommand(std::move(made));
}

Command* Command::FindAdded(std::string_view name) const {
  for (const auto& c : children_) {
    if (c->Name() == name) return c.get();
    for (const auto& alias : c->aliases_) {
      if (alias == name) return c.get();
    }
  }
  return nullptr;
}

std::string Command::CommandPath() const {
  if (parent_ == nullptr) return std::string(Name());
  std::string path = parent_->CommandPath();
  path += ' ';
  path += Name();
  return path;
}

std::string Command::UseLine() {
  std::string line = parent_ != nullptr ? parent_->CommandPath() + " " + use_ : use_;
  if (disable_flags_in_use_line_) return line;
  bool visible_flags = false;
  for (const auto& list : {LocalFlags(), InheritedFlags()}) {
    visible_flags = visible_flags || std::any_of(list.begin(), list.end(),
                                                 [](Flag* f) { return !f->Hidden(); });
  }
  if (visible_flags && line.find(msg::kFlagsMarker) == std::string::npos) {
    line += ' ';
    line += msg::kFlagsMarker;
  }
  return line;
}

bool Command::IsAvailableCommand() const {
  if (hidden_) return false;
  if (IsHelpCommand()) return false;
  return Runnable() || HasAvailableSubCommands();
}

bool Command::HasAvailableSubCommands() const {
  // While the lazy sub-commands are pending, one available sub-command
  // already made answers.
  if (lazy_children_ && std::any_of(children_.begin(), children_.end(),
                                    [](const auto& c) { return c->IsAvailableCommand(); })) {
    return true;
  }
  EnsureSubCommands();
  return std::any_of(children_.begin(), children_.end(),
                     [](const auto& c) { return c->IsAvailableCommand(); });
}

// --- Behaviour ---

Status Command::ValidateArgs(const Args& args) {
  return arg_rule_ ? arg_rule_(*this, args) : Status::Ok();
}

HelpFn Command::HelpFunc() const {
  for (const Command* c = this; c != nullptr; c = c->parent_) {
    if (c->help_) return c->help_;
  }
  return DefaultHelp;
}

FlagErrorFn Command::FlagErrorFunc() const {
  for (const Command* c = this; c != nullptr; c = c->parent_) {
    if (c->flag_error_) return c->flag_error_;
  }
  return [](Command&, Error err) { return err; };
}

void Command::SetFlagValueCompletion(std::string name, CompletionFn fn) {
  flag_value_completions_.emplace_back(std::move(name), std::move(fn));
}

const CompletionFn* Command::FlagValueCompletion(std::string_view name) const {
  for (const Command* c = this; c != nullptr; c = c->parent_) {
    for (const auto& [flag, fn] : c->flag_value_completions_) {
      if (flag == name) return &fn;
    }
  }
  return nullptr;
}

void Command::OnFinalize(FinalizeFn fn) { Root().finalizers_.push_back(std::move(fn)); }

void Command::RunFinalizers() {
  std::vector<FinalizeFn> pending = std::move(finalizers_);
  finalizers_.clear();
  for (auto& fn : pending) fn();
}

void Command::EnsureInitialized() {
  if (!lazy_init_) return;
  LazyInitFn fn = std::move(lazy_init_);
  lazy_init_ = nullptr;
  fn(*this);
}

// --- Flags ---

FlagSet& Command::Flags() {
  if (!flags_) flags_ = std::make_unique<FlagSet>();
  return *flags_;
}

FlagSet& Command::PersistentFlags() {
  if (!persistent_flags_) persistent_flags_ = std::make_unique<FlagSet>();
  return *persistent_flags_;
}

Flag* Command::LookupFlag(std::string_view name) {
  EnsureInitialized();
  if (flags_) {
    if (Flag* f = flags_->Lookup(name)) return f;
  }
  for (Command* c = this; c != nullptr; c = c->parent_) {
    c->EnsureInitialized();
    if (!c->persistent_flags_) continue;
    if (Flag* f = c->persistent_flags_->Lookup(name)) return f;
  }
  return nullptr;
}

Flag* Command::LookupShorthand(char shorthand) {
  EnsureInitialized();
  if (flags_) {
    if (Flag* f = flags_->ShorthandLookup(shorthand)) return f;
  }
  for (Command* c = this; c != nullptr; c = c->parent_) {
    c->EnsureInitialized();
    if (!c->persistent_flags_) continue;
    if (Flag* f = c->persistent_flags_->ShorthandLookup(shorthand)) return f;
  }
  return nullptr;
}

bool Command::FlagChanged(std::string_view name) {
  Flag* f = LookupFlag(name);
  return f != nullptr && f->Changed();
}

Result<std::string> Command::GetString(std::string_view name) {
  Flag* f = LookupFlag(name);
  if (f == nullptr) return NotDefined(name);
  if (f->Kind() != FlagKind::kString) return WrongType("string", *f);
  return f->StringValue();
}

Result<int64_t> Command::GetInt(std::string_view name) {
  Flag* f = LookupFlag(name);
  if (f == nullptr) return NotDefined(name);
  if (f->Kind() != FlagKind::kInt) return WrongType("int", *f);
  return f->IntValue();
}

Result<int64_t> Command::GetInt64(std::string_view name) {
  Flag* f = LookupFlag(name);
  if (f == nullptr) return NotDefined(name);
  if (f->Kind() != FlagKind::kInt64) return WrongType("int64", *f);
  return f->IntValue();
}

Result<double> Command::GetFloat64(std::string_view name) {
  Flag* f = LookupFlag(name);
  if (f == nullptr) return NotDefined(name);
  if (f->Kind() != FlagKind::kFloat64) return WrongType("float64", *f);
  return f->Float64Value();
}

Result<bool> Command::GetBool(std::string_view name) {
  Flag* f = LookupFlag(name);
  if (f == nullptr) return NotDefined(name);
  if (f->Kind() != FlagKind::kBool) return WrongType("bool", *f);
  return f->BoolValue();
}

namespace {

bool HasName(const std::vector<Flag*>& list, const std::string& name) {
  return std::any_of(list.begin(), list.end(), [&](Flag* f) { return f->Name() == name; });
}

void SortByName(std::vector<Flag*>* list) {
  std::sort(list->begin(), list->end(),
            [](const Flag* a, const Flag* b) { return a->Name() < b->Name(); });
}

}  // namespace

std::vector<Flag*> Command::LocalFlags() {
  EnsureInitialized();
  std::vector<Flag*> out;
  for (FlagSet* set : {flags_.get(), persistent_flags_.get()}) {
    if (set == nullptr) continue;
    for (size_t i = 0; i < set->size(); ++i) {
      if (!HasName(out, set->at(i).Name())) out.push_back(&set->at(i));
    }
  }
  SortByName(&out);
  return out;
}

std::vector<Flag*> Command::InheritedFlags() {
  std::vector<Flag*> local = LocalFlags();
  std::vector<Flag*> out;
  for (Command* c = parent_; c != nullptr; c = c->parent_) {
    c->EnsureInitialized();
    if (!c->persistent_flags_) continue;
    for (size_t i = 0; i < c->persistent_flags_->size(); ++i) {
      Flag* f = &c->persistent_flags_->at(i);
      if (!HasName(local, f->Name()) && !HasName(out, f->Name())) out.push_back(f);
    }
  }
  SortByName(&out);
  return out;
}

void Command::InitDefaultHelpFlag() {
  if (LookupFlag("help") != nullptr) return;
  std::string usage = Name().empty() ? std::string(msg::kHelpFlagUsageNoName)
                                     : std::string(msg::kHelpFlagUsage) + std::string(Name());
  char shorthand = LookupShorthand('h') == nullptr ? 'h' : 0;
  help_flag_ = Flags().Bool("help", shorthand, false, std::move(usage));
}

// --- Output ---

std::ostream& Command::OutOrStdout() const {
  for (const Command* c = this; c != nullptr; c = c->parent_) {
    if (c->out_ != nullptr) return *c->out_;
  }
  return std::cout;
}

std::ostream& Command::OutOrStderr() const {
  for (const Command* c = this; c != nullptr; c = c->parent_) {
    if (c->out_ != nullptr) return *c->out_;
  }
  return std::cerr;
}

std::ostream& Command::ErrOrStderr() const {
  for (const Command* c = this; c != nullptr; c = c->parent_) {
    if (c->err_ != nullptr) return *c->err_;
  }
  return std::cerr;
}

// --- Help ---

Status Command::Help() {
  EnsureInitialized();
  HelpFunc()(*this, Args{});
  return Status::Ok();
}

Status Command::Usage() {
  OutOrStderr() << UsageString();
  return Status::Ok();
}

// --- Finding the command ---

// Whether the flag word arg takes the next word as its value.
bool Command::ExpectsValue(const std::string& arg) {
  InitDefaultHelpFlag();
  if (arg.find('=') != std::string::npos) return false;
  if (arg[1] == '-') {
    Flag* f = LookupFlag(std::string_view(arg).substr(2));
    return f == nullptr || !f->StandsAlone();
  }
  for (size_t i = 1; i < arg.size(); ++i) {
    Flag* f = LookupShorthand(arg[i]);
    if (f == nullptr) return i == 1 && arg.size() == 2;
    if (!f->StandsAlone()) return i + 1 == arg.size();
  }
  return false;
}

// Index of the first word that is neither a flag nor a flag's value.
size_t Command::FirstWord(const Args& args) {
  bool in_flag = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--") return std::string::npos;
    if (in_flag) {
      in_flag = false;
    } else if (IsFlagArg(arg)) {
      in_flag = ExpectsValue(arg);
    } else {
      return i;
    }
  }
  return std::string::npos;
}

Command* Command::Find(const Args& args, Args* rest) {
  Command* cmd = this;
  Args remaining = args;
  for (;;) {
    size_t i = cmd->FirstWord(remaining);
    if (i == std::string::npos) break;
    Command* next = cmd->FindChild(remaining[i]);
    if (next == nullptr) break;
    remaining.erase(remaining.begin() + static_cast<std::ptrdiff_t>(i));
    cmd = next;
  }
  *rest = std::move(remaining);
  return cmd;
}

// Without traverse-children, a word under the root that names no command is
// a typo unless the root says which words it takes.
Status Command::CheckUnknownWord(const Args& rest) {
  if (arg_rule_ || parent_ != nullptr || !HasSubCommands()) return Status::Ok();
  size_t i = FirstWord(rest);
  if (i == std::string::npos) return Status::Ok();
  std::string m(msg::kUnknownCommand);
  m += Quote(rest[i]) + " for " + Quote(CommandPath()) + FindSuggestions(rest[i]);
  return Error(std::move(m));
}

// Each command parses the flags written before its sub-command's name, so
// the flags of a command may stand right after it.
Status Command::Traverse(const Args& args, Command** found, Args* rest) {
  if (help_flag_ != nullptr) help_flag_->Reset();
  Args flags;
  bool in_flag = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--") break;
    if (in_flag || IsFlagArg(arg)) {
      in_flag = !in_flag && ExpectsValue(arg);
      flags.push_back(arg);
      continue;
    }
    Command* next = FindChild(arg);
    if (next == nullptr) break;
    if (!flags.empty()) {
      if (Status st = ParseFlags(flags); !st.ok()) {
        *found = nullptr;
        return st;
      }
    }
    return next->Traverse(Args(args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end()),
                          found, rest);
  }
  *found = this;
  *rest = args;
  return Status::Ok();
}

// --- Execution ---

void Command::InitDefaultHelpCmd() {
  if (help_command_ != nullptr || !HasSubCommands() || FindChild("help") != nullptr) return;
  auto help = std::make_unique<Command>(std::string(msg::kHelpUse));
  help->SetShort(std::string(msg::kHelpShort));
  help->SetLong(std::string(msg::kHelpLongBefore) + std::string(Name()) +
                std::string(msg::kHelpLongAfter));
  help->SetRun([](Command& self, const Args& args) -> Status {
    Command& root = self.Root();
    Args rest;
    Command* target = root.Find(args, &rest);
    if (!target->CheckUnknownWord(rest).ok()) {
      self.OutOrStderr() << msg::kUnknownHelpTopic << BackQuoteList(args) << '\n';
      return root.Usage();
    }
    target->InitDefaultHelpFlag();
    return target->Help();
  });
  help->SetCompletionFunc([](Command& self, const Args& args, std::string_view partial) {
    Args rest;
    Command* target = self.Root().Find(args, &rest);
    Completions out;
    out.directive = kCompNoFileComp;
    for (const auto& c : target->Commands()) {
      bool offered = c->IsAvailableCommand() || c->IsHelpCommand();
      if (offered && c->Name().starts_with(partial)) {
        out.items.push_back({std::string(c->Name()), c->Short()});
      }
    }
    return out;
  });
  help_command_ = &AddCommand(std::move(help));
}

// "-h" asks for the chosen command's help also when it was written before
// that command's name.
bool Command::HelpRequested() {
  Flag* own = LookupFlag("help");
  if (own != nullptr && own->BoolValue()) return true;
  for (Command* c = parent_; c != nullptr; c = c->parent_) {
    if (c->help_flag_ != nullptr && c->help_flag_->BoolValue()) return true;
  }
  return false;
}

Status Command::ExecuteFound(const Args& args, bool* wants_help) {
  EnsureInitialized();
  if (Status st = ParseFlags(args); !st.ok()) return FlagErrorFunc()(*this, st.error());
  if (HelpRequested() || !Runnable()) {
    *wants_help = true;
    return Status::Ok();
  }
  struct FinalizeOnExit {
    Command& root;
    ~FinalizeOnExit() { root.RunFinalizers(); }
  } finalize{Root()};
  const Args words = parsed_args_;
  if (Status st = ValidateArgs(words); !st.ok()) return st;
  for (Command* c = this; c != nullptr; c = c->parent_) {
    if (!c->persistent_pre_run_) continue;
    if (Status st = c->persistent_pre_run_(*this, words); !st.ok()) return st;
    break;
  }
  return run_(*this, words);
}

Status Command::Execute(Args args) { return ExecuteC(std::move(args)).status; }

ExecuteResult Command::ExecuteC(Args args) {
  if (parent_ != nullptr) return Root().ExecuteC(std::move(args));
  InitDefaultHelpCmd();
  if (!args.empty() && args[0] == kCompleteRequestCommand) {
    args.erase(args.begin());
    WriteCompletions(Complete(*this, args), OutOrStdout());
    return {this, Status::Ok()};
  }

  Command* cmd = nullptr;
  Args rest;
  Status found;
  if (traverse_children_) {
    found = Traverse(args, &cmd, &rest);
  } else {
    cmd = Find(args, &rest);
    found = cmd->CheckUnknownWord(rest);
  }
  if (!found.ok()) {
    Command& shown = cmd != nullptr ? *cmd : *this;
    if (!silence_errors_ && !shown.silence_errors_) {
      shown.ErrOrStderr() << msg::kErrorPrefix << ' ' << found.error().message() << '\n'
                          << msg::kRunForUsageBefore << shown.CommandPath()
                          << msg::kRunForUsageAfter;
    }
    return {&shown, found};
  }

  bool wants_help = false;
  Status st = cmd->ExecuteFound(rest, &wants_help);
  if (wants_help) {
    cmd->HelpFunc()(*cmd, args);
    return {cmd, Status::Ok()};
  }
  if (!st.ok()) {
    if (!silence_errors_ && !cmd->silence_errors_) {
      ErrOrStderr() << msg::kErrorPrefix << ' ' << st.error().message() << '\n';
    }
    if (!silence_usage_ && !cmd->silence_usage_) {
      OutOrStderr() << cmd->UsageString() << '\n';
    }
  }
  return {cmd, st};
}

}  // namespace qelvo::cli
