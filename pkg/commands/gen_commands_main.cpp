// Build step: derives the command table from the embedded catalogue and
// writes it to the file named by the only argument. Catalogue parameters
// named like a workflow flag are reported as warnings; the number of
// parameters whose descriptions list their values (completed from that
// list) is reported.
#include <cstdio>
#include <fstream>

#include "pkg/catalogue/fs.h"
#include "pkg/commands/command_table_build.h"
#include "pkg/commands/enum_values.h"
#include "pkg/commands/flag_clashes.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT\n", argv[0]);
    return 2;
  }
  qelvo::commands::CommandTable table = qelvo::commands::BuildCommandTable(qelvo::catalogue::Embedded());
  for (const auto& clash : qelvo::commands::workflowFlagClashes(table)) {
    std::fprintf(stderr, "%s: warning: %s\n", argv[0], clash.c_str());
  }
  size_t params = 0, listed = 0;
  for (const auto& product : table.Products) {
    for (const auto& action : product.Actions()) {
      for (const auto& param : action.Params) {
        ++params;
        if (!qelvo::commands::enumValues(param.Desc).empty()) ++listed;
      }
    }
  }
  std::printf("%s: %zu of %zu parameters list their values\n", argv[0], listed, params);
  std::string bytes = qelvo::commands::SerializeCommandTable(table);
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
    return 1;
  }
  return 0;
}
