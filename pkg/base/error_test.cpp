#include "pkg/base/error.h"

#include <gtest/gtest.h>

namespace qelvo {
namespace {

TEST(ErrorCodeTest, PlainErrorsHaveNoneAndWrappingKeepsTheCause) {
  EXPECT_EQ(Error("plain").code(), ErrorCode::kNone);
  Error cause("unknown flag: --nope", ErrorCode::kUnknownFlag);
  Error wrapped = Error::Wrap("context: " + cause.message(), cause);
  EXPECT_EQ(wrapped.code(), ErrorCode::kUnknownFlag);
  EXPECT_EQ(wrapped.message(), "context: unknown flag: --nope");
  Error twice = Error::Wrap("outer: " + wrapped.message(), wrapped);
  EXPECT_EQ(twice.code(), ErrorCode::kUnknownFlag);
}

}  // namespace
}  // namespace qelvo
