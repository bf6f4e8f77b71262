// Decoding (through nlohmann-json) and the program's encoders. Encoders are our
// own because the output rules are specific: HTML-safe escaping, sorted keys,
// and several number notations.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include <functional>

#include "pkg/base/error.h"
#include "pkg/json/document.h"
#include "pkg/json/value.h"

namespace qelvo::json {

// Decodes exactly one JSON value (surrounding white space allowed); anything
// after it is an error. Every number becomes a double (integers beyond 2^53
// the nearest one), the last of duplicate keys wins, and bytes that are not
// UTF-8 become U+FFFD.
Result<Value> Decode(std::string_view text);

// Decodes the first JSON value of text and ignores what follows it, as a
// streaming decoder that reads one value does.
Result<Value> DecodeFirst(std::string_view text);

struct EncodeOptions {
  // 0: compact. N > 0: N blanks per level, members on their own lines.
  int indent = 0;
  // <, >, & as \u003c \u003e \u0026. U+2028 and U+2029 are written as
  // \u2028 \u2029 and invalid UTF-8 bytes as \ufffd either way.
  bool html_safe = true;
};

// JSON text of v, without a trailing line break. Doubles use the fewest
// digits that read back, plain between 1e-6 and 1e21, exponent otherwise
// (1e+21, 1e-7). Fails with
// "unsupported value: %f" (NaN, +Inf, -Inf) for a non-finite double.
Result<std::string> Encode(const Value& v, const EncodeOptions& options = {});
// The same for a document's value, which cannot fail: its numbers are finite.
std::string Encode(Document::Ref v, const EncodeOptions& options = {});

// Encode's text of one value after another, written into one buffer that
// it keeps: the cells of a large table cost no allocation each once the
// buffer has grown to the largest of them.
class ValueEncoder {
 public:
  explicit ValueEncoder(const EncodeOptions& options = {});
  ~ValueEncoder();
  ValueEncoder(const ValueEncoder&) = delete;
  ValueEncoder& operator=(const ValueEncoder&) = delete;
  // Valid until the next call.
  std::string_view Encode(Document::Ref v);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The code points of Encode(v, options) when compact (indent 0), counted
// without writing the text: what a table needs to size a column.
size_t EncodedWidth(Document::Ref v, const EncodeOptions& options = {});

// Receives encoded text piece by piece; a failure stops the encoding.
using TextSink = std::function<Status(std::string_view)>;
// Encode's text of v handed to sink in chunks of about a megabyte, so a
// large answer is never held as one text.
Status EncodeTo(Document::Ref v, const EncodeOptions& options, const TextSink& sink);

// Members whose key picks accepts, written as the string text whatever
// their value: secrets kept out of a log.
struct MemberMask {
  std::function<bool(std::string_view)> picks;
  std::string_view text;
};
// EncodeTo, with the members that mask picks masked.
Status EncodeTo(Document::Ref v, const EncodeOptions& options, const MemberMask& mask, const TextSink& sink);

// Number forms, exposed for callers that print a number outside JSON.
// Shortest round-trip digits, exponent when the decimal exponent is < -4 or
// >= 6, at least two exponent digits: 1e+06, 1e-05, 123456, 2.5 (a %v form).
std::string FormatDoubleDefault(double d);
// Shortest round-trip digits, never an exponent: 1000000, 0.00001.
std::string FormatDoublePlain(double d);
// The JSON form described at Encode; NaN, +Inf, -Inf for non-finite values
// (which Encode refuses).
std::string FormatDoubleJSON(double d);
// FormatDoubleJSON(d) appended to out, for finite d.
void AppendDoubleJSON(double d, std::string* out);
// What AppendDoubleJSON appends, written at to, when d is a whole number
// it writes as plain digits (most numbers of an answer): the end of what
// was written, else nullptr and nothing written. to has kWholeJSONRoom bytes.
inline constexpr size_t kWholeJSONRoom = 24;
char* PutWholeJSON(double d, char* to);
// FormatDoubleDefault(d) appended to out.
void AppendDoubleDefault(double d, std::string* out);

// Default text form of a value (the %v form): texts unchanged, integers in
// decimal, doubles as FormatDoubleDefault, booleans "true"/"false", a list as
// "[a b c]", an object as "map[k:v k2:v2]" with sorted keys, null as "<nil>".
std::string DefaultText(const Value& v);

}  // namespace qelvo::json
