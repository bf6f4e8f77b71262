// qelvo-sandbox: a local stand-in for the Qelvo API gateway, for developers
// and CI machines that cannot reach the cloud.
#include <signal.h>

#include <atomic>
#include <filesystem>
#include <iostream>
#include <thread>

#include "pkg/catalogue/fs.h"
#include "sandbox/emulator/emulator.h"
#include "sandbox/gateway/certs.h"
#include "sandbox/gateway/credentials.h"
#include "sandbox/gateway/gateway.h"
#include "sandbox/gateway/server.h"
#include "sandbox/messages.h"
#include "sandbox/options.h"

namespace qelvo::sandbox {
namespace {

// 1 for any failure after the command line parsed, 2 for a bad command line.
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// Built once and shared: main blocks these signals and the watcher thread sigwaits on the same
// set.
const sigset_t& StopSignals() {
  static const sigset_t set = [] {
    sigset_t s;
    sigemptyset(&s);
    sigaddset(&s, SIGINT);
    sigaddset(&s, SIGTERM);
    return s;
  }();
  return set;
}

int Fail(const Error& error) {
  std::cerr << msg::Failed(error.message()) << std::endl;
  return kExitFailure;
}

// The certificate's names: for each service code, e.g. "net", the host "net-global.localhost",
// then plain "localhost".
std::vector<std::string> HostNames(const Router& router) {
  std::vector<std::string> names;
  for (const auto& code : router.ServiceCodes()) names.push_back(code + "-global.localhost");
  names.push_back("localhost");
  return names;
}

// Pairs from --credential take precedence; only when none are given is the demo pair loaded or
// created in dir, and its export lines are held in lines until the port is known.
Result<Credentials> AcceptedKeys(const Options& options, const std::filesystem::path& dir,
                                 std::vector<std::string>& lines) {
  Credentials credentials;
  for (const auto& pair : options.credentials) credentials[pair.access_key] = pair.secret_key;
  if (!credentials.empty()) return credentials;
  auto demo = LoadOrCreateDemoKeyPair(dir);
  if (!demo) return demo.error();
  lines.push_back(msg::ExportAk(ShellWord(demo->access_key)));
  lines.push_back(msg::ExportSk(ShellWord(demo->secret_key)));
  credentials[demo->access_key] = demo->secret_key;
  return credentials;
}

// Returns before answer files are loaded or the state directory is touched, so listing needs no
// --state-dir contents.
int ListKinds(const Router& router) {
  Kinds kinds = KindsOf(router);
  for (const Kind& kind : kinds.All()) {
    std::cout << msg::KindLine(kind.product, kind.name, kind.id_field) << "\n";
  }
  std::cout << std::flush;
  return 0;
}

// Null when the sandbox is to answer every action with its example.
Result<std::shared_ptr<const Emulator>> OpenEmulator(const Options& options, const Router& router) {
  // --stateless yields a null emulator and reads none of the emulator settings.
  if (options.stateless) return std::shared_ptr<const Emulator>();
  StoreSettings settings;
  // An unset --settle keeps StoreSettings' default.
  settings.settle = options.settle.value_or(settings.settle);
  if (!options.state_file.empty()) settings.file = std::filesystem::absolute(options.state_file);
  auto emulator = Emulator::Open(KindsOf(router), settings);
  if (!emulator) return emulator.error();
  // An unset --seed passes 0.
  if (Status s = (*emulator)->store().Seed(options.seed.value_or(0)); !s) return s.error();
  return std::shared_ptr<const Emulator>(std::move(*emulator));
}

int Run(const Options& options) {
  auto router = Router::Build(catalogue::Embedded(),
                              [](const std::string& line) { std::cerr << line << "\n"; });
  if (!router) return Fail(router.error());
  // Startup runs in order: router, answer files, certificates, keys, emulator, server, bind; any
  // failure prints one line and returns 1.
  if (options.list_kinds) return ListKinds(*router);
  if (Status loaded = LoadAnswerFiles(options.answer_files, *router); !loaded) return Fail(loaded.error());
  std::filesystem::path dir = std::filesystem::absolute(options.state_dir);
  auto certs = EnsureCertificates(dir, HostNames(*router));
  if (!certs) return Fail(certs.error());
  std::vector<std::string> key_lines;
  auto credentials = AcceptedKeys(options, dir, key_lines);
  if (!credentials) return Fail(credentials.error());

  auto emulator = OpenEmulator(options, *router);
  if (!emulator) return Fail(emulator.error());

  auto gateway = std::make_shared<const Gateway>(std::move(*router), std::move(*credentials),
                                                 options.faults, std::chrono::system_clock::now,
                                                 std::move(*emulator));
  auto server = Server::New(*certs, gateway, std::cerr);
  if (!server) return Fail(server.error());
  auto port = (*server)->Bind(options.port);
  if (!port) return Fail(port.error());

  // The export lines go to stdout so a shell can eval them; logs and errors go to stderr.
  std::cout << msg::ExportDomain(*port) << "\n"
            << msg::ExportCaBundle(ShellWord(certs->ca_cert.string())) << "\n";
  for (const auto& line : key_lines) std::cout << line << "\n";
  std::cout << msg::Listening(*port) << std::endl;

  // Signals are blocked in every thread and taken by the watcher, where
  // stopping the server is safe (a signal handler could not take its locks).
  std::atomic<bool> signalled = false;
  // Captures the raw server pointer; the thread is joined before Run returns, so the server
  // outlives it.
  std::thread watcher([s = server->get(), &signalled] {
    int sig = 0;
    sigwait(&StopSignals(), &sig);
    signalled = true;
    s->Stop();
  });
  Status served = (*server)->Run();
  // Without a signal the watcher is still in sigwait; a SIGTERM sent to that thread completes the
  // wait so the join can finish.
  if (!signalled) pthread_kill(watcher.native_handle(), SIGTERM);  // Run ended by itself
  watcher.join();
  if (!served) return Fail(served.error());
  std::cerr << msg::kStopped << std::endl;
  return 0;
}

}  // namespace
}  // namespace qelvo::sandbox

int main(int argc, char** argv) {
  using namespace qelvo::sandbox;
  // Blocked before any thread starts, so every thread inherits the mask.
  pthread_sigmask(SIG_BLOCK, &StopSignals(), nullptr);
  // With SIGPIPE ignored, writing to a closed connection fails with an error instead of ending the
  // process.
  signal(SIGPIPE, SIG_IGN);

  std::vector<std::string_view> args(argv + 1, argv + argc);
  auto options = ParseOptions(args);
  if (!options) {
    std::cerr << msg::Failed(options.error().message()) << "\n" << msg::kUsage;
    return kExitUsage;
  }
  // ParseOptions returns early for --help, so --state-dir is not required here.
  if (options->help) {
    std::cout << msg::kUsage;
    return 0;
  }
  return Run(*options);
}
