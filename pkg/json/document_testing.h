// Checks shared by the document's tests.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "pkg/json/document.h"
#include "pkg/json/json.h"

namespace qelvo::json {

// The document must read every text as DecodeFirst does: the same error, or
// the same value (compared through both encoders, which also tells -0 from 0
// and shows the member order).
inline void ExpectSameAsDecodeFirst(const std::string& text) {
  auto want = json::DecodeFirst(text);
  auto doc = Document::DecodeFirst(text);
  ASSERT_EQ(doc.ok(), want.ok()) << text;
  if (!want.ok()) {
    EXPECT_EQ(doc.error().message(), want.error().message()) << text;
    return;
  }
  EXPECT_TRUE(doc->root().ToValue() == *want) << text;
  EncodeOptions indented;
  indented.indent = 2;
  for (const EncodeOptions& options : {EncodeOptions{}, indented}) {
    auto encoded = Encode(*want, options);
    if (!encoded.ok()) continue;
    EXPECT_EQ(Encode(doc->root(), options), *encoded) << text;
  }
}

}  // namespace qelvo::json
