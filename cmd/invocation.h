// What one run of the program hands its commands: the global flags as the
// root parsed them and the recorder its pre-run started. The root builds one
// per run and passes it down by reference, so that no command reads a
// process-wide value and a test may run the program many times in one
// process.
#pragma once

#include <memory>
#include <string>

#include "pkg/core/telemetry.h"

namespace qelvo::cmd {

// Values of the nine global flags after parsing; empty (false) until then.
struct GlobalFlags {
  std::string config;
  std::string output;
  std::string cliQuery;
  std::string accessKey;
  std::string secretKey;
  bool log = false;
  std::string logFile;
  std::string logFormat;
  std::string body;
  std::string profile;
  std::string region;
  bool version = false;  // the root's own --version
};

struct Invocation {
  GlobalFlags flags;
  // Null before the pre-run, and when the recorder could not start.
  std::shared_ptr<core::Recorder> recorder;
};

}  // namespace qelvo::cmd
