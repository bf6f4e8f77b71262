// Runs the pre-run and the configure command on the standard streams, as
// the program does: configure_test_driver [--config P] [--output O]
// [--access-key A] [--log true|false].
#include <unistd.h>

#include <iostream>
#include <string>

#include "cmd/configure/configure.h"
#include "cmd/configure/telemetry_init.h"

int main(int argc, char** argv) {
  qelvo::config::FlagValues flags;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string name = argv[i];
    std::string value = argv[i + 1];
    if (name == "--config") flags.config = value;
    if (name == "--output") flags.output = value;
    if (name == "--access-key") flags.access_key = value;
    if (name == "--log") {
      flags.log = value == "true";
      flags.log_changed = true;
    }
  }
  auto recorder = qelvo::cmd::PreRun(flags, std::cerr);
  qelvo::Status status = recorder.ok() ? qelvo::Status() : qelvo::Status(recorder.error());
  if (status.ok()) status = qelvo::cmd::RunConfigure(std::cin, std::cout, std::cerr, STDIN_FILENO);
  if (recorder.ok()) qelvo::cmd::closeTelemetry(*recorder);
  if (!status.ok()) {
    std::cerr << "错误: " << status.error().message() << "\n";
    return 1;
  }
  return 0;
}
