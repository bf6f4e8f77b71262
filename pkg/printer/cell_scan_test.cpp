#include "pkg/printer/cell_scan.h"

#include <gtest/gtest.h>

#include <string>

namespace qelvo::printer {
namespace {

// The byte-at-a-time answers the word-at-a-time scans must give.
struct Naive {
  bool non_ascii = false;
  bool breaks = false;
  size_t width = 0;
};

Naive NaiveScan(std::string_view text) {
  Naive n;
  for (char c : text) {
    auto b = static_cast<unsigned char>(c);
    n.non_ascii = n.non_ascii || b >= 0x80;
    n.breaks = n.breaks || (b >= 9 && b <= 12);
    n.width += (b & 0xC0) != 0x80;
  }
  return n;
}

void ExpectAsNaive(const std::string& text) {
  Naive want = NaiveScan(text);
  CellBytes got = ScanCell(text);
  EXPECT_EQ(got.non_ascii, want.non_ascii) << testing::PrintToString(text);
  EXPECT_EQ(got.breaks, want.breaks) << testing::PrintToString(text);
  EXPECT_EQ(CellWidth(text), want.non_ascii ? want.width : text.size()) << testing::PrintToString(text);
  if (want.non_ascii) {
    EXPECT_EQ(ValidUTF8Width(text), want.width) << testing::PrintToString(text);
  }
}

// Every length across the word edges, with the byte that matters at every
// place: the last word overlaps the one before, and short texts are packed.
TEST(CellScan, AgreesWithAByteLoopAtEveryPlace) {
  const std::string marks[] = {"\t", "\n", "\v", "\f", "\x08", "\r", " ", "\x7f", "é", "中", "😀", "\x80", "\xff"};
  for (size_t length = 0; length <= 40; ++length) {
    ExpectAsNaive(std::string(length, 'a'));
    for (const std::string& mark : marks) {
      for (size_t at = 0; at + mark.size() <= length; ++at) {
        std::string text(length, 'a');
        text.replace(at, mark.size(), mark);
        ExpectAsNaive(text);
      }
    }
  }
}

TEST(CellScan, CountsCodePointsOfLongMixedText) {
  std::string text;
  for (int i = 0; i < 50; ++i) text += i % 3 == 0 ? "数据库" : i % 3 == 1 ? "-a" : "😀é";
  ExpectAsNaive(text);
  for (size_t cut = 0; cut < 24; ++cut) ExpectAsNaive(text.substr(cut));
}

}  // namespace
}  // namespace qelvo::printer
