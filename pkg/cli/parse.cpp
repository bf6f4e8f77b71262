// Parsing of flags: "--name=value", "--name value", "-s value", "-svalue",
// "-s=value", grouped short booleans ("-vx"), "--" ending the flags, and
// positional words anywhere among them.
#include <cstdio>

#include "pkg/base/strings.h"
#include "pkg/cli/command.h"
#include "pkg/cli/messages.h"

namespace qelvo::cli {
namespace {

// A byte in single quotes, the way a Go %q shows a rune: 'x', '\n', '\x01';
// bytes above 0x7f stand for the Latin-1 rune of the same number.
std::string QuoteRune(char byte) {
  auto b = static_cast<unsigned char>(byte);
  char buf[16];
  switch (b) {
    case '\a': return "'\\a'";
    case '\b': return "'\\b'";
    case '\f': return "'\\f'";
    case '\n': return "'\\n'";
    case '\r': return "'\\r'";
    case '\t': return "'\\t'";
    case '\v': return "'\\v'";
    case '\\': return "'\\\\'";
    case '\'': return "'\\''";
    default: break;
  }
  if (b < 0x20 || b == 0x7f) {
    std::snprintf(buf, sizeof buf, "'\\x%02x'", b);
  } else if (b < 0x80) {
    std::snprintf(buf, sizeof buf, "'%c'", b);
  } else if (b <= 0xa0 || b == 0xad) {
    std::snprintf(buf, sizeof buf, "'\\u%04x'", b);
  } else {
    std::snprintf(buf, sizeof buf, "'%c%c'", 0xc0 | (b >> 6), 0x80 | (b & 0x3f));
  }
  return buf;
}

Status SetFlag(Flag& flag, std::string_view value) {
  Status st = flag.Set(value);
  if (st.ok()) return st;
  std::string shown = flag.Shorthand() != 0
                          ? std::string("-") + flag.Shorthand() + ", --" + flag.Name()
                          : "--" + flag.Name();
  std::string m(msg::kInvalidFlagArgument);
  m += Quote(value) + " for " + Quote(shown) + " flag: " + st.error().message();
  return Error(std::move(m));
}

class Parser {
 public:
  Parser(Command& cmd, const Args& args, Args* positional)
      : cmd_(cmd), args_(args), positional_(positional) {}

  Status Run() {
    while (next_ < args_.size()) {
      const std::string& s = args_[next_++];
      if (s.size() < 2 || s[0] != '-') {
        positional_->push_back(s);
        continue;
      }
      if (s == "--") {
        positional_->insert(positional_->end(), args_.begin() + next_, args_.end());
        break;
      }
      Status st = s[1] == '-' ? Long(s) : Short(s);
      if (!st.ok()) return st;
    }
    return Status::Ok();
  }

 private:
  Status Long(const std::string& s) {
    std::string_view body = std::string_view(s).substr(2);
    if (body[0] == '-' || body[0] == '=') {
      return Error(std::string(msg::kBadFlagSyntax) + s);
    }
    size_t eq = body.find('=');
    std::string_view name = body.substr(0, eq);
    Flag* flag = cmd_.LookupFlag(name);
    if (flag == nullptr) {
      return Error(std::string(msg::kUnknownFlag) + std::string(name), ErrorCode::kUnknownFlag);
    }
    if (eq != std::string_view::npos) return SetFlag(*flag, body.substr(eq + 1));
    if (flag->StandsAlone()) return SetFlag(*flag, flag->BareValue());
    if (next_ < args_.size()) return SetFlag(*flag, args_[next_++]);
    return Error(std::string(msg::kNeedsArgument) + s);
  }

  Status Short(const std::string& s) {
    std::string_view shorthands = std::string_view(s).substr(1);
    while (!shorthands.empty()) {
      char c = shorthands[0];
      Flag* flag = cmd_.LookupShorthand(c);
      if (flag == nullptr) {
        return Error(std::string(msg::kUnknownShorthand) + QuoteRune(c) + " in -" +
                     std::string(shorthands));
      }
      std::string_view rest = shorthands.substr(1);
      std::string_view value;
      if (shorthands.size() > 2 && shorthands[1] == '=') {
        value = shorthands.substr(2);
        rest = {};
      } else if (flag->StandsAlone()) {
        value = flag->BareValue();
      } else if (shorthands.size() > 1) {
        value = rest;
        rest = {};
      } else if (next_ < args_.size()) {
        value = args_[next_++];
      } else {
        return Error(std::string(msg::kNeedsArgument) + QuoteRune(c) + " in -" +
                     std::string(shorthands));
      }
      if (Status st = SetFlag(*flag, value); !st.ok()) return st;
      shorthands = rest;
    }
    return Status::Ok();
  }

  Command& cmd_;
  const Args& args_;
  Args* positional_;
  size_t next_ = 0;
};

}  // namespace

Status Command::ParseFlags(const Args& args) {
  EnsureInitialized();
  InitDefaultHelpFlag();
  if (help_flag_ != nullptr) help_flag_->Reset();  // a request of an earlier run
  parsed_args_.clear();
  return Parser(*this, args, &parsed_args_).Run();
}

}  // namespace qelvo::cli
