// The fault matrix of the settings, the event log and the terminal: the real
// qelvo-cli, each row one fault injected (a file-size limit standing in for
// a full disk, a settings path that is no regular file, a hostile server,
// a terminal), and what the user must see and what must stay on disk.
//
// The server is a small HTTPS server of the test's own, answering every
// request with the row's reply, so that a row can send bytes no real
// gateway would.
#include <gtest/gtest.h>
#include <signal.h>
#include <httplib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

#include "sandbox/gateway/certs.h"
#include "tests/e2e_harness.h"

namespace qelvo::e2e {
namespace {

namespace fs = std::filesystem;

// --- The test's own HTTPS server ---------------------------------------------

struct Reply {
  // The default reply is a 200 whose JSON body has statusCode 800 and a returnObj with id v1; a
  // row that sets no reply of its own gets this successful vault answer.
  int status = 200;
  std::string body = R"({"statusCode":800,"returnObj":{"id":"v1"}})";
  std::string content_type = "application/json";
};

// Serves HTTPS on loopback for the whole suite. The test thread swaps the reply with Answer and
// reads the count with hits while httplib's listening thread runs the handler, so both sides go
// through mu_.
class FaultServer {
 public:
  FaultServer() {
    // The certificates are written under state_, which is declared first and so exists before this
    // body runs. They are issued for qbackup-global.localhost, and the client is told to trust ca_
    // through QELVO_CA_BUNDLE. A constructor cannot use ASSERT, so a failure throws instead.
    auto certs = sandbox::EnsureCertificates(state_.path(), {"qbackup-global.localhost"});
    if (!certs.ok()) throw std::runtime_error(certs.error().message());
    ca_ = certs->ca_cert.string();
    server_ = std::make_unique<httplib::SSLServer>(certs->server_cert.c_str(),
                                                   certs->server_key.c_str());
    auto handle = [this](const httplib::Request& req, httplib::Response& res) {
      // Each request, whatever its path or method, counts one hit and gets the current reply under
      // the lock, so a reply being replaced by Answer is never read half-written.
      std::lock_guard<std::mutex> lock(mu_);
      ++hits_;
      last_body_ = req.body;
      res.status = reply_.status;
      res.set_content(reply_.body, reply_.content_type);
    };
    // The pattern ".*" matches every path, so every GET and every POST reaches the same handler.
    server_->Get(".*", handle);
    server_->Post(".*", handle);
    // The port is chosen and bound here, before the thread starts listening, so port() is valid as
    // soon as the constructor returns.
    port_ = server_->bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
  }
  // stop makes listen_after_bind return, which lets the join end; joining before stopping would
  // wait forever.
  ~FaultServer() {
    server_->stop();
    thread_.join();
  }

  // Resetting hits_ here makes hits count only the requests since the last Answer, which RunRow
  // calls once before each row's client runs.
  void Answer(Reply reply) {
    std::lock_guard<std::mutex> lock(mu_);
    reply_ = std::move(reply);
    hits_ = 0;
  }
  int hits() {
    std::lock_guard<std::mutex> lock(mu_);
    return hits_;
  }
  int port() const { return port_; }
  const std::string& ca() const { return ca_; }

 private:
  TempDir state_;
  std::string ca_;
  std::unique_ptr<httplib::SSLServer> server_;
  std::thread thread_;
  int port_ = 0;
  std::mutex mu_;
  Reply reply_;
  int hits_ = 0;
  std::string last_body_;
};

// --- Running the client ---------------------------------------------------------

// The client on a pseudo-terminal: its standard output and error stream
// both go to the terminal, whose output is returned with the terminal's
// carriage returns removed.
ProcessResult RunOnTerminal(const std::string& program, const std::vector<std::string>& args,
                            const Env& env) {
  // Both streams land in run.terminal, so result.err stays empty and terminal rows can check only
  // out. The terminal turns each newline into a carriage return plus newline; dropping every '\r'
  // lets expected texts use plain "\n".
  TerminalRun run = testkit::RunOnTerminal(program, args, env);
  ProcessResult result;
  result.exit_code = run.exit_code;
  for (char c : run.terminal) {
    if (c != '\r') result.out += c;
  }
  return result;
}

// Every occurrence of {HOME} in text replaced by home.
std::string Sub(std::string text, const fs::path& home) {
  // Each pass searches from the start again, and 6 is the length of "{HOME}": with home "/tmp/h",
  // "{HOME}/a.yaml" becomes "/tmp/h/a.yaml".
  for (size_t at; (at = text.find("{HOME}")) != std::string::npos;) {
    text.replace(at, 6, home.string());
  }
  return text;
}

// Lists the names directly in dir, not in its subdirectories, that start with ".qelvo-tmp-" (rfind
// at position 0 is a prefix test); RunRow expects none to be left behind after any fault.
std::vector<std::string> TempFiles(const fs::path& dir) {
  std::vector<std::string> found;
  for (const auto& entry : fs::directory_iterator(dir)) {
    std::string name = entry.path().filename().string();
    if (name.rfind(".qelvo-tmp-", 0) == 0) found.push_back(name);
  }
  return found;
}

// A settings file of 38 KB: one long value and the keys.
const std::string kBigSettings =
    "access_key: OLDAK\nsecret_key: OLDSK\nnote: " + std::string(38 * 1024, 'x') + "\n";
// One answer per line, read by configure's prompts from standard input in order.
constexpr char kAnswers[] = "AKNEW\nSKNEW\njson\nfalse\n\ntext\n";
const std::vector<std::string> kVaultShow{"qbackup", "DescribeBackupVaultAttribute",
                                          "--regionID", "r1", "--vaultID", "v1"};
// A server's text that would retitle the window and clear the screen.
constexpr char kHostileValue[] = R"(a\u001b]0;owned\u0007b\u001b[2J\u009bc)";
const std::string kHostileAnswer =
    std::string(R"({"statusCode":800,"returnObj":{"name":")") + kHostileValue + R"("}})";
// The same sequences as raw bytes. The literal is split before "done" because a hex escape takes
// every following hex digit, and "\x9bd" would be read as one escape.
const std::string kHostileErrorBody = "gateway down \x1b]0;owned\x07 \x1b[2J\xc2\x9b" "done";

// Rows set fields by designated initializers, which must follow the order declared here. A check
// left at its default (err_is without a value, requests -1, the no-op on_disk) is skipped.
struct Row {
  std::string fault;
  std::function<void(const fs::path& home)> prepare = [](const fs::path&) {};
  std::vector<std::string> args;  // {HOME} stands for the scratch home
  std::string input;
  // Reaches the client as bash's ulimit -f through the wrapper in RunRow.
  int file_size_kib = 0;  // ulimit -f; 0 for none
  Reply reply;
  bool terminal = false;
  // What the user sees ({HOME} replaced). err_is: the whole error stream;
  // shows/hides: texts that must or must not appear on the standard output
  // (on a terminal: everything the terminal got).
  int exit_code = 0;
  std::optional<std::string> err_is;
  std::vector<std::string> shows, hides;
  int requests = -1;  // requests the server must have seen; -1: any
  // What must stay on disk.
  std::function<void(const fs::path& home)> on_disk = [](const fs::path&) {};
};

// One FaultServer is shared by every row of every test in the suite; each row gets its own scratch
// home and resets the reply and the hit count.
class FaultMatrixTest : public ::testing::Test {
 protected:
  // A raw pointer created and deleted around the suite, since the server is not built per test;
  // its constructor throws if the certificates cannot be made.
  static void SetUpTestSuite() { server_ = new FaultServer(); }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }

  // The child's environment is built from nothing, so the user's own settings and keys cannot
  // reach it; only PATH and the sanitizer options are copied over, and only when set.
  Env EnvFor(const fs::path& home) const {
    Env env{{"HOME", home.string()},
            {"QELVO_API_DOMAIN", "localhost:" + std::to_string(server_->port())},
            {"QELVO_CA_BUNDLE", server_->ca()},
            {"QELVO_AK", "AKTEST"},
            {"QELVO_SK", "SKTEST"}};
    for (const char* name : {"PATH", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
      if (const char* v = std::getenv(name)) env[name] = v;
    }
    return env;
  }

  void RunRow(const Row& row) {
    // Order matters here: the home exists before prepare fills it, and Answer resets the hit count
    // before the client sends anything.
    SCOPED_TRACE(row.fault);
    TempDir home;
    row.prepare(home.path());
    server_->Answer(row.reply);
    std::vector<std::string> args;
    for (const std::string& a : row.args) args.push_back(Sub(a, home.path()));
    std::string program = CliProgram();
    // With bash -c, the word after the command string becomes $0 and the rest become $@, so exec
    // "$0" "$@" runs the client with its own arguments. exec replaces bash, so the exit code is
    // the client's. A limit of 16 means 16 × 1024 = 16384 bytes per file.
    if (row.file_size_kib > 0) {
      // bash's ulimit -f counts KiB; the limit reaches the client by exec.
      args.insert(args.begin(), {"-c", "ulimit -f " + std::to_string(row.file_size_kib) +
                                           "; exec \"$0\" \"$@\"",
                                 program});
      program = "/bin/bash";
    }
    // Terminal rows get no standard input; row.input reaches only the piped run.
    ProcessResult r = row.terminal ? RunOnTerminal(program, args, EnvFor(home.path()))
                                   : RunProcess(program, args, EnvFor(home.path()), row.input);
    // On a mismatch both streams are printed, the only record of what the client did.
    EXPECT_EQ(r.exit_code, row.exit_code) << r.out << r.err;
    if (row.err_is) {
      EXPECT_EQ(r.err, Sub(*row.err_is, home.path()));
    }
    for (const std::string& text : row.shows) {
      // On a terminal, out holds both streams, so shows and hides cover the error text there too.
      EXPECT_NE(r.out.find(Sub(text, home.path())), std::string::npos) << text << " in\n" << r.out;
    }
    for (const std::string& text : row.hides) {
      EXPECT_EQ(r.out.find(Sub(text, home.path())), std::string::npos) << text << " in\n" << r.out;
    }
    if (row.requests >= 0) {
      EXPECT_EQ(server_->hits(), row.requests);
    }
    row.on_disk(home.path());
    // After every row, whatever on_disk checked, no temporary file of the client may remain in the
    // home directory.
    EXPECT_EQ(TempFiles(home.path()), std::vector<std::string>{});
  }

  static FaultServer* server_;
};

FaultServer* FaultMatrixTest::server_ = nullptr;

void Write(const fs::path& path, const std::string& text) { WriteFile(path, text); }

// Captures name and content by value, since the checker runs inside RunRow after this call has
// returned.
auto FileIs(const std::string& name, const std::string& content) {
  return [name, content](const fs::path& home) {
    EXPECT_EQ(ReadFile(home / name), content) << name;
  };
}

TEST_F(FaultMatrixTest, Configure) {
  const std::string kYaml = "{HOME}/.qelvo-cli.yaml";
  // Rows run in the order written, each in a fresh home; later rows share only the server with
  // earlier ones.
  Row rows[] = {
      {.fault = "full disk under an existing settings file",
       .prepare = [](const fs::path& h) { Write(h / ".qelvo-cli.yaml", kBigSettings); },
       .args = {"configure"},
       .input = kAnswers,
       .file_size_kib = 16,
       .exit_code = 1,
       .err_is = "错误: 写入配置文件失败: write " + kYaml + ": file too large\n",
       .hides = {"[OK]"},
       .on_disk = FileIs(".qelvo-cli.yaml", kBigSettings)},
      {.fault = "full disk, no settings file yet: the template, and no success",
       .args = {"configure"},
       .input = std::string(4096, 'K') + "\nSK\njson\nfalse\n\ntext\n",
       .file_size_kib = 2,
       .exit_code = 1,
       .shows = {"日志格式 (text/json): "},
       .hides = {"[OK]"},
       .on_disk =
           [](const fs::path& h) {
             // The 4096-byte access key pushes the new file past the 2 KiB limit, so only its
             // beginning is written; rfind at 0 tests that this beginning is the template header.
             EXPECT_EQ(ReadFile(h / ".qelvo-cli.yaml").rfind("# Qelvo CLI 配置文件\n", 0), 0u);
           }},
      {.fault = "a .qelvo-cli.json in the home directory takes precedence",
       .prepare = [](const fs::path& h) { Write(h / ".qelvo-cli.json", "{\"output\": \"table\"}\n"); },
       .args = {"configure"},
       .input = kAnswers,
       .exit_code = 0,
       .err_is = "[WARN] {HOME}/.qelvo-cli.json 会先于 " + kYaml +
                 " 被读取，刚保存的配置不会生效；请删除或合并该文件\n",
       .shows = {"[OK] 配置已保存到 " + kYaml + "\n"},
       .on_disk = FileIs(".qelvo-cli.json", "{\"output\": \"table\"}\n")},
      {.fault = "--config names another file: only read, the home file is written",
       .prepare = [](const fs::path& h) { Write(h / "team.yaml", "access_key: TEAM\n"); },
       .args = {"configure", "--config", "{HOME}/team.yaml"},
       .input = kAnswers,
       .exit_code = 0,
       .err_is = "",
       .shows = {"[INFO] 开始配置QelvoCLI...\n[INFO] 配置将写入 " + kYaml +
                 "（--config 指定的 {HOME}/team.yaml 只用于读取当前值）\nAccess Key [TEAM]: "},
       .on_disk = FileIs("team.yaml", "access_key: TEAM\n")},
  };
  for (const Row& row : rows) RunRow(row);
}

TEST_F(FaultMatrixTest, SettingsFiles) {
  const std::string kYaml = "{HOME}/.qelvo-cli.yaml";
  // Opening a FIFO that has no writer blocks, so the first row ends only if the client refuses a
  // path that is no regular file; the FIFO must still be there afterwards.
  Row rows[] = {
      {.fault = "a FIFO as the settings file",
       .prepare = [](const fs::path& h) { mkfifo((h / ".qelvo-cli.yaml").c_str(), 0600); },
       .args = {"version"},
       .exit_code = 1,
       .err_is = "错误: 配置初始化失败: 读取配置文件失败: read " + kYaml + ": not a regular file\n",
       .on_disk = [](const fs::path& h) { EXPECT_TRUE(fs::is_fifo(h / ".qelvo-cli.yaml")); }},
      {.fault = "a link to /dev/zero named with --config",
       .prepare = [](const fs::path& h) { fs::create_symlink("/dev/zero", h / "zero.yaml"); },
       .args = {"version", "--config", "{HOME}/zero.yaml"},
       .exit_code = 1,
       .err_is = "错误: 配置初始化失败: 读取指定配置文件 {HOME}/zero.yaml 失败: read "
                 "{HOME}/zero.yaml: not a regular file\n"},
      {.fault = "a settings file over 16 MiB",
       .prepare =
           [](const fs::path& h) {
             Write(h / ".qelvo-cli.yaml", "a: b\n");
             // Grows the file to 16 × 2^20 + 1 = 16777217 bytes, one byte past the limit the
             // message names.
             fs::resize_file(h / ".qelvo-cli.yaml", (uintmax_t{16} << 20) + 1);
           },
       .args = {"version"},
       .exit_code = 1,
       .err_is = "错误: 配置初始化失败: 读取配置文件失败: read " + kYaml + ": larger than 16 MiB\n"},
  };
  for (const Row& row : rows) RunRow(row);
}

TEST_F(FaultMatrixTest, EventLog) {
  // The default reply printed back with keys in sorted order (returnObj before statusCode) and
  // two-space indentation.
  const std::string kAnswerPrinted = "{\n  \"returnObj\": {\n    \"id\": \"v1\"\n  },\n  \"statusCode\": 800\n}\n";
  std::vector<std::string> logged = kVaultShow;
  logged.insert(logged.end(), {"--log", "--log-file", "{HOME}/cli.log"});
  std::vector<std::string> to_full = kVaultShow;
  // Every write to /dev/full fails with ENOSPC, which shows as "no space left on device"; the call
  // itself must still succeed.
  to_full.insert(to_full.end(), {"--log", "--log-file", "/dev/full"});
  // The body mixes members the log must mask with lookalikes (passengerCount, skuID, tokenizer)
  // that must stay as sent, and the format name carries Unicode blanks on both sides.
  std::vector<std::string> secrets{
      "qbackup", "ModifyBackupVaultAttribute", "--log", "--log-file", "{HOME}/cli.log", "--log-format",
      "\xe3\x80\x80json\xc2\xa0", "--body",
      R"({"regionID":"r1","vaultID":"v1","adminPass":"hunter2","sk":"s3cr3t","userPassword":"pw1",)"
      R"("passengerCount":2,"skuID":"sku-9","tokenizer":"tk"})"};
  // In the first row the 4096-byte log already exceeds the 2 KiB limit, so the first append fails.
  // The answer still prints, one warning names the file, and the log keeps its old content.
  Row rows[] = {
      {.fault = "log file over the file-size limit",
       .prepare = [](const fs::path& h) { Write(h / "cli.log", std::string(4096, '#')); },
       .args = logged,
       .file_size_kib = 2,
       .exit_code = 0,
       .err_is = "[WARN] 写入日志失败，之后的日志将丢失: write {HOME}/cli.log: file too large\n",
       .shows = {kAnswerPrinted},
       .requests = 1,
       .on_disk = FileIs("cli.log", std::string(4096, '#'))},
      {.fault = "log on a full device",
       .args = to_full,
       .exit_code = 0,
       .err_is = "[WARN] 写入日志失败，之后的日志将丢失: write /dev/full: no space left on device\n",
       .shows = {kAnswerPrinted},
       .requests = 1},
      {.fault = "secret members under many spellings, format name in Unicode blanks",
       .args = secrets,
       .exit_code = 0,
       .err_is = "",
       .requests = 1,
       .on_disk =
           [](const fs::path& h) {
             std::string log = ReadFile(h / "cli.log");
             // The log must start with the action's record, which shows that the blank-wrapped
             // format name was taken as json.
             EXPECT_EQ(log.rfind("{\"action\":\"ModifyBackupVaultAttribute\"", 0), 0u) << log;
             for (const char* masked : {R"("adminPass":"******")", R"("sk":"******")",
                                        R"("userPassword":"******")", R"("passengerCount":2)",
                                        R"("skuID":"sku-9")", R"("tokenizer":"tk")"}) {
               // Uses find rather than equality, since each masked member sits inside the larger
               // record.
               EXPECT_NE(log.find(masked), std::string::npos) << masked << " in " << log;
             }
             // No secret value may appear anywhere in the log, masked member or not.
             for (const char* secret : {"hunter2", "s3cr3t", "pw1"}) {
               EXPECT_EQ(log.find(secret), std::string::npos) << secret << " in " << log;
             }
           }},
  };
  for (const Row& row : rows) RunRow(row);
}

TEST_F(FaultMatrixTest, HostileServerText) {
  std::vector<std::string> table = kVaultShow;
  table.insert(table.end(), {"-o", "table", "--cli-query", "returnObj"});
  std::vector<std::string> logged = kVaultShow;
  logged.insert(logged.end(), {"--log", "--log-format", "json"});
  // Aggregate initialisation in field order: status, body, then the content type, which defaults
  // to JSON.
  const Reply hostile_answer{200, kHostileAnswer};
  const Reply hostile_error{500, kHostileErrorBody, "text/plain"};
  Row rows[] = {
      {.fault = "control sequences in a table cell, on a terminal",
       .args = table,
       .reply = hostile_answer,
       .terminal = true,
       .exit_code = 0,
       .shows = {"a\\u001b]0;owned\\u0007b\\u001b[2J\\u009bc\n"},
       .hides = {"\x1b", "\x07", "\xc2\x9b"}},
      {.fault = "control sequences in a table cell, into a pipe",
       .args = table,
       .reply = hostile_answer,
       .exit_code = 0,
       .err_is = "",
       .shows = {"a\x1b]0;owned\x07" "b\x1b[2J\xc2\x9b" "c\n"}},
      {.fault = "control sequences in JSON output, on a terminal",
       .args = kVaultShow,
       .reply = hostile_answer,
       .terminal = true,
       .exit_code = 0,
       .shows = {R"("name": "a\u001b]0;owned\u0007b\u001b[2J\u009bc")"},
       .hides = {"\x1b", "\xc2\x9b"}},
      {.fault = "control sequences in a logged answer, log on a terminal",
       .args = logged,
       .reply = hostile_answer,
       .terminal = true,
       .exit_code = 0,
       .shows = {R"("response":{"returnObj":{"name":"a\u001b]0;owned\u0007b\u001b[2J\u009bc"})"},
       .hides = {"\x1b", "\xc2\x9b"}},
      {.fault = "control sequences in an error body, on a terminal",
       .args = kVaultShow,
       .reply = hostile_error,
       .terminal = true,
       .exit_code = 1,
       .shows = {"错误: API 请求失败: status(500) body: gateway down \\u001b]0;owned\\u0007 "
                 "\\u001b[2J\\u009bdone\n"},
       .hides = {"\x1b", "\x07", "\xc2\x9b"}},
      {.fault = "control sequences in an error body, into a pipe",
       .args = kVaultShow,
       .reply = hostile_error,
       .exit_code = 1,
       .err_is = "错误: API 请求失败: status(500) body: " + kHostileErrorBody + "\n"},
  };
  for (const Row& row : rows) RunRow(row);
}

TEST_F(FaultMatrixTest, NumberFlags) {
  // "1_000.5" is refused while the flags are parsed, so the server must see no request. The same
  // value written as 1000.5, given with more flags, makes exactly one request.
  Row rows[] = {
      {.fault = "a double flag given with digit separators",
       .args = {"qbackup", "RenewBackupVault", "--regionID", "r1", "--vaultID", "v1",
                "--payVoucherPrice", "1_000.5"},
       .exit_code = 1,
       .err_is = "错误: invalid argument \"1_000.5\" for \"--payVoucherPrice\" flag: "
                 "strconv.ParseFloat: parsing \"1_000.5\": invalid syntax\n",
       .requests = 0},
      {.fault = "the same flag in plain decimal form is sent",
       .args = {"qbackup", "RenewBackupVault", "--regionID", "r1", "--vaultID", "v1",
                "--clientToken", "t1", "--cycleType", "MONTH", "--cycleCount", "1",
                "--payVoucherPrice", "1000.5"},
       .exit_code = 0,
       .err_is = "",
       .requests = 1},
  };
  for (const Row& row : rows) RunRow(row);
}

}  // namespace
}  // namespace qelvo::e2e
