// Runs the real qelvo-sandbox executable: its output lines, its state
// directory across restarts, real HTTPS calls, and a clean stop on SIGTERM.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <iostream>
#include <nlohmann/json.hpp>
#include <set>
#include <system_error>
#include <utility>

#include "pkg/catalogue/index.h"
#include "pkg/docparser/docparser.h"

#include "pkg/testkit/process.h"
#include "pkg/testkit/temp_dir.h"
#include "sandbox/common/files.h"
#include "sandbox/testing/test_https.h"
#include "sandbox/testing/test_signer.h"

namespace qelvo::sandbox {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr std::string_view kReady = "qelvo-sandbox: listening on https://127.0.0.1:";

// build/qelvo-sandbox: from QELVO_BUILD_DIR, else beside the folder of this
// test (build/sandbox/sandbox_test).
fs::path Executable() {
  const char* dir = std::getenv("QELVO_BUILD_DIR");
  if (dir && fs::exists(fs::path(dir) / "qelvo-sandbox")) return fs::path(dir) / "qelvo-sandbox";
  std::error_code ec;
  return fs::read_symlink("/proc/self/exe", ec).parent_path().parent_path() / "qelvo-sandbox";
}

// One run of the executable, started with args, stderr going to a file.
class SandboxProcess {
 public:
  SandboxProcess(const std::vector<std::string>& args, const fs::path& stderr_file) {
    testkit::Pipe out;
    testkit::FileActions files;
    posix_spawn_file_actions_adddup2(&files.actions, out.fd[1], 1);
    posix_spawn_file_actions_addopen(&files.actions, 2, stderr_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    try {
      pid_ = testkit::Spawn(Executable().string(), args, testkit::InheritedEnvironment(), files.actions);
    } catch (const std::system_error& e) {
      spawn_error_ = e.what();
    }
    out.CloseWrite();
    stdout_ = std::exchange(out.fd[0], -1);
  }

  ~SandboxProcess() {
    if (pid_ > 0) Stop();
    if (stdout_ >= 0) close(stdout_);
  }

  // Lines up to and including the ready line; stops early at end of output.
  // The deadline only keeps a broken build from hanging the suite.
  std::vector<std::string> StartupLines() {
    std::vector<std::string> lines;
    std::string pending;
    while (pid_ > 0) {
      pollfd p{stdout_, POLLIN, 0};
      if (poll(&p, 1, 120000) <= 0) break;
      char buf[4096];
      ssize_t n = read(stdout_, buf, sizeof buf);
      if (n <= 0) break;
      pending.append(buf, static_cast<size_t>(n));
      for (size_t nl; (nl = pending.find('\n')) != std::string::npos;) {
        lines.push_back(pending.substr(0, nl));
        pending.erase(0, nl + 1);
        if (lines.back().rfind(kReady, 0) == 0) return lines;
      }
    }
    return lines;
  }

  // Why the executable did not start, or "".
  std::string SpawnError() const { return spawn_error_; }

  // SIGTERM, then the exit status (-1 unless it exited normally, or when it
  // never started).
  int Stop() {
    if (pid_ <= 0) return -1;  // kill(-1, ...) would reach every process
    kill(pid_, SIGTERM);
    int code = testkit::WaitExitCode(std::exchange(pid_, -1));
    // The sandbox exits with 0, 1 or 2; more is a signal's 128 + its number.
    if (code > 128) std::cerr << "qelvo-sandbox ended by signal " << code - 128 << "\n";
    return code >= 0 && code < 128 ? code : -1;
  }

 private:
  pid_t pid_ = -1;
  std::string spawn_error_;
  int stdout_ = -1;
};

// The values of "export NAME=value" lines.
std::map<std::string, std::string> Exports(const std::vector<std::string>& lines) {
  std::map<std::string, std::string> values;
  for (const auto& line : lines) {
    if (line.rfind("export ", 0) != 0) continue;
    size_t eq = line.find('=');
    values[line.substr(7, eq - 7)] = line.substr(eq + 1);
  }
  return values;
}

int PortOf(const std::vector<std::string>& lines) {
  return lines.empty() ? 0 : std::atoi(lines.back().substr(kReady.size()).c_str());
}

// A signed call to https://localhost:port; "localhost" names no service, so
// an authentic call gets 404 and an unauthentic one 401 or 403.
testing::HttpsAnswer CallLocalhost(int port, const std::string& ca, const std::string& ak,
                                   const std::string& sk) {
  testing::Signed s{ak, sk, testing::DateText(std::chrono::system_clock::now()),
                    "5f0c7c52-3a4e-4a8e-9b1d-2f6a1c9e0b7d"};
  HttpRequest request = testing::SignedRequest(s, "localhost", "GET", "/v4/ping", {}, "");
  return testing::SendHttps(port, ca, request);
}

std::string CodeOf(const testing::HttpsAnswer& answer) {
  return json::parse(answer.body, nullptr, false).value("code", "");
}

TEST(SandboxProcess, PrintsShellLinesServesAndStopsCleanly) {
  testkit::TempDir tmp;
  fs::path state = tmp.path() / "state";
  fs::path err = tmp.path() / "stderr";
  SandboxProcess sandbox({"--port", "0", "--state-dir", state.string()}, err);
  ASSERT_EQ(sandbox.SpawnError(), "") << Executable();
  std::vector<std::string> lines = sandbox.StartupLines();
  ASSERT_FALSE(lines.empty());
  ASSERT_EQ(lines.back().rfind(kReady, 0), 0u) << "no ready line; stderr: " << *ReadWholeFile(err);
  int port = PortOf(lines);
  ASSERT_GT(port, 0);

  auto env = Exports(lines);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(env["QELVO_API_DOMAIN"], "localhost:" + std::to_string(port));
  EXPECT_EQ(env["QELVO_CA_BUNDLE"], (state / "ca.pem").string());
  ASSERT_FALSE(env["QELVO_AK"].empty());
  ASSERT_FALSE(env["QELVO_SK"].empty());

  auto authentic = CallLocalhost(port, env["QELVO_CA_BUNDLE"], env["QELVO_AK"], env["QELVO_SK"]);
  ASSERT_EQ(authentic.code, CURLE_OK) << curl_easy_strerror(authentic.code);
  EXPECT_EQ(authentic.status, 404);
  EXPECT_EQ(CodeOf(authentic), "UnknownService");

  auto forged = CallLocalhost(port, env["QELVO_CA_BUNDLE"], env["QELVO_AK"], "guess");
  EXPECT_EQ(forged.status, 403);

  EXPECT_EQ(sandbox.Stop(), 0);
  std::string log = *ReadWholeFile(err);
  EXPECT_NE(log.find(" GET localhost:" + std::to_string(port) + " /v4/ping 404 UnknownService: "),
            std::string::npos) << log;
  EXPECT_NE(log.find("qelvo-sandbox: stopped"), std::string::npos) << log;
  EXPECT_EQ(log.find(env["QELVO_SK"]), std::string::npos);
}

TEST(SandboxProcess, KeepsItsStateAcrossRuns) {
  testkit::TempDir tmp;
  fs::path state = tmp.path() / "state";
  std::vector<std::string> args = {"--port", "0", "--state-dir", state.string()};
  std::map<std::string, std::string> first;
  std::string ca;
  {
    SandboxProcess sandbox(args, tmp.path() / "stderr1");
    first = Exports(sandbox.StartupLines());
    ca = *ReadWholeFile(state / "ca.pem");
  }
  SandboxProcess again(args, tmp.path() / "stderr2");
  auto lines = again.StartupLines();
  auto second = Exports(lines);
  ASSERT_FALSE(first["QELVO_AK"].empty());
  EXPECT_EQ(second["QELVO_AK"], first["QELVO_AK"]);
  EXPECT_EQ(second["QELVO_SK"], first["QELVO_SK"]);
  EXPECT_EQ(*ReadWholeFile(state / "ca.pem"), ca);
  EXPECT_EQ(CallLocalhost(PortOf(lines), second["QELVO_CA_BUNDLE"], first["QELVO_AK"], first["QELVO_SK"]).status,
            404);
}

TEST(SandboxProcess, GivenKeyPairsReplaceTheDemoPair) {
  testkit::TempDir tmp;
  fs::path state = tmp.path() / "state";
  SandboxProcess sandbox({"--state-dir", state.string(), "--credential", "AKMINE:my-secret"},
                         tmp.path() / "stderr");
  auto lines = sandbox.StartupLines();
  auto env = Exports(lines);
  EXPECT_EQ(env.count("QELVO_AK"), 0u);
  EXPECT_EQ(env.count("QELVO_SK"), 0u);
  int port = PortOf(lines);
  EXPECT_EQ(CallLocalhost(port, env["QELVO_CA_BUNDLE"], "AKMINE", "my-secret").status, 404);
  auto unknown = CallLocalhost(port, env["QELVO_CA_BUNDLE"], "AKOTHER", "my-secret");
  EXPECT_EQ(unknown.status, 401);
  EXPECT_EQ(CodeOf(unknown), "UnknownAccessKey");
}

TEST(SandboxProcess, FaultOptionAppliesToItsKeyOnly) {
  testkit::TempDir tmp;
  fs::path err = tmp.path() / "stderr";
  SandboxProcess sandbox({"--state-dir", (tmp.path() / "state").string(), "--credential", "AKOK:sk-ok",
                          "--credential", "AKDOWN:sk-down", "--fault", "AKDOWN=503"},
                         err);
  auto lines = sandbox.StartupLines();
  int port = PortOf(lines);
  std::string ca = Exports(lines)["QELVO_CA_BUNDLE"];
  ASSERT_GT(port, 0) << *ReadWholeFile(err);

  auto down = CallLocalhost(port, ca, "AKDOWN", "sk-down");
  EXPECT_EQ(down.status, 503);
  EXPECT_EQ(CodeOf(down), "InjectedFault");
  EXPECT_EQ(CallLocalhost(port, ca, "AKDOWN", "guess").status, 403);
  auto ok = CallLocalhost(port, ca, "AKOK", "sk-ok");
  EXPECT_EQ(CodeOf(ok), "UnknownService");

  EXPECT_EQ(sandbox.Stop(), 0);
  std::string log = *ReadWholeFile(err);
  EXPECT_NE(log.find(" /v4/ping 503 InjectedFault: fault injected by --fault for access key \"AKDOWN\": 503\n"),
            std::string::npos)
      << log;
}

// One action of every service code of the shipped catalogue, with its
// required parameters filled in: the executable carries the catalogue, and
// its certificate names every service host.
TEST(SandboxProcess, AnswersOneActionOfEveryShippedService) {
  const char* source = std::getenv("QELVO_SOURCE_DIR");
  fs::path api = fs::path(source ? source : ".") / "api";
  auto index_text = ReadWholeFile(api / "action.json");
  if (!index_text) GTEST_SKIP() << "no catalogue at " << api;
  auto index = catalogue::DecodeActionIndex(*index_text);
  ASSERT_TRUE(index.ok());

  testkit::TempDir tmp;
  SandboxProcess sandbox({"--state-dir", (tmp.path() / "state").string(), "--credential", "AK1:SK1"},
                         tmp.path() / "stderr");
  auto lines = sandbox.StartupLines();
  int port = PortOf(lines);
  std::string ca = Exports(lines)["QELVO_CA_BUNDLE"];
  ASSERT_GT(port, 0);

  std::set<std::string> services;
  for (const auto& [product, p] : *index) {
    for (const auto& [action, a] : p.Actions) {
      const std::string& service = catalogue::EffectiveEndpoint(p, a);
      if (!services.insert(service).second) continue;
      std::string doc_name = product + "/" + a.Method + "#" + a.URI.substr(1) + ".json";
      std::replace(doc_name.begin() + static_cast<long>(product.size()) + 1, doc_name.end(), '/', '#');
      auto doc_text = ReadWholeFile(api / doc_name);
      ASSERT_TRUE(doc_text.ok()) << doc_name;
      auto doc = docparser::ParseDocFromFS(catalogue::FS::FromFiles({{"api/" + doc_name, *doc_text}}), "api",
                                           product, a.Method, a.URI);
      ASSERT_TRUE(doc.ok()) << doc_name;

      std::vector<std::pair<std::string, std::string>> query;
      for (const auto& q : doc->QueryParams) {
        if (q.Required) query.emplace_back(q.Name, "x");
      }
      json body = json::object();
      for (const auto& b : doc->BodyParams) {
        if (b.Required) body[b.Name] = "x";
      }
      testing::Signed s{"AK1", "SK1", testing::DateText(std::chrono::system_clock::now()),
                        "8c1f4f0e-6a43-4d55-b7a2-93c0e5d1a2b4"};
      HttpRequest request = testing::SignedRequest(s, service + "-global.localhost", a.Method, a.URI, query,
                                                   body.empty() ? "" : body.dump());
      auto answer = testing::SendHttps(port, ca, request);
      ASSERT_EQ(answer.code, CURLE_OK) << service << ": " << curl_easy_strerror(answer.code);
      EXPECT_EQ(answer.status, 200) << product << " " << action << ": " << answer.body;
      EXPECT_TRUE(json::parse(answer.body, nullptr, false).is_object()) << product << " " << action;
    }
  }
  EXPECT_GT(services.size(), 1u);
}

TEST(SandboxProcess, RefusesBadArguments) {
  testkit::TempDir tmp;
  SandboxProcess sandbox({"--port", "http"}, tmp.path() / "stderr");
  ASSERT_EQ(sandbox.SpawnError(), "") << Executable();
  EXPECT_TRUE(sandbox.StartupLines().empty());
  EXPECT_EQ(sandbox.Stop(), 2);
  std::string err = *ReadWholeFile(tmp.path() / "stderr");
  EXPECT_EQ(err.rfind("qelvo-sandbox: bad port \"http\": want 0 to 65535\nusage: qelvo-sandbox", 0), 0u) << err;
}

// A state file that is a FIFO stops the start, as a broken one does,
// instead of waiting for a writer with SIGTERM held back.
TEST(SandboxProcess, RefusesAFIFOAsStateFile) {
  testkit::TempDir tmp;
  fs::path fifo = tmp.path() / "state.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  SandboxProcess sandbox({"--port", "0", "--state-dir", (tmp.path() / "state").string(), "--state-file",
                          fifo.string()},
                         tmp.path() / "stderr");
  ASSERT_EQ(sandbox.SpawnError(), "") << Executable();
  EXPECT_TRUE(sandbox.StartupLines().empty());
  EXPECT_EQ(sandbox.Stop(), 1);
  EXPECT_EQ(*ReadWholeFile(tmp.path() / "stderr"),
            "qelvo-sandbox: cannot load state file " + fifo.string() + ": read " + fifo.string() +
                ": not a regular file\n");
}

}  // namespace
}  // namespace qelvo::sandbox
