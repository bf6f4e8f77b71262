// qelvo-cli: hands the embedded catalogue to the command shell and exits with
// the code it returns.
#include <csignal>
#include <iostream>

#include "cmd/root.h"

int main(int argc, char** argv) {
  // A write past the file-size limit (settings, log) is then an ordinary
  // write error that the program reports, instead of a silent death.
  signal(SIGXFSZ, SIG_IGN);
  return qelvo::cmd::ExecuteOnce(qelvo::cmd::EmbeddedCatalogue(), {argv + 1, argv + argc}, std::cout,
                                 std::cerr);
}
