// qelvo_catalogue_pack <root> <dir> <output>
//
// Packs every file under <root>/<dir> into the block that embedded.cpp links
// into the executable; paths are relative to <root> ("api/action.json").
// Names beginning with "." (editor and VCS droppings) are left out. A missing
// <dir> packs an empty tree.
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "pkg/catalogue/blob.h"
#include "pkg/fs/file.h"

namespace fs = std::filesystem;

namespace {

using FileList = std::vector<std::pair<std::string, std::string>>;

bool collect(const fs::path& root, const fs::path& dir, FileList* files, std::error_code& ec) {
  if (!fs::exists(root / dir, ec)) return !ec;
  fs::recursive_directory_iterator it(root / dir, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    if (it->path().filename().string().starts_with(".")) {
      it.disable_recursion_pending();
      continue;
    }
    if (!it->is_regular_file(ec)) continue;
    auto content = qelvo::fs::ReadWholeFile(it->path().string());
    if (!content) {
      std::cerr << "qelvo_catalogue_pack: cannot read " << it->path() << "\n";
      return false;
    }
    files->emplace_back(it->path().lexically_relative(root).generic_string(), std::move(*content));
  }
  return !ec;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: qelvo_catalogue_pack <root> <dir> <output>\n";
    return 2;
  }
  FileList files;
  std::error_code ec;
  if (!collect(argv[1], argv[2], &files, ec)) {
    if (ec) std::cerr << "qelvo_catalogue_pack: " << ec.message() << "\n";
    return 1;
  }
  if (!qelvo::fs::WriteFileAtomic(argv[3], qelvo::catalogue::PackFiles(std::move(files)), 0644).ok()) {
    std::cerr << "qelvo_catalogue_pack: cannot write " << argv[3] << "\n";
    return 1;
  }
  return 0;
}
