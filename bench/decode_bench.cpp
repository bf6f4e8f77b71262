// Decodes a file into a json::Document a number of times, for instruction
// counts of the decoder: perf stat -e instructions:u build/bench/decode_bench FILE [TIMES]
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "pkg/json/document.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: decode_bench FILE [TIMES]\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  const std::string text = buffer.str();
  int times = argc > 2 ? std::atoi(argv[2]) : 1;
  size_t members = 0;
  for (int i = 0; i < times; ++i) {
    auto doc = qelvo::json::Document::DecodeFirst(text);
    if (!doc.ok()) {
      std::fprintf(stderr, "%s\n", doc.error().message().c_str());
      return 1;
    }
    members += doc->root().size();
  }
  std::printf("%zu\n", members);
  return 0;
}
