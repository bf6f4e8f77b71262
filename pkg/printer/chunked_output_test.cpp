#include "pkg/printer/chunked_output.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace qelvo::printer {
namespace {

// Texts and pads of every short length and some long ones, across many
// chunk edges: what arrives is what was appended, in order, and no write
// is larger than a chunk unless one text is.
TEST(ChunkedOutput, WritesWhatWasAppendedAcrossChunkEdges) {
  std::string written, expected;
  std::vector<size_t> writes;
  ChunkedOutput out([&](std::string_view chunk) {
    written.append(chunk);
    writes.push_back(chunk.size());
    return Status::Ok();
  });
  std::mt19937 random(3);
  std::string source;
  for (int i = 0; i < 3000; ++i) source += static_cast<char>('a' + i % 26);
  for (int i = 0; i < 400000; ++i) {
    size_t kind = random() % 8;
    size_t length = kind < 5 ? random() % 20 : kind < 7 ? random() % 40 : random() % 3000;
    if (i % 3 == 0) {
      out.Pad(length);
      expected.append(length, ' ');
    } else if (i % 3 == 1) {
      std::string_view text(source.data() + random() % 26, length > 2900 ? 2900 : length);
      out.Append(text);
      expected.append(text);
    } else {
      out.Append('|');
      expected += '|';
    }
  }
  out.Append(std::string_view());
  std::string huge(ChunkedOutput::kChunk + 5, 'h');
  out.Append(huge);
  expected += huge;
  ASSERT_TRUE(out.Finish().ok());
  EXPECT_EQ(written, expected);
  for (size_t size : writes) {
    if (size != huge.size()) {
      EXPECT_LE(size, ChunkedOutput::kChunk);
    }
  }
}

}  // namespace
}  // namespace qelvo::printer
