/*
 * Turns a CommandTable into one byte string and back, decoding each product's actions only when
 * asked. SerializeCommandTable writes a magic tag, the registry error, the warnings and the
 * unknown type, then each product's code, name and action-block size, and finally all action
 * blocks back to back. LoadCommandTable checks that layout and that product codes strictly ascend,
 * then hands each ProductSummary a view of its own block through SetPendingActions without
 * decoding it. ActionHeads, FindAction and ActionAt then read single records through the block's
 * offset table and cache what they decode in found_, until Actions() decodes the whole block once
 * and drops the pending view.
 */
#include "pkg/commands/command_table.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace qelvo::commands {
namespace {

constexpr std::string_view kMagic = "QCMDTAB5";

// Little-endian length-prefixed records; the reader hands out views into
// the bytes so loading allocates only the vectors.
class Writer {
 public:
  // A text is its byte count as a U32 followed by the raw bytes, so an empty text costs exactly
  // four zero bytes.
  void Text(std::string_view s) {
    U32(static_cast<uint32_t>(s.size()));
    out_.append(s);
  }
  void U32(uint32_t v) {
    // Lowest byte first: 0x01020304 is written as 04 03 02 01, matching how Reader::U32
    // reassembles it.
    for (int i = 0; i < 4; ++i) out_.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  }
  void Flag(bool b) { out_.push_back(b ? 1 : 0); }
  std::string& out() { return out_; }

 private:
  std::string out_;
};

class Reader {
 public:
  // Once any read runs short, ok_ stays false and every later read returns 0, an empty view or
  // false, so a caller can read a whole record and check ok() once at the end.
  explicit Reader(std::string_view in) : in_(in) {}
  bool ok() const { return ok_; }
  uint32_t U32() {
    if (!Need(4)) return 0;
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<unsigned char>(in_[pos_ + i])) << (8 * i);
    pos_ += 4;
    return v;
  }
  std::string_view Text() { return Bytes(U32()); }
  // The returned view points into the input, so it lives only as long as those bytes do.
  std::string_view Bytes(size_t n) {
    if (!Need(n)) return {};
    std::string_view s = in_.substr(pos_, n);
    pos_ += n;
    return s;
  }
  bool Flag() {
    if (!Need(1)) return false;
    return in_[pos_++] != 0;
  }
  bool AtEnd() const { return pos_ == in_.size(); }

 private:
  bool Need(size_t n) {
    // pos_ only advances after Need succeeds, so it never passes in_.size() and the subtraction
    // cannot wrap.
    if (!ok_ || in_.size() - pos_ < n) ok_ = false;
    return ok_;
  }
  std::string_view in_;
  size_t pos_ = 0;
  bool ok_ = true;
};

// A record starts with the action's head, so a listing reads only the
// first bytes of each record.
void WriteAction(Writer& w, const ActionSummary& a) {
  // ReadHead and ReadAction read these fields in exactly this order; adding, removing or moving
  // one here means doing the same there.
  w.Text(a.Name);
  w.Flag(a.DocParsed);
  w.Text(a.CName);
  w.Flag(a.HasComplexParams);
  w.Flag(a.HasResExample);
  w.Text(a.Method);
  w.Text(a.Path);
  w.Text(a.Endpoint);
  w.Text(a.IndexMethod);
  w.Text(a.DocError);
  w.Text(a.ComplexSection);
  w.Text(a.ExampleSection);
  w.U32(static_cast<uint32_t>(a.Params.size()));
  for (const auto& p : a.Params) {
    w.Text(p.Name);
    w.Flag(p.Required);
    w.Flag(p.Query);
    w.Text(p.Type);
    w.Text(p.Desc);
    w.Text(p.Example);
  }
}

ActionHead ReadHead(Reader& r) {
  ActionHead h;
  h.Name = r.Text();
  h.DocParsed = r.Flag();
  h.CName = r.Text();
  h.HasComplexParams = r.Flag();
  h.HasResExample = r.Flag();
  return h;
}

// On a short record the fields read so far are returned with the rest empty; the caller must check
// r.ok().
ActionSummary ReadAction(Reader& r) {
  ActionSummary a;
  ActionHead h = ReadHead(r);
  a.Name = h.Name;
  a.DocParsed = h.DocParsed;
  a.CName = h.CName;
  a.HasComplexParams = h.HasComplexParams;
  a.HasResExample = h.HasResExample;
  a.Method = r.Text();
  a.Path = r.Text();
  a.Endpoint = r.Text();
  a.IndexMethod = r.Text();
  a.DocError = r.Text();
  a.ComplexSection = r.Text();
  a.ExampleSection = r.Text();
  uint32_t n = r.U32();
  // Without this check a failed count of 0 would pass, and the loop below stops at the first
  // failed read.
  if (!r.ok()) return a;
  a.Params.reserve(n);
  for (uint32_t i = 0; i < n && r.ok(); ++i) {
    ParamSummary p;
    p.Name = r.Text();
    p.Required = r.Flag();
    p.Query = r.Flag();
    p.Type = r.Text();
    p.Desc = r.Text();
    p.Example = r.Text();
    a.Params.push_back(p);
  }
  return a;
}

// count | count offsets of the records from the start | records, sorted by
// name: the offsets let one action be found and read without the others.
std::string SerializeActions(const std::vector<ActionSummary>& actions) {
  Writer records;
  std::vector<uint32_t> offsets;
  // The offset table sits before the records, so the first record starts after it: with 3 actions,
  // head is 4 * (1 + 3) = 16 and the first offset is 16, the second 16 plus the first record's
  // length.
  const size_t head = 4 * (1 + actions.size());
  for (const auto& a : actions) {
    offsets.push_back(static_cast<uint32_t>(head + records.out().size()));
    // Records keep the order of actions as given; FindAction's binary search over them takes that
    // order to be sorted by name.
    WriteAction(records, a);
  }
  Writer w;
  w.U32(static_cast<uint32_t>(actions.size()));
  for (uint32_t offset : offsets) w.U32(offset);
  // Offsets count from the start of this block, so the block reads the same wherever it is
  // appended in the table.
  return std::move(w.out()) + records.out();
}

Result<std::vector<ActionSummary>> ReadActions(std::string_view bytes) {
  Reader r(bytes);
  std::vector<ActionSummary> actions;
  uint32_t n = r.U32();
  // The count is trusted for reserving only when it is no larger than the bytes, so a corrupt
  // count cannot request a huge allocation.
  if (r.ok() && n <= bytes.size()) actions.reserve(n);
  // Records are read one after another here, so the offset table is skipped rather than used.
  r.Bytes(4 * size_t{n});
  for (uint32_t k = 0; k < n && r.ok(); ++k) actions.push_back(ReadAction(r));
  // The block must be used up exactly; trailing bytes count as malformed as well.
  if (!r.ok() || !r.AtEnd()) return Error("command table: malformed actions");
  return actions;
}

// The record at the k-th offset of a serialised action list.
Reader ActionRecord(std::string_view bytes, uint32_t k) {
  // Callers keep k below the block's count, so the offset slot at 4 + 4k lies within the bytes.
  Reader offsets(bytes.substr(4 + 4 * size_t{k}));
  uint32_t offset = offsets.U32();
  // An offset past the end is clamped to an empty view, so the first read from it fails instead of
  // substr throwing.
  return Reader(bytes.substr(std::min<size_t>(offset, bytes.size())));
}

}  // namespace

ActionHead HeadOf(const ActionSummary& action) {
  return {action.Name, action.DocParsed, action.CName, action.HasComplexParams, action.HasResExample};
}

const ActionSummary* ProductSummary::FindAction(std::string_view name) const {
  // A built table, or a loaded one after Actions() has run, searches actions_ directly.
  if (!pending_) {
    auto it = std::lower_bound(actions_.begin(), actions_.end(), name,
                               [](const ActionSummary& a, std::string_view n) { return a.Name < n; });
    return it != actions_.end() && it->Name == name ? &*it : nullptr;
  }
  // A listed action is looked up again by each of its hooks.
  for (const auto& found : found_) {
    if (found.Name == name) return &found;
  }
  std::string_view bytes = *pending_;
  uint32_t lo = 0, hi = Reader(bytes).U32();
  // Only the name at the start of each probed record is read. Finding "Delete" among Create,
  // Delete, Describe: mid 1 is not below it, so hi = 1; mid 0 "Create" is, so lo = 1; record 1
  // matches and ActionAt(1) decodes it.
  while (lo < hi) {
    uint32_t mid = lo + (hi - lo) / 2;
    if (ActionRecord(bytes, mid).Text() < name) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  // lo equal to the count means the name sorts after every action.
  if (lo == Reader(bytes).U32() || ActionRecord(bytes, lo).Text() != name) return nullptr;
  return ActionAt(lo);
}

const ActionSummary* ProductSummary::ActionAt(size_t k) const {
  if (!pending_) return k < actions_.size() ? &actions_[k] : nullptr;
  std::string_view bytes = *pending_;
  if (k >= Reader(bytes).U32()) return nullptr;
  std::string_view name = ActionRecord(bytes, static_cast<uint32_t>(k)).Text();
  // Checking found_ first means each action is decoded at most once, and repeated lookups return
  // the same pointer.
  for (const auto& found : found_) {
    if (found.Name == name) return &found;
  }
  Reader record = ActionRecord(bytes, static_cast<uint32_t>(k));
  ActionSummary action = ReadAction(record);
  // Written by this build: a bad record is a broken build, not bad input.
  if (!record.ok()) std::abort();
  // forward_list elements never move when more are added at the front, so pointers handed out
  // earlier stay valid.
  return &found_.emplace_front(std::move(action));
}

std::vector<ActionHead> ProductSummary::ActionHeads() const {
  std::vector<ActionHead> heads;
  if (!pending_) {
    heads.reserve(actions_.size());
    for (const auto& action : actions_) heads.push_back(HeadOf(action));
    return heads;
  }
  uint32_t n = Reader(*pending_).U32();
  heads.reserve(n);
  // Each head is read from the start of its record only; the parameters and help sections behind
  // it are never touched.
  for (uint32_t k = 0; k < n; ++k) {
    Reader record = ActionRecord(*pending_, k);
    heads.push_back(ReadHead(record));
    // Written by this build: a bad record is a broken build, not bad input.
    if (!record.ok()) std::abort();
  }
  return heads;
}

const std::vector<ActionSummary>& ProductSummary::Actions() const {
  if (pending_) {
    auto actions = ReadActions(*pending_);
    // Clearing pending_ sends later FindAction, ActionAt and ActionHeads calls to actions_ instead
    // of the bytes.
    pending_.reset();
    // The bytes were written by this build and checked when loaded; a
    // failure here is a broken build, not bad input.
    if (!actions.ok()) std::abort();
    actions_ = std::move(*actions);
  }
  return actions_;
}

const ProductSummary* FindProduct(const CommandTable& table, std::string_view code) {
  auto it = std::lower_bound(table.Products.begin(), table.Products.end(), code,
                             [](const ProductSummary& p, std::string_view c) { return p.Code < c; });
  return it != table.Products.end() && it->Code == code ? &*it : nullptr;
}

std::string SerializeCommandTable(const CommandTable& table) {
  Writer w;
  w.out().append(kMagic);
  w.Flag(table.RegistryError.has_value());
  // The text is written even when there is no error, as empty, so the reader always finds the same
  // fields in the same places.
  w.Text(table.RegistryError.value_or(""));
  w.U32(static_cast<uint32_t>(table.Warnings.size()));
  for (const auto& warning : table.Warnings) {
    w.Text(warning.Product);
    w.Text(warning.Action);
    w.Text(warning.Error);
  }
  w.Flag(table.Unknown.has_value());
  w.Text(table.Unknown ? table.Unknown->Type : "");
  w.Text(table.Unknown ? table.Unknown->Name : "");
  // The product list comes first and apart from the actions, so a start
  // reads a few contiguous pages however large the catalogue grows.
  std::string actions;
  w.U32(static_cast<uint32_t>(table.Products.size()));
  for (const auto& p : table.Products) {
    // On a loaded table Actions() decodes the product's whole block before it is written again.
    std::string own = SerializeActions(p.Actions());
    w.Text(p.Code);
    w.Text(p.Name);
    // Blocks are appended in product order, so the loader slices them apart with these sizes
    // alone.
    w.U32(static_cast<uint32_t>(own.size()));
    actions += own;
  }
  w.out() += actions;
  return std::move(w.out());
}

Result<CommandTable> LoadCommandTable(std::string_view bytes) {
  // substr clips to the input, so a shorter input simply fails the comparison.
  if (bytes.substr(0, kMagic.size()) != kMagic) return Error("command table: bad header");
  Reader r(bytes.substr(kMagic.size()));
  CommandTable table;
  bool failed = r.Flag();
  // Read whether or not the flag is set, matching the always-written text.
  std::string_view registry_error = r.Text();
  if (failed) table.RegistryError = std::string(registry_error);
  uint32_t warnings = r.U32();
  for (uint32_t i = 0; i < warnings && r.ok(); ++i) {
    DocWarning w;
    w.Product = r.Text();
    w.Action = r.Text();
    w.Error = r.Text();
    table.Warnings.push_back(w);
  }
  bool unknown = r.Flag();
  // Braced initialisers run left to right, so Type is read before Name, as they were written.
  UnknownParamType type{r.Text(), r.Text()};
  if (unknown) table.Unknown = type;
  uint32_t products = r.U32();
  std::vector<uint32_t> sizes;
  // As in ReadActions, the count sizes the reserves only when it cannot exceed the input.
  if (r.ok() && products <= bytes.size()) {
    table.Products.reserve(products);
    sizes.reserve(products);
  }
  for (uint32_t i = 0; i < products && r.ok(); ++i) {
    ProductSummary p;
    p.Code = r.Text();
    p.Name = r.Text();
    sizes.push_back(r.U32());
    // FindProduct's binary search needs the codes in order.
    if (!table.Products.empty() && !(table.Products.back().Code < p.Code)) break;
    table.Products.push_back(std::move(p));
  }
  // A short read or an out-of-order code both leave fewer products than announced, and either
  // rejects the whole table.
  if (!r.ok() || table.Products.size() != products) return Error("command table: truncated or malformed");
  for (uint32_t i = 0; i < products && r.ok(); ++i) {
    std::string_view actions = r.Bytes(sizes[i]);
    if (actions.size() < 4) break;
    // Each product keeps a view into bytes; nothing from its block is decoded until asked for.
    table.Products[i].SetPendingActions(actions);
  }
  // The action blocks must end exactly at the end of the input.
  if (!r.ok() || !r.AtEnd()) return Error("command table: truncated or malformed");
  return table;
}

}  // namespace qelvo::commands
