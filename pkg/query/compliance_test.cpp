// Runs every case of the JMESPath compliance suite, found where the build's
// QELVO_JMESPATH_COMPLIANCE_DIR setting points. Each failing case is reported
// with its file, expression and what went wrong.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "pkg/json/json.h"
#include "pkg/query/errors.h"
#include "pkg/query/query.h"

namespace qelvo::query {
namespace {

namespace fs = std::filesystem;

fs::path SuiteDir() {
  const char* dir = std::getenv("QELVO_JMESPATH_COMPLIANCE_DIR");
  return dir != nullptr ? dir : "";
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

std::string Show(const json::Value& v) {
  json::EncodeOptions options;
  options.html_safe = false;
  auto text = json::Encode(v, options);
  return text.ok() ? *text : "<unencodable>";
}

// Checks one case; returns an empty text when it passes.
std::string RunCase(const json::Value& given, const json::Value& c) {
  const std::string& expression = c.find("expression")->as_string();
  auto compiled = Expression::Compile(expression);
  auto result = compiled.ok() ? compiled->Search(given) : Result<json::Value>(compiled.error());
  if (const json::Value* kind = c.find("error")) {
    if (result.ok()) return "want a " + kind->as_string() + " error, got " + Show(*result);
    const QueryError* detail = AsQueryError(result.error());
    std::string got = detail ? std::string(ErrorKindName(detail->kind)) : "untyped";
    if (got != kind->as_string()) return "want a " + kind->as_string() + " error, got: " + result.error().message();
    return "";
  }
  if (!result.ok()) return "unexpected error: " + result.error().message();
  if (const json::Value* want = c.find("result")) {
    if (!(*result == *want)) return "want " + Show(*want) + ", got " + Show(*result);
  }
  return "";
}

TEST(ComplianceTest, EveryCasePasses) {
  fs::path dir = SuiteDir();
  ASSERT_TRUE(fs::is_directory(dir)) << "compliance suite not found at " << dir;
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().extension() == ".json") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty());
  size_t cases = 0;
  for (const fs::path& file : files) {
    auto groups = json::Decode(ReadFile(file));
    ASSERT_TRUE(groups.ok()) << file << ": " << groups.error().message();
    for (const json::Value& group : groups->as_array()) {
      const json::Value& given = *group.find("given");
      for (const json::Value& c : group.find("cases")->as_array()) {
        ++cases;
        std::string failure = RunCase(given, c);
        EXPECT_EQ(failure, "") << file.filename().string() << ": " << c.find("expression")->as_string();
      }
    }
  }
  EXPECT_GT(cases, 0u);
}

}  // namespace
}  // namespace qelvo::query
