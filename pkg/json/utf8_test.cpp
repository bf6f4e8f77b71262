// The inline reading of UTF-8 sequences must say of every byte sequence
// what a full decoding says, and strings made of runs of multi-byte
// characters must read as Decode reads them.
#include "pkg/json/utf8.h"

#include <gtest/gtest.h>

#include <string>

#include "pkg/base/utf8.h"
#include "pkg/json/document_testing.h"

namespace qelvo::json {
namespace {

size_t FullLength(std::string_view text) {
  char32_t rune = 0;
  return DecodeRune(text, 0, &rune);
}

// Every lead byte with every second and third byte, each also cut short by
// the end of the text; a fourth byte that continues or not.
TEST(ValidSequenceLength, EveryTwoAndThreeByteSequenceAsAFullDecodingSaysIt) {
  const unsigned char fourths[] = {0x80, 0x41};
  size_t mismatches = 0;
  for (int lead = 0; lead < 256; ++lead) {
    for (int second = 0; second < 256; ++second) {
      for (int third = 0; third < 256; ++third) {
        for (unsigned char fourth : fourths) {
          const char bytes[] = {static_cast<char>(lead), static_cast<char>(second), static_cast<char>(third),
                                static_cast<char>(fourth)};
          for (size_t size = 1; size <= 4; ++size) {
            std::string_view text(bytes, size);
            if (internal::ValidSequenceLength(text, 0) != FullLength(text) && ++mismatches <= 10) {
              ADD_FAILURE() << std::hex << lead << " " << second << " " << third << " "
                            << static_cast<int>(fourth) << " size " << size;
            }
          }
        }
        if (lead < 0xE0) break;  // the third byte cannot matter
      }
    }
  }
  EXPECT_EQ(mismatches, 0u);
}

// The decoder reads a run of multi-byte characters without the block scan
// between them: each way a run can end or break, at each place.
TEST(ValidSequenceLength, RunsOfMultiByteCharactersReadAsDecodeReadsThem) {
  const std::string cjk = "\xe4\xb8\xad\xe6\x96\x87";
  const std::string ends[] = {
      "",
      "\"",                    // the string ends right after the run
      "\\n",                   // an escape
      "\x01",                  // a control byte
      std::string(1, '\0'),
      "\xff",                  // invalid UTF-8
      "\xe4\xb8",              // a sequence cut short
      "\xed\xa0\x80",          // a surrogate
      "\xe0\x80\x80",          // an overlong form
      "\xc3\xa9\xf0\x9f\x98\x80\xef\xbf\xbf",  // two, four and three bytes
      "\xe2\x80\xa8",          // a line separator, which the encoder escapes
  };
  for (const std::string& end : ends) {
    for (size_t run = 1; run <= 6; ++run) {
      std::string content;
      for (size_t i = 0; i < run; ++i) content += cjk;
      content += end;
      for (const std::string& after : {std::string("yz"), std::string(20, 'y') + "\xe4\xb8\xad", std::string()}) {
        ExpectSameAsDecodeFirst("[\"" + content + after + "\"]");
        ExpectSameAsDecodeFirst("{\"" + content + after + "\":\"" + content + "\"}");
        ExpectSameAsDecodeFirst("[\"" + content + after);
      }
    }
  }
}

}  // namespace
}  // namespace qelvo::json
