#include "pkg/printer/table_layout.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <thread>

#include "pkg/base/huge_pages.h"
#include "pkg/base/worker_thread.h"
#include "pkg/json/json.h"
#include "pkg/printer/messages.h"

namespace qelvo::printer {
namespace {

using json::Document;

struct Measured {
  size_t width;  // in code points, as the aligner counts
  bool breaks;   // holds a boundary
};

Measured MeasureCell(std::string_view text) {
  CellBytes bytes = ScanCell(text);
  return {bytes.non_ascii ? ValidUTF8Width(text) : text.size(), bytes.breaks};
}

using cell_scan::Load4;
using cell_scan::Load8;

// Keys are short, and a table compares millions of them: two overlapping
// words cover a key of 4 to 16 bytes without a call to memcmp.
bool SameKey(std::string_view a, std::string_view b) {
  size_t n = a.size();
  if (n != b.size()) return false;
  const char* x = a.data();
  const char* y = b.data();
  if (n >= 8 && n <= 16) return Load8(x) == Load8(y) && Load8(x + n - 8) == Load8(y + n - 8);
  if (n >= 4 && n < 8) return Load4(x) == Load4(y) && Load4(x + n - 4) == Load4(y + n - 4);
  return std::memcmp(x, y, n) == 0;
}

}  // namespace

std::string_view CellFormatter::OtherText(Document::Ref v) {
  switch (v.kind()) {
    case json::Kind::kNull: return messages::kNil;
    case json::Kind::kBool: return v.as_bool() ? "true" : "false";
    case json::Kind::kString: return v.as_string();
    case json::Kind::kInt:
    case json::Kind::kDouble: return NumberText(v.as_double());
    case json::Kind::kArray:
    case json::Kind::kObject: return HasKept() ? NextKept() : nested_.Encode(v);
  }
  return messages::kNil;
}

void CellFormatter::KeepNestedTexts(size_t budget) {
  keeping_ = true;
  budget_ = std::min<size_t>(budget, UINT32_MAX);
  kept_.emplace_back();
  kept_.back().texts.reserve(budget_);
  AdviseHugePages(kept_.back().texts.data(), kept_.back().texts.capacity());
}

// Only the first texts are kept, up to the first that does not fit, so
// that the writing pass can tell kept from not kept by its count alone.
size_t CellFormatter::NestedWidth(Document::Ref v) {
  if (!keeping_) return json::EncodedWidth(v);
  std::string_view text = nested_.Encode(v);
  Kept& kept = kept_.back();
  if (text.size() > budget_ - kept.texts.size()) {
    keeping_ = false;
  } else {
    kept.texts.append(text);
    kept.ends.push_back(static_cast<uint32_t>(kept.texts.size()));
  }
  // A value's JSON is valid UTF-8 without a tab or line break: its width
  // is all the aligner needs of it.
  return CellWidth(text);
}

void CellFormatter::NoteStringWidth(size_t width) {
  string_widths_.push_back(static_cast<uint8_t>(std::min<size_t>(width, kWideString)));
}

CellFormatter::Cell CellFormatter::Written(Document::Ref v) {
  if (v.kind() != json::Kind::kString) {
    std::string_view text = OtherText(v);
    return {text, CellWidth(text)};
  }
  std::string_view text = v.as_string();
  if (next_string_ < string_widths_.size()) {
    uint8_t width = string_widths_[next_string_++];
    if (width != kWideString) return {text, width};
  }
  return {text, CellWidth(text)};
}

bool CellFormatter::HasKept() {
  while (next_segment_ < kept_.size() && next_kept_ == kept_[next_segment_].ends.size()) {
    ++next_segment_;
    next_kept_ = 0;
  }
  return next_segment_ < kept_.size();
}

// The later half's texts follow only where this half kept all of its own:
// the kept cells must stay the first ones in the order they are written.
void CellFormatter::Append(CellFormatter&& later) {
  string_widths_.insert(string_widths_.end(), later.string_widths_.begin(), later.string_widths_.end());
  if (!keeping_) return;
  for (Kept& kept : later.kept_) kept_.push_back(std::move(kept));
}

std::string_view CellFormatter::NextKept() {
  const Kept& kept = kept_[next_segment_];
  size_t begin = next_kept_ == 0 ? 0 : kept.ends[next_kept_ - 1];
  size_t end = kept.ends[next_kept_++];
  return std::string_view(kept.texts.data() + begin, end - begin);
}

std::string_view CellFormatter::NumberText(double d) {
  auto bits = std::bit_cast<uint64_t>(d);
  Number& slot = numbers_[(bits ^ (bits >> 29) ^ (bits >> 52)) % numbers_.size()];
  if (slot.used && slot.bits == bits) return std::string_view(slot.text, slot.length);
  scratch_.clear();
  json::AppendDoubleDefault(d, &scratch_);
  if (scratch_.size() <= sizeof(slot.text)) {
    slot = Number{bits, true, static_cast<uint8_t>(scratch_.size()), {}};
    std::memcpy(slot.text, scratch_.data(), scratch_.size());
  }
  return scratch_;
}

// The kept texts of nested cells take at most half of what the list's own
// part of the tape takes, even where escapes make a value's JSON longer
// than its text: a table adds at most that to what the decoding holds. A
// long list is measured in two halves at once, where a second CPU is there,
// and the halves' layouts are then joined.
std::optional<TableLayout> TableLayout::Measure(Document::Ref list, CellFormatter& cells) {
  size_t budget = list.tape_bytes() / 2;
  size_t rows = list.size();
  if (rows < kHalvesFromRows || !SeveralCPUs()) {
    cells.KeepNestedTexts(budget);
    return Walk(list, 0, rows, &cells);
  }
  size_t half = rows / 2;
  cells.KeepNestedTexts(budget / 2);
  CellFormatter later_cells;
  later_cells.KeepNestedTexts(budget / 2);
  std::optional<TableLayout> later;
  std::thread worker = StartWorker([&] { later = Walk(list, half, rows - half, &later_cells); });
  std::optional<TableLayout> layout = Walk(list, 0, half, &cells);
  worker.join();
  if (!layout || !later) return std::nullopt;
  layout->Join(std::move(*later));
  cells.Append(std::move(later_cells));
  return layout;
}

std::optional<TableLayout> TableLayout::Columns(Document::Ref list) { return Walk(list, 0, list.size(), nullptr); }

std::optional<TableLayout> TableLayout::Walk(Document::Ref list, size_t first, size_t rows, CellFormatter* cells) {
  TableLayout layout;
  layout.row_shapes_.reserve(rows);
  if (rows == 0) return layout;
  Document::Ref object = list.element(first);
  for (size_t row = 0; row < rows; ++row, object = object.following()) {
    if (!object.is_object()) return std::nullopt;
    layout.MeasureRow(object, cells);
  }
  return layout;
}

// As though this layout had gone on to measure later's rows: the headings
// are both lists', a column is as wide as either half needs, where a half
// whose rows lack the column needs its "<nil>", and later's rows keep their
// shapes, placed again among the joined headings.
void TableLayout::Join(TableLayout&& later) {
  std::vector<std::string_view> merged = headings_;
  merged.insert(merged.end(), later.headings_.begin(), later.headings_.end());
  std::sort(merged.begin(), merged.end());
  merged.erase(std::unique(merged.begin(), merged.end()), merged.end());
  size_t nil = MeasureCell(messages::kNil).width;
  auto width_in = [&](const TableLayout& half, std::string_view heading) {
    auto at = std::lower_bound(half.headings_.begin(), half.headings_.end(), heading);
    if (at != half.headings_.end() && *at == heading) return half.widths_[at - half.headings_.begin()];
    return half.row_shapes_.empty() ? size_t{0} : nil;
  };
  std::vector<size_t> widths(merged.size());
  for (size_t column = 0; column < merged.size(); ++column) {
    widths[column] = std::max(width_in(*this, merged[column]), width_in(later, merged[column]));
  }
  auto offset = static_cast<uint32_t>(shapes_.size());
  for (uint32_t shape : later.row_shapes_) row_shapes_.push_back(shape == kNoShape ? kNoShape : shape + offset);
  for (Shape& shape : later.shapes_) shapes_.push_back(std::move(shape));
  headings_ = std::move(merged);
  widths_ = std::move(widths);
  breaks_ = breaks_ || later.breaks_;
  PlaceShapes();
}

void TableLayout::MeasureRow(Document::Ref object, CellFormatter* cells) {
  uint32_t shape = FindShape(object);
  if (shape == kNoShape) AddKeys(object);
  if (shape == kNoShape && shapes_.size() < kMaxShapes) {
    shapes_.push_back(Shape{{}, Place(object)});
    for (size_t i = 0, n = object.size(); i < n; ++i) shapes_.back().keys.push_back(object.member(i).key());
    shape = static_cast<uint32_t>(shapes_.size() - 1);
  }
  row_shapes_.push_back(shape);
  if (shape != kNoShape) last_shape_ = shape;
  if (cells == nullptr) return;
  // A nested value is encoded once: here, kept for the writing pass while
  // the budget lasts; past it, counted here and written there.
  ForEachCell(row_shapes_.size() - 1, object, [&](size_t column, Document::Ref v) {
    switch (v.kind()) {
      case json::Kind::kArray:
      case json::Kind::kObject: widths_[column] = std::max(widths_[column], cells->NestedWidth(v)); break;
      case json::Kind::kString: cells->NoteStringWidth(Widen(column, v.as_string())); break;
      default: Widen(column, cells->Text(v));
    }
  });
}

// The last row's shape is tried first: rows of one shape tend to follow
// each other.
uint32_t TableLayout::FindShape(Document::Ref object) {
  auto matches = [&](const Shape& shape) {
    if (shape.keys.size() != object.size()) return false;
    for (size_t i = 0, n = shape.keys.size(); i < n; ++i) {
      if (!SameKey(shape.keys[i], object.member(i).key())) return false;
    }
    return true;
  };
  if (last_shape_ != kNoShape && matches(shapes_[last_shape_])) return last_shape_;
  for (uint32_t s = 0; s < shapes_.size(); ++s) {
    if (s != last_shape_ && matches(shapes_[s])) return s;
  }
  return kNoShape;
}

// Adds the keys of object the headings lack, keeping the width of each
// known column, and places every shape again. The rows read so far lack the
// new columns: they print null there.
void TableLayout::AddKeys(Document::Ref object) {
  std::vector<std::string_view> merged = headings_;
  for (size_t i = 0, n = object.size(); i < n; ++i) merged.push_back(object.member(i).key());
  std::sort(merged.begin(), merged.end());
  merged.erase(std::unique(merged.begin(), merged.end()), merged.end());
  if (merged.size() == headings_.size()) return;
  std::vector<size_t> widths(merged.size());
  for (size_t old = 0, column = 0; column < merged.size(); ++column) {
    if (old < headings_.size() && headings_[old] == merged[column]) {
      widths[column] = widths_[old++];
      continue;
    }
    // The heading's own cell, and its underline as wide as its bytes.
    Measured heading = MeasureCell(merged[column]);
    breaks_ = breaks_ || heading.breaks;
    widths[column] = std::max(heading.width, merged[column].size());
    if (!row_shapes_.empty()) widths[column] = std::max(widths[column], MeasureCell(messages::kNil).width);
  }
  headings_ = std::move(merged);
  widths_ = std::move(widths);
  PlaceShapes();
}

void TableLayout::PlaceShapes() {
  for (Shape& shape : shapes_) {
    shape.columns.clear();
    size_t column = 0;
    for (std::string_view key : shape.keys) {
      while (!SameKey(headings_[column], key)) ++column;
      shape.columns.push_back(static_cast<uint32_t>(column));
    }
  }
}

// The column of each member of object, whose keys are all headings; both
// lists are in byte order.
std::vector<uint32_t> TableLayout::Place(Document::Ref object) const {
  std::vector<uint32_t> columns;
  columns.reserve(object.size());
  size_t column = 0;
  for (size_t i = 0, n = object.size(); i < n; ++i) {
    std::string_view key = object.member(i).key();
    while (!SameKey(headings_[column], key)) ++column;
    columns.push_back(static_cast<uint32_t>(column));
  }
  return columns;
}

size_t TableLayout::Widen(size_t column, std::string_view cell) {
  Measured m = MeasureCell(cell);
  breaks_ = breaks_ || m.breaks;
  widths_[column] = std::max(widths_[column], m.width);
  return m.width;
}

}  // namespace qelvo::printer
