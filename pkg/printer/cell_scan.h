// What a table needs of a cell's bytes: whether any is not ASCII, whether
// any is a byte the aligner reads as a cell or line end, and its width in
// code points. A table has millions of cells of a few dozen bytes, so the
// bytes are read eight at a time, as words, with no loop set-up a short
// text cannot pay back.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace qelvo::printer {

namespace cell_scan {

constexpr uint64_t kOnes = 0x0101010101010101ULL;
constexpr uint64_t kHighs = 0x8080808080808080ULL;

inline uint64_t Load8(const char* p) {
  uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

inline uint64_t Load4(const char* p) {
  uint32_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

// The high bit of each byte of word that is '\t', '\n', '\v' or '\f' (9 to
// 12). Setting every high bit first keeps each subtraction in its byte.
inline uint64_t BoundaryBytes(uint64_t word) {
  uint64_t raised = word | kHighs;
  return (raised - 9 * kOnes) & ~(raised - 13 * kOnes) & ~word & kHighs;
}

// The high bit of each byte of word that continues a UTF-8 sequence
// (10xxxxxx): its bit 6, moved up to bit 7, is clear.
inline uint64_t ContinuationBytes(uint64_t word) { return word & ~(word << 1) & kHighs; }

// Calls fn on words that together hold every byte of text: the last word
// overlaps the one before, and a text of fewer than eight bytes fills one
// word, overlapping from four bytes on. Only for checks that OR bytes
// together, where a byte seen twice changes nothing; unused bytes are zero.
template <typename Fn>
void ForEachWordOverlapping(std::string_view text, Fn&& fn) {
  const char* p = text.data();
  size_t n = text.size();
  if (n >= 8) {
    for (size_t i = 0; i + 8 < n; i += 8) fn(Load8(p + i));
    fn(Load8(p + n - 8));
  } else if (n >= 4) {
    fn(Load4(p) | Load4(p + n - 4) << 32);
  } else {
    uint64_t word = 0;
    for (size_t i = 0; i < n; ++i) word |= uint64_t{static_cast<unsigned char>(p[i])} << (8 * i);
    fn(word);
  }
}

}  // namespace cell_scan

struct CellBytes {
  bool non_ascii;  // a byte of 0x80 or above
  bool breaks;     // a byte the aligner reads as a cell or line end
};

inline CellBytes ScanCell(std::string_view text) {
  uint64_t all = 0, boundaries = 0;
  cell_scan::ForEachWordOverlapping(text, [&](uint64_t word) {
    all |= word;
    boundaries |= cell_scan::BoundaryBytes(word);
  });
  return {(all & cell_scan::kHighs) != 0, boundaries != 0};
}

// The code points of valid UTF-8: the bytes that do not continue a
// sequence. A document's texts are valid UTF-8 (the decoder repairs them,
// the encoder writes it), so this is what CodePointCount says of them, at a
// fraction of its cost on CJK text. Counting cannot see a byte twice: the
// last word drops the bytes the one before counted.
inline size_t ValidUTF8Width(std::string_view text) {
  const char* p = text.data();
  size_t n = text.size();
  if (n < 8) {
    size_t width = 0;
    for (size_t i = 0; i < n; ++i) width += (static_cast<unsigned char>(p[i]) & 0xC0) != 0x80;
    return width;
  }
  size_t continuations = 0, i = 0;
  for (; i + 8 < n; i += 8) continuations += std::popcount(cell_scan::ContinuationBytes(cell_scan::Load8(p + i)));
  size_t seen = i - (n - 8);  // bytes of the last word counted already
  continuations += std::popcount(cell_scan::ContinuationBytes(cell_scan::Load8(p + n - 8)) >> (8 * seen));
  return n - continuations;
}

// The width of a cell as the aligner counts it: code points.
inline size_t CellWidth(std::string_view text) {
  uint64_t all = 0;
  cell_scan::ForEachWordOverlapping(text, [&](uint64_t word) { all |= word; });
  return (all & cell_scan::kHighs) == 0 ? text.size() : ValidUTF8Width(text);
}

}  // namespace qelvo::printer
