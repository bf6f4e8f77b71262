#include "sandbox/gateway/query.h"

#include <gtest/gtest.h>

#include "sandbox/gateway/reply.h"

namespace qelvo::sandbox {
namespace {

TEST(CanonicalQuery, SortsKeysKeepsValueOrderAndEscapes) {
  struct Case {
    const char* raw;
    const char* canonical;
  } cases[] = {
      {"", ""},
      {"a=1&b=x+y&b=z%2Fw", "a=1&b=x+y&b=z%2Fw"},
      {"b=x+y&a=1&b=z%2Fw", "a=1&b=x+y&b=z%2Fw"},
      {"b=2&a=1&b=1", "a=1&b=2&b=1"},
      {"k=%7e%2a", "k=~%2A"},            // lower-case escapes, and "~" needs none
      {"k=a%20b", "k=a+b"},              // a space travels as "+"
      {"k=%E4%B8%AD", "k=%E4%B8%AD"},    // UTF-8 bytes stay escaped
      {"flag&x=", "flag=&x="},           // no "=" is an empty value
      {"&&a=1&", "a=1"},                 // empty pieces are ignored
      {"a=1=2", "a=1%3D2"},              // only the first "=" splits
      {"B=1&a=2&_=3", "B=1&_=3&a=2"},    // byte order: upper case, "_", lower case
  };
  for (const auto& c : cases) {
    auto pairs = ParseQuery(c.raw);
    ASSERT_TRUE(pairs.ok()) << c.raw;
    EXPECT_EQ(CanonicalQuery(*pairs), c.canonical) << c.raw;
  }
}

TEST(ParseQuery, DecodesPairsInOrder) {
  auto pairs = ParseQuery("name=a+b%21&id=7");
  ASSERT_TRUE(pairs.ok());
  ASSERT_EQ(pairs->size(), 2u);
  EXPECT_EQ((*pairs)[0], std::make_pair(std::string("name"), std::string("a b!")));
  EXPECT_EQ((*pairs)[1], std::make_pair(std::string("id"), std::string("7")));
}

TEST(ParseQuery, RefusesBrokenEscapes) {
  for (const char* raw : {"a=%", "a=%2", "a=%zz", "%g1=1", "a=1&b=%2"}) {
    auto pairs = ParseQuery(raw);
    ASSERT_FALSE(pairs.ok()) << raw;
    const Rejection* r = pairs.error().As<Rejection>();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->status, 400);
  }
  EXPECT_EQ(ParseQuery("a=1&b=%2").error().message(), "malformed query text: bad percent escape at byte 6");
}

}  // namespace
}  // namespace qelvo::sandbox
