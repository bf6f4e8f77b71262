// Decodes a file into a json::Document a number of times, for instruction
// counts of the decoder: perf stat -e instructions:u build/bench/decode_bench FILE [TIMES]
//
// decode_bench --wide [MEMBERS] times one object of MEMBERS members (100,000
// by default) with its keys ascending, descending and shuffled, against a
// list of the same keys decoded in the same run: an object costs its sort on
// top of the list's reading, so the ratio stays small whatever the layout.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pkg/json/document.h"

namespace {

using Clock = std::chrono::steady_clock;

// The best of a few decodings, in milliseconds.
double DecodeMilliseconds(const std::string& text) {
  double best = 1e300;
  for (int round = 0; round < 5; ++round) {
    auto start = Clock::now();
    auto doc = qelvo::json::Document::DecodeFirst(text);
    double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (!doc.ok()) {
      std::fprintf(stderr, "%s\n", doc.error().message().c_str());
      std::exit(1);
    }
    best = std::min(best, ms);
  }
  return best;
}

// A key and the text that follows it, quoted: "member-<i>"<tail>.
void AppendKey(size_t i, const char* tail, std::string* out) {
  *out += "\"member-";
  *out += std::to_string(i);
  *out += '"';
  *out += tail;
}

int Wide(size_t members) {
  std::vector<size_t> ascending(members);
  for (size_t i = 0; i < members; ++i) ascending[i] = i;
  std::vector<size_t> descending(ascending.rbegin(), ascending.rend());
  std::vector<size_t> shuffled(members);
  for (size_t i = 0; i < members; ++i) shuffled[i] = (i * 7919) % members;
  std::string list = "[";
  for (size_t i : ascending) AppendKey(i, ",0,", &list);
  list.back() = ']';
  double baseline = DecodeMilliseconds(list);
  std::printf("%-28s %10s %8s\n", "layout", "ms", "ratio");
  std::printf("%-28s %10.1f %8.2f\n", "list of the keys (baseline)", baseline, 1.0);
  const std::pair<const char*, const std::vector<size_t>*> layouts[] = {
      {"object, keys ascending", &ascending},
      {"object, keys descending", &descending},
      {"object, keys shuffled", &shuffled},
  };
  for (const auto& [name, order] : layouts) {
    std::string object = "{";
    for (size_t i : *order) AppendKey(i, ":0,", &object);
    object.back() = '}';
    double ms = DecodeMilliseconds(object);
    std::printf("%-28s %10.1f %8.2f\n", name, ms, ms / baseline);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "--wide") == 0) {
    return Wide(argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 100000);
  }
  if (argc < 2) {
    std::fprintf(stderr, "usage: decode_bench FILE [TIMES] | decode_bench --wide [MEMBERS]\n");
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
