// Build step: derives the command table from the embedded catalogue and
// writes it to the file named by the first argument, and find's search
// index of it to the second. Catalogue parameters
// named like a workflow flag are reported as warnings; the number of
// parameters whose descriptions list their values (completed from that
// list) is reported.
#include <cstdio>
#include <fstream>

#include "pkg/catalogue/fs.h"
#include "pkg/commands/command_table_build.h"
#include "pkg/commands/enum_values.h"
#include "pkg/commands/find_entries.h"
#include "pkg/commands/flag_clashes.h"

static bool Write(const char* path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return static_cast<bool>(out);
}

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s OUTPUT FIND_INDEX\n", argv[0]);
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
  if (!Write(argv[1], qelvo::commands::SerializeCommandTable(table)) ||
      !Write(argv[2], qelvo::commands::FindIndex(table))) {
    std::fprintf(stderr, "%s: cannot write %s or %s\n", argv[0], argv[1], argv[2]);
    return 1;
  }
  return 0;
}
