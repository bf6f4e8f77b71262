#include "sandbox/gateway/answer_file.h"

#include <gtest/gtest.h>

#include "pkg/testkit/temp_dir.h"
#include "sandbox/common/files.h"
#include "sandbox/gateway/gateway.h"
#include "sandbox/options.h"
#include "sandbox/testing/test_catalogue.h"
#include "sandbox/testing/test_signer.h"

namespace qelvo::sandbox {
namespace {

Router TinyRouter() { return *Router::Build(testing::TinyCatalogue(), [](const std::string&) {}); }

TEST(ParseAnswerFile, SplitsProductActionAndPath) {
  auto file = ParseAnswerFile("demo/ListItems=/tmp/a=b/list.json");
  ASSERT_TRUE(file.ok()) << file.error().message();
  EXPECT_EQ(file->product, "demo");
  EXPECT_EQ(file->action, "ListItems");
  EXPECT_EQ(file->path, "/tmp/a=b/list.json");

  auto options = ParseOptions({"--state-dir", "d", "--answer-file", "demo/ListItems=a.json",
                               "--answer-file=other/Ping=b.json"});
  ASSERT_TRUE(options.ok()) << options.error().message();
  ASSERT_EQ(options->answer_files.size(), 2u);
  EXPECT_EQ(options->answer_files[1].action, "Ping");
  EXPECT_EQ(options->answer_files[1].path, "b.json");
}

TEST(ParseAnswerFile, RefusesMalformedValues) {
  for (const char* text : {"demo", "demo/ListItems", "/ListItems=f", "demo/=f", "demo/ListItems=",
                           "demo=f/x"}) {
    auto file = ParseAnswerFile(text);
    ASSERT_FALSE(file.ok()) << text;
    EXPECT_EQ(file.error().message(),
              "malformed answer file \"" + std::string(text) + "\": want PRODUCT/ACTION=FILE");
  }
}

TEST(LoadAnswerFiles, MakesTheFileTheActionsAnswerByteForByte) {
  testkit::TempDir dir;
  // Not JSON, no final line break: served as it is all the same.
  const std::string bytes = "{\"returnObj\":{\"items\":[1,2,3]}} trailing\x01";
  ASSERT_TRUE(WriteFileWithMode(dir.path() / "list.json", bytes, kPublicMode).ok());
  Router router = TinyRouter();
  Status loaded = LoadAnswerFiles({{"demo", "ListItems", (dir.path() / "list.json").string()}}, router);
  ASSERT_TRUE(loaded.ok()) << loaded.error().message();

  Gateway gateway(std::move(router), {{"AKTEST0001", "sk-test-secret"}}, {},
                  [] { return *ParseGwxDate("20240102T030405Z"); });
  Reply reply = gateway.Handle(testing::SignedRequest(testing::Signed{}, "demo-global.localhost", "GET",
                                                      "/v4/demo/items", {{"regionID", "r1"}}, ""));
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body, bytes);
}

TEST(LoadAnswerFiles, RefusesUnknownActionsAndMissingFiles) {
  testkit::TempDir dir;
  ASSERT_TRUE(WriteFileWithMode(dir.path() / "a.json", "{}", kPublicMode).ok());
  Router router = TinyRouter();
  Status unknown = LoadAnswerFiles({{"demo", "Ping", (dir.path() / "a.json").string()}}, router);
  ASSERT_FALSE(unknown.ok());
  EXPECT_EQ(unknown.error().message(), "--answer-file names demo/Ping, which the catalogue does not have");

  Status missing = LoadAnswerFiles({{"demo", "ListItems", (dir.path() / "none.json").string()}}, router);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().message().rfind("cannot read ", 0), 0u) << missing.error().message();
}

}  // namespace
}  // namespace qelvo::sandbox
