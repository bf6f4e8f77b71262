// A value of an answer reduced to a SHA-256 digest of a form that tells
// every two different values apart (kinds, lengths and contents; members in
// key order), so that each page of a run can be compared with every earlier
// one without keeping any of them.
#pragma once

#include <array>

#include "pkg/base/error.h"
#include "pkg/json/document.h"

namespace qelvo::action {

using Fingerprint = std::array<unsigned char, 32>;

// Errors: libcrypto's, when it cannot be loaded.
Result<Fingerprint> FingerprintOf(json::Document::Ref value);

}  // namespace qelvo::action
