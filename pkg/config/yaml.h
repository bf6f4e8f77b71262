// YAML writing of the settings, and the scalar rules the reader and the
// writer share, so that what is written plain reads back as the same text.
#pragma once

#include <string>
#include <string_view>

#include "pkg/json/value.h"

namespace qelvo::config {

// The value a plain (unquoted, untagged) scalar stands for: null, a boolean,
// an integer, a float, or else the text itself. Core-schema forms only
// ("yes" and "on" stay texts); timestamps stay texts.
json::Value ResolvePlainScalar(std::string_view text);

// True when text may be written as a plain scalar: it reads back as the same
// text here and in YAML 1.1 readers alike (so "yes", "on", numbers-like and
// date-like texts are quoted too).
bool IsPlainYAML(std::string_view text);

// A scalar as EncodeYAML writes it after "key: ".
std::string YAMLScalar(const json::Value& value);

// One block mapping, keys in ascending byte order; texts plain where
// IsPlainYAML allows, double-quoted otherwise.
std::string EncodeYAML(const json::Object& settings);

}  // namespace qelvo::config
