// Help pages and usage texts, laid out the way users of Go command-line
// programs know them.
#include <algorithm>
#include <ostream>

#include "pkg/base/strings.h"
#include "pkg/cli/command.h"
#include "pkg/cli/messages.h"

namespace qelvo::cli {
namespace {

constexpr size_t kMinNamePadding = 11;

std::string TrimRightSpace(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' ||
                        s.back() == '\r' || s.back() == '\v' || s.back() == '\f')) {
    s.pop_back();
  }
  return s;
}

// One line of a command list: the name left-aligned in a field of width
// code points, then the summary.
void AppendListLine(std::string* out, std::string_view name, size_t width, std::string_view summary) {
  *out += "\n  ";
  *out += name;
  size_t count = CodePointCount(name);
  if (count < width) out->append(width - count, ' ');
  *out += ' ';
  *out += summary;
}

// The value's name shown after the flag: the word in back quotes in the
// usage (which then loses its quotes), else the kind of the value.
std::string ValueName(const Flag& flag, std::string* usage) {
  *usage = flag.Usage();
  size_t open = usage->find('`');
  if (open != std::string::npos) {
    size_t close = usage->find('`', open + 1);
    if (close != std::string::npos) {
      std::string name = usage->substr(open + 1, close - open - 1);
      usage->erase(close, 1);
      usage->erase(open, 1);
      return name;
    }
  }
  switch (flag.Kind()) {
    case FlagKind::kString: return "string";
    case FlagKind::kInt:
    case FlagKind::kInt64: return "int";
    case FlagKind::kFloat64: return "float";
    case FlagKind::kBool: return "";
  }
  return "";
}

// One line per visible flag: names, value name, then the usage text in a
// column three blanks after the longest left part. Continuation lines of a
// usage text are indented to that column.
std::string FlagUsages(const std::vector<Flag*>& flags) {
  struct Line {
    std::string left, right;
  };
  std::vector<Line> lines;
  size_t width = 0;
  for (const Flag* flag : flags) {
    if (flag->Hidden()) continue;
    Line line;
    line.left = flag->Shorthand() != 0
                    ? std::string("  -") + flag->Shorthand() + ", --" + flag->Name()
                    : "      --" + flag->Name();
    std::string name = ValueName(*flag, &line.right);
    // A value that may be left out is shown in brackets, glued to the name.
    bool optional = flag->Kind() != FlagKind::kBool && flag->StandsAlone();
    if (!name.empty()) line.left += optional ? "[=" + name + "]" : " " + name;
    if (!flag->DefaultIsZero()) {
      std::string def = flag->Kind() == FlagKind::kString ? Quote(flag->DefValue())
                                                          : flag->DefValue();
      line.right += " (default " + def + ")";
    }
    width = std::max(width, line.left.size());
    lines.push_back(std::move(line));
  }
  std::string out;
  std::string indent(width + 4, ' ');
  indent[0] = '\n';
  for (const Line& line : lines) {
    out += line.left;
    out.append(width - line.left.size() + 3, ' ');
    for (char c : line.right) {
      if (c == '\n') {
        out += indent;
      } else {
        out += c;
      }
    }
    out += '\n';
  }
  return out;
}

bool HasVisible(const std::vector<Flag*>& flags) {
  return std::any_of(flags.begin(), flags.end(), [](const Flag* f) { return !f->Hidden(); });
}

// Not runnable, not hidden, and nothing below it but other such topics.
bool IsHelpTopic(Command& cmd) {
  if (cmd.Runnable() || cmd.Hidden()) return false;
  for (const auto& child : cmd.Commands()) {
    if (!IsHelpTopic(*child)) return false;
  }
  return true;
}

}  // namespace

std::string Command::UsageString() {
  EnsureInitialized();
  InitDefaultHelpFlag();
  const auto& children = Commands();
  bool subcommands = HasAvailableSubCommands();
  std::string out(msg::kUsage);
  if (Runnable()) out += "\n  " + UseLine();
  if (subcommands) {
    out += "\n  " + CommandPath() + " ";
    out += msg::kCommandMarker;
  }
  if (!aliases_.empty()) {
    out += "\n\n";
    out += msg::kAliases;
    out += "\n  ";
    out += Name();
    for (const auto& alias : aliases_) out += ", " + alias;
  }
  if (subcommands) {
    size_t padding = kMinNamePadding;
    for (const auto& c : children) padding = std::max(padding, c->Name().size());
    out += "\n\n";
    out += msg::kAvailableCommands;
    for (const auto& c : children) {
      if (!c->IsAvailableCommand() && !c->IsHelpCommand()) continue;
      AppendListLine(&out, c->Name(), padding, c->Short());
    }
  }
  if (std::vector<Flag*> local = LocalFlags(); HasVisible(local)) {
    out += "\n\n";
    out += msg::kFlags;
    out += '\n';
    out += TrimRightSpace(FlagUsages(local));
  }
  if (std::vector<Flag*> inherited = InheritedFlags(); HasVisible(inherited)) {
    out += "\n\n";
    out += msg::kGlobalFlags;
    out += '\n';
    out += TrimRightSpace(FlagUsages(inherited));
  }
  if (std::any_of(children.begin(), children.end(), [](const auto& c) { return IsHelpTopic(*c); })) {
    size_t padding = kMinNamePadding;
    for (const auto& c : children) padding = std::max(padding, c->CommandPath().size());
    out += "\n\n";
    out += msg::kHelpTopics;
    for (const auto& c : children) {
      if (IsHelpTopic(*c)) AppendListLine(&out, c->CommandPath(), padding, c->Short());
    }
  }
  if (subcommands) {
    out += "\n\n";
    out += msg::kMoreInfoBefore;
    out += CommandPath();
    out += msg::kMoreInfoAfter;
  }
  out += '\n';
  return out;
}

void DefaultHelp(Command& cmd, const Args&) {
  cmd.EnsureInitialized();
  const std::string& text = cmd.Long().empty() ? cmd.Short() : cmd.Long();
  std::string out;
  if (!text.empty()) out = TrimRightSpace(text) + "\n\n";
  if (cmd.Runnable() || cmd.HasSubCommands()) out += cmd.UsageString();
  cmd.OutOrStdout() << out;
}

}  // namespace qelvo::cli
