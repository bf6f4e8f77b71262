// Accounts and regions as a user meets them: the real qelvo-cli against a
// real qelvo-sandbox, HOME in a scratch directory, nothing inherited from
// the caller's environment.
//
// Which key signed a request shows at the gateway: each key pair of the
// table has a fault of its own status, so the status that comes back (and
// the sandbox's request log, which names the key) tells them apart.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e_harness.h"

namespace qelvo::e2e {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Each faulted key has its own status, 451 to 454, so the status in the error message tells which
// key signed a request.
struct KeyPair {
  std::string ak, sk;
  int status;  // the fault the sandbox answers this key with; 0 for none
};
const KeyPair kFlagKey{"AKFLAG", "SKflag-0123456789", 451};
const KeyPair kEnvKey{"AKENV", "SKenv-0123456789", 452};
const KeyPair kTopKey{"AKTOP", "SKtop-0123456789", 453};
const KeyPair kWorkKey{"AKWORK", "SKwork-0123456789", 454};
// No fault is registered for status 0, so requests signed with this key are answered normally.
const KeyPair kGoodKey{"AKGOOD", "SKgood-0123456789", 0};

// GET with a required query parameter regionID (and vaultID).
const std::vector<std::string> kVaultShow{"qbackup", "DescribeBackupVaultAttribute", "--vaultID", "v1"};
// GET whose required regionID is a body parameter.
const std::vector<std::string> kTaskList{"qbackup", "DescribeBackupTasks"};

// Top-level keys come first, then extra, then the work profile last, so extra lines stay at top
// level and a line appended with four spaces of indent lands inside work; FileWith(kGoodKey,
// kGoodKey, "region: r-top\n") puts that line between secret_key and profiles:.
std::string FileWith(const KeyPair& top, const KeyPair& work, const std::string& extra = "") {
  return "access_key: " + top.ak + "\nsecret_key: " + top.sk + "\n" + extra +
         "profiles:\n  work:\n    access_key: " + work.ak + "\n    secret_key: " + work.sk + "\n";
}

class ProfilesTest : public ::testing::Test {
 protected:
  // One sandbox serves the whole suite: all five pairs are registered as "ak:sk" credentials, and
  // faults as "ak=status" only for nonzero statuses, e.g. "AKFLAG=451".
  static void SetUpTestSuite() {
    std::vector<std::string> credentials, faults;
    for (const KeyPair& k : {kFlagKey, kEnvKey, kTopKey, kWorkKey, kGoodKey}) {
      credentials.push_back(k.ak + ":" + k.sk);
      if (k.status != 0) faults.push_back(k.ak + "=" + std::to_string(k.status));
    }
    std::string error;
    // release() hands ownership to the static raw pointer, which TearDownTestSuite deletes.
    sandbox_ = Sandbox::Start(SandboxProgram(), credentials, faults, error).release();
    ASSERT_NE(sandbox_, nullptr) << error;
  }
  static void TearDownTestSuite() {
    delete sandbox_;
    sandbox_ = nullptr;
  }
  // Checked again for each test, so no test reaches a null sandbox_.
  void SetUp() override { ASSERT_NE(sandbox_, nullptr) << "the sandbox did not start"; }

  fs::path Home() const { return home_.path(); }
  fs::path SettingsFile() const { return Home() / ".qelvo-cli.yaml"; }

  // Only HOME and the sandbox's domain and CA bundle are set; PATH and the sanitizer option
  // variables are copied when the test process has them, and no QELVO_ key is inherited.
  Env BaseEnv() const {
    Env env{{"HOME", Home().string()},
            {"QELVO_API_DOMAIN", sandbox_->exports().at("QELVO_API_DOMAIN")},
            {"QELVO_CA_BUNDLE", sandbox_->exports().at("QELVO_CA_BUNDLE")}};
    for (const char* name : {"PATH", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
      if (const char* v = std::getenv(name)) env[name] = v;
    }
    return env;
  }
  Env KeyEnv(const KeyPair& key) const {
    Env env = BaseEnv();
    env["QELVO_AK"] = key.ak;
    env["QELVO_SK"] = key.sk;
    return env;
  }
  // input becomes the program's standard input, which the dialogue tests use to answer prompts.
  ProcessResult Cli(const std::vector<std::string>& args, const Env& env, const std::string& input = "") const {
    return RunProcess(CliProgram(), args, env, input);
  }

  // name -> {value, source} from "configure list -o json".
  std::map<std::string, std::pair<std::string, std::string>> Listed(const std::vector<std::string>& extra,
                                                                    const Env& env) const {
    // Extra flags go after the fixed words, so --profile and key flags resolve as they would for a
    // real command.
    std::vector<std::string> args{"configure", "list", "-o", "json"};
    args.insert(args.end(), extra.begin(), extra.end());
    ProcessResult r = Cli(args, env);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    std::map<std::string, std::pair<std::string, std::string>> rows;
    // Parsed without exceptions: output that is not a JSON array gives an empty map, and
    // operator[] on it later yields empty pairs, so the expectations fail with a readable value.
    json list = json::parse(r.out, nullptr, false);
    if (!list.is_array()) return rows;
    for (const auto& row : list) rows[row["name"]] = {row["value"], row["source"]};
    return rows;
  }

  std::vector<std::string> HomeNames() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(Home())) names.push_back(e.path().filename().string());
    // Sorted, since directory order is unspecified.
    std::sort(names.begin(), names.end());
    return names;
  }

  // sandbox_ is shared by every test; home_ is a fresh scratch directory for each test, so
  // settings files never carry over.
  static Sandbox* sandbox_;
  TempDir home_;
};

Sandbox* ProfilesTest::sandbox_ = nullptr;

// Every source of the access key, seen twice: as configure list names it,
// and as the gateway saw it (the status of that key's fault).
TEST_F(ProfilesTest, AccessKeyFromEachSourceSignsTheRequest) {
  struct Row {
    const char* name;
    bool file;
    std::vector<std::pair<std::string, std::string>> env;
    std::vector<std::string> flags;
    KeyPair want;
    std::string source;
  };
  // The source strings are the ones configure list prints; the settings file's top level beats the
  // environment for the access key, and an explicit --profile default beats QELVO_PROFILE.
  const std::vector<Row> rows = {
      {"flag beats everything", true, {{"QELVO_AK", kEnvKey.ak}, {"QELVO_SK", kEnvKey.sk}},
       {"--profile", "work", "-a", kFlagKey.ak, "-s", kFlagKey.sk}, kFlagKey, "flag --access-key"},
      {"environment alone", false, {{"QELVO_AK", kEnvKey.ak}, {"QELVO_SK", kEnvKey.sk}}, {}, kEnvKey,
       "env QELVO_AK"},
      {"file top level beats environment", true, {{"QELVO_AK", kEnvKey.ak}, {"QELVO_SK", kEnvKey.sk}}, {},
       kTopKey, "file ~/.qelvo-cli.yaml"},
      {"profile by flag", true, {}, {"--profile", "work"}, kWorkKey, "file ~/.qelvo-cli.yaml profile work"},
      {"profile by environment", true, {{"QELVO_PROFILE", "work"}}, {}, kWorkKey,
       "file ~/.qelvo-cli.yaml profile work"},
      {"flag profile default beats environment", true, {{"QELVO_PROFILE", "work"}}, {"--profile", "default"},
       kTopKey, "file ~/.qelvo-cli.yaml"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Cleared for each row, because only some rows have a settings file.
    fs::remove(SettingsFile());
    if (row.file) WriteFile(SettingsFile(), FileWith(kTopKey, kWorkKey));
    Env env = BaseEnv();
    for (const auto& [k, v] : row.env) env[k] = v;

    auto listed = Listed(row.flags, env);
    EXPECT_EQ(listed["access_key"], std::make_pair(row.want.ak, row.source));

    std::vector<std::string> args = kVaultShow;
    // regionID is passed explicitly so no default region is needed; every key in the table carries
    // a fault, so the command must fail and its status names the key.
    args.insert(args.end(), {"--regionID", "r1"});
    args.insert(args.end(), row.flags.begin(), row.flags.end());
    ProcessResult r = Cli(args, env);
    EXPECT_EQ(r.exit_code, 1);
    // rfind at position 0 is a starts-with test.
    EXPECT_EQ(r.err.rfind("错误: API 请求失败: status(" + std::to_string(row.want.status) + ")", 0), 0u) << r.err;
    auto log = SplitLines(sandbox_->RequestLog());
    ASSERT_FALSE(log.empty());
    // The last request-log line must name the key in quotes: the gateway's own view of the signer.
    EXPECT_NE(log.back().find("\"" + row.want.ak + "\""), std::string::npos) << log.back();
  }
}

// Fresh home, no settings file and no key variables: configure list reports the key unset and the
// defaults for log and profile.
TEST_F(ProfilesTest, NoKeyAnywhereIsUnsetAndNothingIsSent) {
  auto listed = Listed({}, BaseEnv());
  EXPECT_EQ(listed["access_key"], std::make_pair(std::string(), std::string("unset")));
  EXPECT_EQ(listed["log"], std::make_pair(std::string("false"), std::string("default")));
  EXPECT_EQ(listed["profile"], std::make_pair(std::string("default"), std::string("default")));
  std::string before = sandbox_->RequestLog();
  ProcessResult r = Cli(kVaultShow, BaseEnv());
  EXPECT_EQ(r.exit_code, 1);
  // An unchanged request log shows the command failed before sending anything.
  EXPECT_EQ(sandbox_->RequestLog(), before);
}

// Every source of the default region: the value configure list shows is the
// one the signed request carries, and the gateway takes it for the required
// regionID.
TEST_F(ProfilesTest, DefaultRegionFromEachSourceFillsRegionID) {
  struct Row {
    const char* name;
    std::string file_extra;  // top-level lines; the work profile gets region r-work when set
    bool work_region;
    std::vector<std::pair<std::string, std::string>> env;
    std::vector<std::string> flags;
    std::string want, source;
  };
  const std::string kWork = "file ~/.qelvo-cli.yaml profile work";
  // The rows walk down the precedence: flag, environment, the chosen profile, then the file's top
  // level.
  const std::vector<Row> rows = {
      {"flag beats environment", "region: r-top\n", true, {{"QELVO_REGION", "r-env"}},
       {"--profile", "work", "--region", "r-flag"}, "r-flag", "flag --region"},
      {"environment beats file", "region: r-top\n", true, {{"QELVO_REGION", "r-env"}}, {"--profile", "work"},
       "r-env", "env QELVO_REGION"},
      {"profile beats top level", "region: r-top\n", true, {}, {"--profile", "work"}, "r-work", kWork},
      {"top level when the profile lacks it", "region: r-top\n", false, {}, {"--profile", "work"}, "r-top",
       "file ~/.qelvo-cli.yaml"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Both pairs are the good key, so real requests succeed; r-work is appended with profile
    // indent and lands in work because FileWith writes that profile last.
    std::string file = FileWith(kGoodKey, kGoodKey, row.file_extra);
    if (row.work_region) file += "    region: r-work\n";
    WriteFile(SettingsFile(), file);
    Env env = BaseEnv();
    for (const auto& [k, v] : row.env) env[k] = v;

    auto listed = Listed(row.flags, env);
    EXPECT_EQ(listed["region"], std::make_pair(row.want, row.source));

    // Query parameter and body parameter alike.
    std::vector<std::string> query = kVaultShow;
    query.insert(query.end(), row.flags.begin(), row.flags.end());
    std::vector<std::string> body = kTaskList;
    body.insert(body.end(), row.flags.begin(), row.flags.end());
    // args is a copy on each turn, so pushing --dry-run changes neither query nor body.
    for (auto args : {query, body}) {
      ProcessResult sent = Cli(args, env);
      EXPECT_EQ(sent.exit_code, 0) << sent.err;
      args.push_back("--dry-run");
      ProcessResult dry = Cli(args, env);
      EXPECT_EQ(dry.exit_code, 0) << dry.err;
      // The dry run prints the request; in the query string the trailing & requires another
      // parameter after regionID, and in the body regionID is a JSON field.
      bool in_query = dry.out.find("?regionID=" + row.want + "&") != std::string::npos;
      bool in_body = dry.out.find("\"regionID\":\"" + row.want + "\"") != std::string::npos;
      EXPECT_TRUE(in_query || in_body) << dry.out;
    }
  }
}

// regionID given as a flag beats the file's default, and one inside --body beats both --region and
// the file.
TEST_F(ProfilesTest, ExplicitRegionIDBeatsTheDefault) {
  WriteFile(SettingsFile(), FileWith(kGoodKey, kGoodKey, "region: r-top\n"));
  std::vector<std::string> flag = kVaultShow;
  flag.insert(flag.end(), {"--regionID", "r-mine", "--dry-run"});
  ProcessResult r = Cli(flag, BaseEnv());
  EXPECT_NE(r.out.find("?regionID=r-mine&"), std::string::npos) << r.out;
  std::vector<std::string> body = kTaskList;
  body.insert(body.end(), {"--body", R"({"regionID":"r-body"})", "--region", "r-flag", "--dry-run"});
  r = Cli(body, BaseEnv());
  EXPECT_NE(r.out.find(R"("regionID":"r-body")"), std::string::npos) << r.out;
}

// No settings file and no QELVO_REGION: the required regionID is named in the error and no request
// goes out.
TEST_F(ProfilesTest, WithoutADefaultRegionTheRequiredRegionIsMissing) {
  std::string before = sandbox_->RequestLog();
  ProcessResult r = Cli(kVaultShow, KeyEnv(kGoodKey));
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("regionID"), std::string::npos) << r.err;
  EXPECT_EQ(sandbox_->RequestLog(), before);
}

TEST_F(ProfilesTest, UnknownProfileNamesTheKnownOnesAndSendsNothing) {
  WriteFile(SettingsFile(), FileWith(kGoodKey, kGoodKey));
  std::string before = sandbox_->RequestLog();
  // Two environments: a plain one, where the misspelled profile is passed as --profile, and one
  // naming it through QELVO_PROFILE; both must give the same message listing default and work.
  for (const Env& env : {BaseEnv(), [&] { Env e = BaseEnv(); e["QELVO_PROFILE"] = "wrok"; return e; }()}) {
    std::vector<std::string> args = kVaultShow;
    args.insert(args.end(), {"--regionID", "r1"});
    if (env.count("QELVO_PROFILE") == 0) args.insert(args.end(), {"--profile", "wrok"});
    ProcessResult r = Cli(args, env);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "错误: 配置初始化失败: profile \"wrok\" 不存在，可用的 profile: default, work\n");
  }
  // Neither attempt reached the gateway.
  EXPECT_EQ(sandbox_->RequestLog(), before);
}

TEST_F(ProfilesTest, RefusedKeyNamesWhereItCameFrom) {
  // AKNOBODY is registered nowhere, so the sandbox refuses it with 401, and the CLI adds a second
  // line naming where the key came from.
  WriteFile(SettingsFile(), FileWith(kGoodKey, {"AKNOBODY", "SKnobody", 0}));
  std::vector<std::string> args = kVaultShow;
  args.insert(args.end(), {"--regionID", "r1", "--profile", "work"});
  ProcessResult r = Cli(args, BaseEnv());
  EXPECT_EQ(r.exit_code, 1);
  auto lines = SplitLines(r.err);
  ASSERT_EQ(lines.size(), 2u) << r.err;
  EXPECT_EQ(lines[0].rfind("错误: API 请求失败: status(401)", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1], "[INFO] access_key 来自 file ~/.qelvo-cli.yaml profile work");
  // Any other failed answer adds nothing.
  fs::remove(SettingsFile());
  // A fault status other than 401 (453 here, for the key from the environment) gives the error
  // line alone.
  r = Cli({"qbackup", "DescribeBackupVaultAttribute", "--regionID", "r1", "--vaultID", "v1"}, KeyEnv(kTopKey));
  EXPECT_EQ(r.err.rfind("错误: API 请求失败: status(453)", 0), 0u) << r.err;
  EXPECT_EQ(SplitLines(r.err).size(), 1u) << r.err;
}

// --- configure set, get, list-profiles --------------------------------------------

constexpr char kHandWritten[] =
    "# written by hand\n"
    "access_key: AKTOP   # the main account\n"
    "output: table\n"
    "\n"
    "profiles:\n"
    "  # the staging account\n"
    "  staging:\n"
    "    access_key: 'AKSTAGING'\n"
    "    log_format: json\n"
    "  work:\n"
    "    access_key: AKWORK\n";

// Each row starts from kHandWritten; the expected text keeps comments, quoting and blank lines,
// replaces a changed value in place before its comment, appends a new key to its profile, appends
// a new profile to profiles, appends a new top-level key at the end, and stores JSON as json.
TEST_F(ProfilesTest, SetChangesOneLineAndKeepsEverythingElse) {
  struct Row {
    std::vector<std::string> args;
    std::string want;
  };
  const std::vector<Row> rows = {
      {{"region", "r-9", "--profile", "work"},
       std::string(kHandWritten) + "    region: r-9\n"},
      {{"access_key", "AKNEW"},
       "# written by hand\n"
       "access_key: AKNEW   # the main account\n"
       "output: table\n"
       "\n"
       "profiles:\n"
       "  # the staging account\n"
       "  staging:\n"
       "    access_key: 'AKSTAGING'\n"
       "    log_format: json\n"
       "  work:\n"
       "    access_key: AKWORK\n"},
      {{"output", "JSON", "--profile", "dev"}, std::string(kHandWritten) + "  dev:\n    output: json\n"},
      {{"retries", "3"}, std::string(kHandWritten) + "retries: 3\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.args[0]);
    WriteFile(SettingsFile(), kHandWritten);
    std::vector<std::string> args{"configure", "set"};
    args.insert(args.end(), row.args.begin(), row.args.end());
    ProcessResult r = Cli(args, BaseEnv());
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(ReadFile(SettingsFile()), row.want);
    struct stat st;
    ASSERT_EQ(stat(SettingsFile().c_str(), &st), 0);
    // After every write the file is readable and writable by its owner only.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
  }
}

// Each refused value exits 1 with its message and leaves the file byte for byte as it was; 400
// nines exceed the limit of 9 digits.
TEST_F(ProfilesTest, SetRefusesBeforeWriting) {
  struct Row {
    std::string key, value, message;
  };
  const std::vector<Row> rows = {
      {"output", "xml", "错误: output 的取值 \"xml\" 无效，可选值: json/table\n"},
      {"log_format", "yaml", "错误: log_format 的取值 \"yaml\" 无效，可选值: text/json\n"},
      {"log", "yes", "错误: log 的取值 \"yes\" 无效，可选值: true/false\n"},
      {"retries", "three", "错误: retries 的取值 \"three\" 无效，应为不超过 9 位的非负整数\n"},
      {"retries", std::string(400, '9'), "错误: retries 的取值 \"" + std::string(400, '9') +
                                              "\" 无效，应为不超过 9 位的非负整数\n"},
      {"colour", "blue",
       "错误: 未知的配置项 \"colour\"，可用: access_key, secret_key, output, log, log_file, log_format, "
       "region, retries\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.key);
    WriteFile(SettingsFile(), kHandWritten);
    ProcessResult r = Cli({"configure", "set", row.key, row.value}, BaseEnv());
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, row.message);
    EXPECT_EQ(ReadFile(SettingsFile()), kHandWritten);
  }
}

TEST_F(ProfilesTest, SetCreatesTheNamedFileAndGetReadsItBack) {
  fs::path named = Home() / "accounts" / "second.yaml";
  fs::create_directories(named.parent_path());
  Env env = BaseEnv();
  // --config names a file that does not exist yet; the test creates only its directory, and the
  // CLI creates the file holding just the profile.
  ProcessResult r = Cli({"configure", "set", "access_key", "AKSECOND", "--config", named.string(), "--profile", "b"}, env);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // The confirmation shows the path with HOME written as ~.
  EXPECT_EQ(r.out, "[OK] 已将 access_key 写入 ~/accounts/second.yaml profile b\n");
  EXPECT_EQ(ReadFile(named), "profiles:\n  b:\n    access_key: AKSECOND\n");
  EXPECT_FALSE(fs::exists(SettingsFile()));

  r = Cli({"configure", "get", "access_key", "-c", named.string(), "--profile", "b"}, env);
  EXPECT_EQ(r.out, "AKSECOND\n");
  r = Cli({"configure", "set", "secret_key", "SKsecret-0123456789", "-c", named.string(), "--profile", "b"}, env);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  r = Cli({"configure", "get", "secret_key", "-c", named.string(), "--profile", "b"}, env);
  // The masked secret keeps its first 4 and last 4 characters: 19 characters give SKse, 11 stars
  // and 6789.
  EXPECT_EQ(r.out, "SKse***********6789\n");
  r = Cli({"configure", "get", "secret_key", "--show-secret", "-c", named.string(), "--profile", "b"}, env);
  EXPECT_EQ(r.out, "SKsecret-0123456789\n");
  // Without --profile the default profile is read, and it has no region.
  r = Cli({"configure", "get", "region", "-c", named.string()}, env);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "错误: region 未设置\n");
  r = Cli({"configure", "list-profiles", "-c", named.string(), "--profile", "b"}, env);
  // The profile chosen by --profile is marked with an asterisk, the others indented by two spaces.
  EXPECT_EQ(r.out, "  default\n* b\n");
}

// A file-size limit stands in for a full disk: the write fails, the file
// stays as it was and no temporary file is left.
TEST_F(ProfilesTest, SetOnAFullDiskLosesNothing) {
  // The 4096-byte comment makes the file bigger than the limit set by ulimit -f 2, so rewriting it
  // must fail.
  std::string big = std::string(kHandWritten) + "# " + std::string(4096, 'x') + "\n";
  WriteFile(SettingsFile(), big);
  // bash -c runs the script with CliProgram as $0 and the rest as its arguments; ignoring SIGXFSZ
  // makes the oversized write return an error (file too large) rather than end the process, and
  // exec runs the CLI under the limit.
  std::vector<std::string> args{"-c", "trap '' XFSZ; ulimit -f 2; exec \"$0\" \"$@\"", CliProgram(),
                                "configure", "set", "region", "r-1"};
  ProcessResult r = RunProcess("/bin/bash", args, BaseEnv());
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err.rfind("错误: 写入配置文件失败: ", 0), 0u) << r.err;
  EXPECT_NE(r.err.find("file too large"), std::string::npos) << r.err;
  EXPECT_EQ(ReadFile(SettingsFile()), big);
  // Only the settings file and its lock file remain: no temporary file is left behind.
  EXPECT_EQ(HomeNames(), (std::vector<std::string>{".qelvo-cli.yaml", ".qelvo-cli.yaml.lock"}));
}

TEST_F(ProfilesTest, ConcurrentSetsLoseNoUpdate) {
  WriteFile(SettingsFile(), kHandWritten);
  constexpr int kWriters = 6;
  std::vector<std::thread> writers;
  // -1 until a writer stores its exit code; each thread writes only its own slot.
  std::vector<int> codes(kWriters, -1);
  for (int i = 0; i < kWriters; ++i) {
    writers.emplace_back([&, i] {
      codes[i] = Cli({"configure", "set", "region", "r-" + std::to_string(i), "--profile", "p" + std::to_string(i)},
                     BaseEnv())
                     .exit_code;
    });
  }
  for (auto& t : writers) t.join();
  std::string text = ReadFile(SettingsFile());
  // The hand-written text must still open the file, every writer must exit 0, and each writer's
  // own profile entry must be present.
  EXPECT_EQ(text.rfind(kHandWritten, 0), 0u) << text;
  for (int i = 0; i < kWriters; ++i) {
    EXPECT_EQ(codes[i], 0);
    std::string n = std::to_string(i);
    std::string entry = std::string("  p").append(n).append(":\n    region: r-").append(n).append("\n");
    EXPECT_NE(text.find(entry), std::string::npos) << text;
  }
}

// "configure list" typed from habit in a script must not become the
// dialogue: it reads nothing from standard input and writes no file; a
// word that names no sub-command is refused.
TEST_F(ProfilesTest, ListAndStrayWordsWriteNothing) {
  Env env = KeyEnv(kEnvKey);
  // Standard input holds answers a dialogue would read; configure list must ignore them.
  ProcessResult r = Cli({"configure", "list"}, env, "AKTYPED\nSKTYPED\n\n\n\n\n");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("env QELVO_AK"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("SKenv-0123456789"), std::string::npos) << "the secret is shown";
  // Nothing at all is written in home, not even a lock file.
  EXPECT_TRUE(HomeNames().empty());
  // A misspelled sub-command is refused with exit 1 and nothing on standard output.
  r = Cli({"configure", "lsit"}, env, "AKTYPED\nSKTYPED\n\n\n\n\n");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "错误: unknown command \"lsit\" for \"qelvo-cli configure\"\n");
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(HomeNames().empty());
}

TEST_F(ProfilesTest, DialogueForAProfileWritesOnlyThatProfile) {
  WriteFile(SettingsFile(), kHandWritten);
  // Answers in prompt order: access key, secret key, output, log, an empty log file, log format.
  ProcessResult r = Cli({"configure", "--profile", "dev"}, BaseEnv(), "AKDEV\nSKdev\ntable\nfalse\n\ntext\n");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // Only a dev profile is appended; false and the empty log file are written quoted.
  EXPECT_EQ(ReadFile(SettingsFile()),
            std::string(kHandWritten) +
                "  dev:\n    access_key: AKDEV\n    secret_key: SKdev\n    output: table\n"
                "    log: \"false\"\n    log_file: \"\"\n    log_format: text\n");
}

TEST_F(ProfilesTest, CompletionOffersProfilesSubCommandsAndKeys) {
  WriteFile(SettingsFile(), kHandWritten);
  struct Row {
    std::vector<std::string> words;
    std::vector<std::string> want;
  };
  // Expected names: the profiles of kHandWritten plus default, sub-commands and keys by prefix,
  // and the values for output.
  const std::vector<Row> rows = {
      {{"--profile", ""}, {"default", "staging", "work"}},
      {{"qnet", "--profile", "w"}, {"work"}},
      {{"configure", "list"}, {"list", "list-profiles"}},
      {{"configure", "set", "log_"}, {"log_file", "log_format"}},
      {{"configure", "set", "output", ""}, {"json", "table"}},
      {{"configure", "get", "re"}, {"region", "retries"}},
  };
  for (const Row& row : rows) {
    // The traced word may be empty when a whole value is being completed.
    SCOPED_TRACE(row.words.back());
    std::vector<std::string> args{"__complete"};
    args.insert(args.end(), row.words.begin(), row.words.end());
    ProcessResult r = Cli(args, BaseEnv());
    std::vector<std::string> got;
    for (const auto& line : SplitLines(r.out)) {
      // Lines starting with a colon are directives and are dropped; a tab separates a name from
      // its description, which is dropped too.
      if (!line.starts_with(":")) got.push_back(line.substr(0, line.find('\t')));
    }
    EXPECT_EQ(got, row.want);
  }
}

}  // namespace
}  // namespace qelvo::e2e
