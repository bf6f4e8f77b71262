#include "cmd/configure/configure.h"

#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <istream>
#include <iterator>
#include <ostream>

#include "cmd/configure/configure_keys.h"
#include "cmd/configure/messages.h"
#include "pkg/base/strings.h"
#include "pkg/base/utf8.h"
#include "pkg/config/settings_edit.h"
#include "pkg/fs/file.h"

namespace qelvo::cmd {
namespace {

// Byte length of the white space character at s[i] (the Unicode spaces a
// user may type, U+3000 included), 0 when there is none.
size_t SpaceLength(std::string_view s, size_t i) {
  char32_t r = 0;
  size_t len = DecodeRune(s, i, &r);
  if (len == 0) return 0;
  bool space = (r >= '\t' && r <= '\r') || r == ' ' || r == 0x85 || r == 0xA0 || r == 0x1680 ||
               (r >= 0x2000 && r <= 0x200A) || r == 0x2028 || r == 0x2029 || r == 0x202F ||
               r == 0x205F || r == 0x3000;
  return space ? len : 0;
}

std::string TrimSpace(std::string_view s) {
  size_t first = s.size();
  size_t last = 0;
  for (size_t i = 0; i < s.size();) {
    size_t space = SpaceLength(s, i);
    if (space > 0) {
      i += space;
      continue;
    }
    first = std::min(first, i);
    char32_t r = 0;
    size_t len = DecodeRune(s, i, &r);
    i += len == 0 ? 1 : len;
    last = i;
  }
  return first < last ? std::string(s.substr(first, last - first)) : std::string();
}

std::string FirstWord(std::string_view line) {
  size_t i = 0;
  while (i < line.size() && SpaceLength(line, i) > 0) i += SpaceLength(line, i);
  size_t start = i;
  while (i < line.size() && SpaceLength(line, i) == 0) ++i;
  return std::string(line.substr(start, i - start));
}

bool EqualFoldASCII(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

std::string Join(const std::vector<std::string_view>& items, std::string_view separator) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += separator;
    out += items[i];
  }
  return out;
}

// The terminal state to put back when a signal ends the process while echo
// is off; a process reads one secret at a time.
termios g_saved_termios;
int g_echo_fd = -1;
constexpr int kRestoreSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
struct sigaction g_old_actions[std::size(kRestoreSignals)];

void RestoreEchoAndReraise(int sig) {
  tcsetattr(g_echo_fd, TCSANOW, &g_saved_termios);
  for (size_t i = 0; i < std::size(kRestoreSignals); ++i) {
    if (kRestoreSignals[i] == sig) sigaction(sig, &g_old_actions[i], nullptr);
  }
  raise(sig);
}

// Switches a terminal's echo off for one line, keeping line editing
// (erase, kill) and signals, and puts it back, also on a fatal signal.
class EchoOff {
 public:
  explicit EchoOff(int fd) {
    if (fd < 0 || !isatty(fd) || tcgetattr(fd, &g_saved_termios) != 0) return;
    g_echo_fd = fd;
    struct sigaction action {};
    action.sa_handler = RestoreEchoAndReraise;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < std::size(kRestoreSignals); ++i) {
      sigaction(kRestoreSignals[i], &action, &g_old_actions[i]);
    }
    termios quiet = g_saved_termios;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    quiet.c_lflag |= ICANON | ISIG;
    quiet.c_iflag |= ICRNL;
    active_ = tcsetattr(fd, TCSANOW, &quiet) == 0;
    if (!active_) Restore();
  }
  ~EchoOff() { Restore(); }
  EchoOff(const EchoOff&) = delete;
  EchoOff& operator=(const EchoOff&) = delete;

  bool active() const { return active_; }

  void Restore() {
    if (g_echo_fd < 0) return;
    tcsetattr(g_echo_fd, TCSANOW, &g_saved_termios);
    for (size_t i = 0; i < std::size(kRestoreSignals); ++i) {
      sigaction(kRestoreSignals[i], &g_old_actions[i], nullptr);
    }
    g_echo_fd = -1;
    active_ = false;
  }

 private:
  bool active_ = false;
};

}  // namespace

Prompter::Prompter(std::istream& in, std::ostream& out, std::ostream& err, int in_fd)
    : in_(in), out_(out), err_(err), in_fd_(in_fd) {}

void Prompter::showPrompt(std::string_view label, std::string_view shown) {
  out_ << label;
  if (!shown.empty()) out_ << " [" << shown << "]";
  out_ << ": " << std::flush;
}

// The next line without its line break; "" at the end of input.
std::string Prompter::readLine() {
  std::string line;
  if (!std::getline(in_, line)) {
    ended_ = true;
    return "";
  }
  return line;
}

std::string Prompter::prompt(std::string_view label, std::string_view current) {
  showPrompt(label, current);
  std::string answer = TrimSpace(FirstWord(readLine()));
  return answer.empty() ? std::string(current) : answer;
}

Error Prompter::inputEnded(std::string_view label) const {
  return Error(std::string(msg::kInputEndedPrefix) + std::string(label) + msg::kInputEndedSuffix);
}

Result<std::string> Prompter::promptWithValidation(std::string_view label, std::string_view current,
                                                   const std::vector<std::string_view>& allowed) {
  for (;;) {
    std::string answer = prompt(label, current);
    if (answer.empty()) return answer;
    for (std::string_view value : allowed) {
      if (EqualFoldASCII(answer, value)) return std::string(value);
    }
    err_ << msg::kErrorPrefix << msg::kInvalidChoice << Join(allowed, "/") << "\n" << std::flush;
    // Past the end of input every answer is the current value: asking again
    // would repeat forever.
    if (ended_) return inputEnded(label);
  }
}

Result<std::string> Prompter::promptBool(std::string_view label, bool current) {
  std::string full_label = std::string(label) + msg::kBoolSuffix;
  for (;;) {
    std::string answer = prompt(full_label, current ? "true" : "false");
    for (char& c : answer) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (answer == "true" || answer == "false") return answer;
    err_ << msg::kErrorPrefix << msg::kInvalidChoice << "true/false\n" << std::flush;
    if (ended_) return inputEnded(full_label);
  }
}

std::string Prompter::promptSecret(std::string_view label, std::string_view current) {
  std::string shown = current.empty() ? "" : maskSecret(current);
  std::string answer;
  {
    // Echo goes off before the prompt shows, so nothing typed ahead of it
    // is echoed either.
    EchoOff echo(in_fd_);
    showPrompt(label, shown);
    if (echo.active()) {
      answer = readLine();
      echo.Restore();
      out_ << "\n" << std::flush;
    } else {
      answer = FirstWord(readLine());
    }
  }
  answer = TrimSpace(answer);
  return answer.empty() ? std::string(current) : answer;
}

std::string maskSecret(std::string_view secret) {
  // Where each character starts, so no character is cut in half; a byte
  // that is not valid UTF-8 counts as one character.
  std::vector<size_t> starts;
  for (size_t i = 0; i < secret.size();) {
    starts.push_back(i);
    char32_t r = 0;
    size_t len = DecodeRune(secret, i, &r);
    i += len == 0 ? 1 : len;
  }
  size_t n = starts.size();
  if (n <= 8) return std::string(n, '*');
  return std::string(secret.substr(0, starts[4])) + std::string(n - 8, '*') +
         std::string(secret.substr(starts[n - 4]));
}

namespace {

Error WriteFailed(const Error& cause) {
  return Error::Wrap(msg::kWriteFailed + cause.message(), cause);
}

bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

bool inProfile(const config::Settings& settings) {
  return settings.ProfileName() != config::kDefaultProfile;
}

// A profile's answers go into that profile of the file that is read, and
// nowhere else: the rest of the file stays as it is.
Status saveProfile(const config::Settings& settings, std::vector<config::KeyUpdate> answers,
                   std::ostream& out) {
  auto target = settingsTarget(settings);
  if (!target.ok()) return target.error();
  Status written = config::UpdateSettingsFile(target->path, target->format, settings.ProfileName(), answers);
  if (!written.ok()) return WriteFailed(written.error());
  out << msg::kOKPrefix << msg::kSaved << target->path << " profile " << settings.ProfileName() << "\n"
      << std::flush;
  return Status::Ok();
}

// The settings named with --config are only read; say before the first
// question which file the answers will replace.
void announceTarget(const config::Settings& settings, std::ostream& out) {
  if (settings.ExplicitFile().empty() || inProfile(settings)) return;
  auto path = config::ConfigPath();
  if (!path.ok()) return;
  std::error_code ec;
  if (std::filesystem::equivalent(settings.ExplicitFile(), *path, ec)) return;
  out << msg::kInfoPrefix << Fill(msg::kWritesTo, {*path, settings.ExplicitFile()}) << "\n";
}

// The answers, or, for a file that did not exist, the template. An existing
// file is never replaced by the template: that would lose every key in it,
// and the atomic write leaves it as it was when the answers cannot be
// written. Either way the answers are not saved unless this succeeds, and
// the error to report is theirs, whatever became of the template.
Status writeSettings(const config::Store& store, const std::string& path) {
  bool existed = Exists(path);
  Status written = store.WriteYAML(path);
  if (written.ok()) return written;
  // The template is a courtesy for a later edit by hand; the answers' error
  // is what the user must see, so the template's own failure adds nothing.
  if (!existed) (void)fs::WriteFileAtomic(path, msg::kConfigTemplate, 0600);
  return WriteFailed(written.error());
}

// Later runs read the first settings file the search finds; when that is
// not the one just written, the answers have no effect.
void warnIfShadowed(const std::string& written, std::ostream& err) {
  auto found = config::DefaultSettingsFile();
  if (!found.ok()) return;
  std::error_code ec;
  if (std::filesystem::equivalent(*found, written, ec)) return;
  err << msg::kWarnPrefix << Fill(msg::kShadowed, {*found, written}) << "\n" << std::flush;
}

}  // namespace

Status RunConfigure(std::istream& in, std::ostream& out, std::ostream& err, int in_fd,
                    config::Settings& settings) {
  out << msg::kInfoPrefix << msg::kConfigureStart << "\n";
  config::Config current = settings.Get();
  announceTarget(settings, out);
  Prompter p(in, out, err, in_fd);
  std::string access_key = p.prompt(msg::kLabelAccessKey, current.AccessKey);
  std::string secret_key = p.promptSecret(msg::kLabelSecretKey, current.SecretKey);
  auto output = p.promptWithValidation(msg::kLabelOutput, current.Output, {"json", "table"});
  if (!output.ok()) return output.error();
  auto log = p.promptBool(msg::kLabelLog, current.Log);
  if (!log.ok()) return log.error();
  std::string log_file = p.prompt(msg::kLabelLogFile, current.LogFile);
  auto log_format = p.promptWithValidation(msg::kLabelLogFormat, current.LogFormat, {"text", "json"});
  if (!log_format.ok()) return log_format.error();

  if (inProfile(settings)) {
    return saveProfile(settings,
                       {{"access_key", json::Value(access_key)},
                        {"secret_key", json::Value(secret_key)},
                        {"output", json::Value(*output)},
                        {"log", json::Value(*log)},
                        {"log_file", json::Value(log_file)},
                        {"log_format", json::Value(*log_format)}},
                       out);
  }
  config::Store& store = settings.store();
  store.Set("access_key", json::Value(access_key));
  store.Set("secret_key", json::Value(secret_key));
  store.Set("output", json::Value(*output));
  store.Set("log", json::Value(*log));
  store.Set("log_file", json::Value(log_file));
  store.Set("log_format", json::Value(*log_format));

  auto path = config::ConfigPath();
  if (!path.ok()) return Error::Wrap(msg::kConfigPathFailed + path.error().message(), path.error());
  if (Status st = writeSettings(store, *path); !st.ok()) return st;
  out << msg::kOKPrefix << msg::kSaved << *path << "\n" << std::flush;
  warnIfShadowed(*path, err);
  return Status::Ok();
}

}  // namespace qelvo::cmd
