#include "pkg/core/telemetry.h"

#include <gtest/gtest.h>

#include "pkg/json/json.h"
#include "pkg/testkit/process.h"
#include "pkg/testkit/temp_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

namespace qelvo::core {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;

// A scratch directory, and the paths of files in it.
class TempDir {
 public:
  std::string Path(const std::string& name) const { return (dir_.path() / name).string(); }

 private:
  testkit::TempDir dir_;
};

std::vector<std::string> ReadLines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

mode_t Mode(const std::string& path) {
  struct stat st;
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 0777;
}

std::shared_ptr<Recorder> MustLogNew(const std::string& file, const std::string& format,
                                     bool telemetry = true, const std::string& level = "info") {
  auto r = LogNew(telemetry, level, file, format, true, true);
  EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().message());
  return r.ok() ? *r : nullptr;
}

// Replaces the time stamp, which the tests check separately.
std::string WithoutTextTime(const std::string& line) {
  static const std::regex kTime(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d{4} )");
  EXPECT_TRUE(std::regex_search(line, kTime)) << line;
  return std::regex_replace(line, kTime, "T ");
}

std::string WithoutJSONTime(const std::string& line) {
  static const std::regex kTime(
      R"re("time":"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{1,9})?(Z|[+-]\d\d:\d\d)")re");
  EXPECT_TRUE(std::regex_search(line, kTime)) << line;
  return std::regex_replace(line, kTime, R"("time":"T")");
}

class RecorderTest : public ::testing::Test {
 protected:
  TempDir dir_;
  std::string log_ = dir_.Path("cli.log");
};

TEST_F(RecorderTest, CommandEventTextLines) {
  auto r = MustLogNew(log_, "");
  r->RecordCommand("P", "A", "/p", "GET", "json", microseconds(12900), std::nullopt);
  r->RecordCommand("P", "A", "/p", "POST", "table", nanoseconds(1900000),
                   Error("API 请求失败: Post \"https://svc-global.x.example/p?Sig=abc#f\": refused"));
  auto lines = ReadLines(log_);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(WithoutTextTime(lines[0]),
            "T [INFO]  qelvo-cli: cli command completed: action=A api_path=/p duration_ms=12 "
            "event=cli_command method=GET output=json product=P status=success");
  EXPECT_EQ(WithoutTextTime(lines[1]),
            "T [ERROR]  qelvo-cli: cli command failed: action=A api_path=/p duration_ms=1 "
            "error=\"API 请求失败: Post \\\"https://svc-global.x.example/p\\\": refused\" "
            "event=cli_command method=POST output=table product=P status=error");
}

TEST_F(RecorderTest, CommandEventJSONLines) {
  auto r = MustLogNew(log_, " JSON ");
  r->RecordCommand("P", "A", "/p?<&>", "GET", "json", milliseconds(3), std::nullopt);
  r->RecordCommand("P", "A", "/p", "GET", "json", nanoseconds(999999), Error("boom"));
  auto lines = ReadLines(log_);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(WithoutJSONTime(lines[0]),
            R"({"action":"A","api_path":"/p?\u003c\u0026\u003e","duration_ms":3,)"
            R"("event":"cli_command","level":"INFO","method":"GET","msg":"cli command completed",)"
            R"("output":"json","product":"P","status":"success","time":"T"})");
  EXPECT_EQ(WithoutJSONTime(lines[1]),
            R"({"action":"A","api_path":"/p","duration_ms":0,"error":"boom","event":"cli_command",)"
            R"("level":"ERROR","method":"GET","msg":"cli command failed","output":"json",)"
            R"("product":"P","status":"error","time":"T"})");
}

TEST_F(RecorderTest, HTTPEventLines) {
  json::Value request(json::Object{{"Name", json::Value("n 1")},
                                   {"Password", json::Value("hunter2")}});
  json::Document response = json::Document::FromValue(json::Object{{"Id", json::Value(int64_t{7})}});
  auto text = MustLogNew(log_, "text");
  text->RecordHTTPRequest("P", "A", "POST", "https://e.example", "/p", 200, "rid",
                          microseconds(2500), request, &response, std::nullopt);
  text->RecordHTTPRequest("P", "A", "GET", "https://e.example", "/p", 0, "rid", milliseconds(1),
                          std::nullopt, nullptr, Error("dial https://e.example/p?k=v: refused"));
  ASSERT_TRUE(text->Close().ok());
  std::string json_log = dir_.Path("json.log");
  auto js = MustLogNew(json_log, "json");
  js->RecordHTTPRequest("P", "A", "POST", "https://e.example", "/p", 200, "rid",
                        microseconds(2500), request, &response, std::nullopt);
  js->RecordHTTPRequest("P", "A", "GET", "https://e.example", "/p", -1, "rid", milliseconds(1),
                        std::nullopt, nullptr, Error("x"));

  auto lines = ReadLines(log_);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(WithoutTextTime(lines[0]),
            "T [INFO]  qelvo-cli: http request completed: action=A duration_ms=2 "
            "endpoint=https://e.example event=http_request method=POST path=/p product=P "
            "request=\"{\\\"Name\\\":\\\"n 1\\\",\\\"Password\\\":\\\"******\\\"}\" "
            "request_id=rid response=\"{\\\"Id\\\":7}\" status_code=200");
  EXPECT_EQ(WithoutTextTime(lines[1]),
            "T [ERROR]  qelvo-cli: http request failed: action=A duration_ms=1 "
            "endpoint=https://e.example error=\"dial https://e.example/p refused\" "
            "event=http_request method=GET path=/p product=P request_id=rid "
            "status_code=unknown");
  auto json_lines = ReadLines(json_log);
  ASSERT_EQ(json_lines.size(), 2u);
  EXPECT_EQ(WithoutJSONTime(json_lines[0]),
            R"({"action":"A","duration_ms":2,"endpoint":"https://e.example",)"
            R"("event":"http_request","level":"INFO","method":"POST","msg":"http request completed",)"
            R"("path":"/p","product":"P","request":{"Name":"n 1","Password":"******"},)"
            R"("request_id":"rid","response":{"Id":7},"status_code":"200","time":"T"})");
  EXPECT_EQ(WithoutJSONTime(json_lines[1]),
            R"({"action":"A","duration_ms":1,"endpoint":"https://e.example","error":"x",)"
            R"("event":"http_request","level":"ERROR","method":"GET","msg":"http request failed",)"
            R"("path":"/p","product":"P","request_id":"rid","status_code":"unknown","time":"T"})");
}

// The response is written into the line from its document, masked as it
// is encoded; the line reads as it did when the payload was a masked
// Value: `response=<formatTextValue(maskSecrets(v))>` in text,
// `"response":<Encode(maskSecrets(v))>` in JSON.
TEST_F(RecorderTest, ResponseWrittenFromTheDocumentAsFromAValue) {
  std::string chunked = "[";
  for (int i = 0; i < 40000; ++i) {
    if (i > 0) chunked += ',';
    chunked += R"({"id":"vpc-)";
    chunked += std::to_string(i);
    chunked += R"(","note":"say \"hi\" 中文 <b>&","adminPass":"p)";
    chunked += std::to_string(i);
    chunked += R"("})";
  }
  chunked += "]";
  const std::vector<std::string> bodies = {
      R"({"returnObj":{"results":[{"adminPass":"x","name":"中文\u2028\t\"q\"\\","token":{"a":1}}],"n":1e300}})",
      R"({"a":[[{"password":"p"}],{"secretKey":[1,2]}],"passengerCount":3,"skuID":"s"})",
      R"({"lone":"\ud800","ctl":"\u0001\u007f","html":"<>&","num":123456789012345678901234567890})",
      R"([1,"two",null,true])",
      R"({})",
      R"("a text with blanks")",
      R"("text")",
      R"(12.5)",
      "not json at all",
      "{\"a\":1} trailing",
      chunked,
  };
  for (const std::string& body : bodies) {
    SCOPED_TRACE(body.substr(0, 80));
    json::Value value = json::Decode(body).ok() ? *json::Decode(body) : json::Value(body);
    json::Value masked = maskSecrets(value);
    // As the HTTP hook reads a body: in place, or a text that is not JSON.
    auto decoded = json::Document::DecodeInPlace(body);
    std::optional<json::Document> payload;
    payload.emplace(decoded.ok() ? std::move(*decoded) : json::Document::FromValue(json::Value(body)));
    std::string textLog = dir_.Path("text-" + std::to_string(&body - bodies.data()) + ".log");
    std::string jsonLog = dir_.Path("json-" + std::to_string(&body - bodies.data()) + ".log");
    MustLogNew(textLog, "text")->RecordHTTPRequest("P", "A", "GET", "e", "/p", 200, "id", nanoseconds(0),
                                                   std::nullopt, &*payload, std::nullopt);
    MustLogNew(jsonLog, "json")->RecordHTTPRequest("P", "A", "GET", "e", "/p", 200, "id", nanoseconds(0),
                                                   std::nullopt, &*payload, std::nullopt);
    auto text = ReadLines(textLog);
    ASSERT_EQ(text.size(), 1u);
    EXPECT_NE(text[0].find(" response=" + formatTextValue(masked) + " status_code=200"), std::string::npos);
    auto js = ReadLines(jsonLog);
    ASSERT_EQ(js.size(), 1u);
    EXPECT_NE(js[0].find(",\"response\":" + *json::Encode(masked) + ",\"status_code\":\"200\","), std::string::npos);
  }
}

TEST_F(RecorderTest, PayloadsOnlyWhenAsked) {
  auto r = LogNew(true, "info", log_, "json", false, true);
  ASSERT_TRUE(r.ok());
  json::Document resp = json::Document::FromValue(json::Value("resp"));
  (*r)->RecordHTTPRequest("P", "A", "GET", "e", "/p", 200, "id", nanoseconds(0),
                          json::Value("req"), &resp, std::nullopt);
  auto lines = ReadLines(log_);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].find("\"request\""), std::string::npos);
  EXPECT_NE(lines[0].find(R"("response":"resp")"), std::string::npos);
}

TEST_F(RecorderTest, TelemetryOffKeepsHTTPEventsOnly) {
  auto r = MustLogNew(log_, "text", /*telemetry=*/false);
  r->RecordCommand("P", "A", "/p", "GET", "json", nanoseconds(0), std::nullopt);
  r->RecordHTTPRequest("P", "A", "GET", "e", "/p", 200, "id", nanoseconds(0), std::nullopt,
                       nullptr, std::nullopt);
  auto lines = ReadLines(log_);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("event=http_request"), std::string::npos);
}

TEST_F(RecorderTest, LevelFiltersSuccesses) {
  auto r = MustLogNew(log_, "text", true, " ERROR ");
  r->RecordCommand("P", "A", "/p", "GET", "json", nanoseconds(0), std::nullopt);
  r->RecordCommand("P", "A", "/p", "GET", "json", nanoseconds(0), Error("e"));
  auto lines = ReadLines(log_);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("[ERROR]"), std::string::npos);
}

TEST_F(RecorderTest, DurationsAreCutTowardZero) {
  auto r = MustLogNew(log_, "text");
  for (nanoseconds d : {nanoseconds(1900000), nanoseconds(999999), nanoseconds(-1900000),
                        nanoseconds(std::chrono::seconds(90))}) {
    r->RecordCommand("P", "A", "/p", "GET", "json", d, std::nullopt);
  }
  auto lines = ReadLines(log_);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_NE(lines[0].find(" duration_ms=1 "), std::string::npos);
  EXPECT_NE(lines[1].find(" duration_ms=0 "), std::string::npos);
  EXPECT_NE(lines[2].find(" duration_ms=-1 "), std::string::npos);
  EXPECT_NE(lines[3].find(" duration_ms=90000 "), std::string::npos);
}

TEST_F(RecorderTest, SilentRecorders) {
  std::string file = dir_.Path("sub/never.log");
  for (const char* level : {"off", "", "  OFF "}) {
    auto r = LogNew(true, level, file, "XML", true, true);
    ASSERT_TRUE(r.ok()) << level;
    EXPECT_FALSE((*r)->Enabled());
    (*r)->RecordCommand("P", "A", "/p", "GET", "json", nanoseconds(0), std::nullopt);
    EXPECT_TRUE((*r)->Close().ok());
  }
  EXPECT_FALSE(std::filesystem::exists(dir_.Path("sub")));
  Recorder silent;
  EXPECT_FALSE(silent.Enabled());
}

TEST_F(RecorderTest, StartUpErrors) {
  auto level = LogNew(true, " Verbose ", "", "text", true, true);
  ASSERT_FALSE(level.ok());
  EXPECT_EQ(level.error().message(), "不支持的日志级别 \"verbose\"，可选: off|debug|info|warn|error");
  auto format = LogNew(true, "info", log_, " XML", true, true);
  ASSERT_FALSE(format.ok());
  EXPECT_EQ(format.error().message(), "不支持的日志格式 \" XML\"，可选: json|text");
  EXPECT_FALSE(std::filesystem::exists(log_));

  std::string file_as_dir = dir_.Path("plain");
  std::ofstream(file_as_dir) << "x";
  auto mkdir_error = LogNew(true, "info", file_as_dir + "/x/cli.log", "text", true, true);
  ASSERT_FALSE(mkdir_error.ok());
  EXPECT_EQ(mkdir_error.error().message(),
            "创建日志目录失败: mkdir " + file_as_dir + ": not a directory");

  std::filesystem::create_directory(dir_.Path("adir"));
  auto open_error = LogNew(true, "info", dir_.Path("adir"), "text", true, true);
  ASSERT_FALSE(open_error.ok());
  EXPECT_EQ(open_error.error().message(),
            "打开日志文件失败: open " + dir_.Path("adir") + ": is a directory");
}

TEST(ParseLevelTest, Names) {
  EXPECT_EQ(*parseLevel("debug"), -4);
  EXPECT_EQ(*parseLevel("info"), 0);
  EXPECT_EQ(*parseLevel("warn"), 4);
  EXPECT_EQ(*parseLevel("warning"), 4);
  EXPECT_EQ(*parseLevel("error"), 8);
  EXPECT_FALSE(parseLevel("INFO").ok());
  EXPECT_EQ(levelName(9), "ERROR");
  EXPECT_EQ(levelName(5), "WARN");
  EXPECT_EQ(levelName(-5), "DEBUG");
  EXPECT_EQ(levelName(1), "INFO");
}

TEST_F(RecorderTest, CreatesDirectoryAndFileWithOwnerBitsAndAppends) {
  mode_t old = umask(022);
  std::string file = dir_.Path("a/b/../b/./c//cli.log");
  for (int run = 0; run < 2; ++run) {
    auto r = MustLogNew(file, "text");
    r->RecordCommand("P", "A", "/p", "GET", "json", nanoseconds(0), std::nullopt);
    ASSERT_TRUE(r->Close().ok());
    EXPECT_FALSE(r->Enabled());
    r->RecordCommand("P", "A", "/p", "GET", "json", nanoseconds(0), std::nullopt);  // no effect
    EXPECT_TRUE(r->Close().ok());
  }
  umask(old);
  EXPECT_EQ(Mode(dir_.Path("a")), 0755u);
  EXPECT_EQ(Mode(dir_.Path("a/b/c")), 0755u);
  EXPECT_EQ(Mode(dir_.Path("a/b/c/cli.log")), 0600u);
  EXPECT_EQ(ReadLines(dir_.Path("a/b/c/cli.log")).size(), 2u);
}

TEST(RecorderStderrTest, WritesToTheErrorStream) {
  auto r = LogNew(true, "info", "", "json", true, true);
  ASSERT_TRUE(r.ok());
  ::testing::internal::CaptureStderr();
  (*r)->RecordCommand("P", "A", "/p", "GET", "json", nanoseconds(0), std::nullopt);
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.rfind("{\"action\":\"A\"", 0), 0u) << err;
  EXPECT_EQ(err.back(), '\n');
  EXPECT_TRUE((*r)->Close().ok());  // nothing to close
  EXPECT_TRUE((*r)->Enabled());
}

// Large lines from several processes and threads at once: every line must
// arrive whole.
TEST_F(RecorderTest, ConcurrentWritersNeverTearLines) {
  constexpr int kProcesses = 4;
  constexpr int kThreads = 3;
  constexpr int kLines = 50;
  const std::string big(20000, 'x');
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    children.push_back(testkit::Fork([&, p] {
      auto r = LogNew(true, "info", log_, "json", true, true);
      if (!r.ok()) return 2;
      std::vector<std::thread> threads;
      for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
          for (int i = 0; i < kLines; ++i) {
            std::string tag = std::to_string(p) + "-" + std::to_string(t) + "-" + std::to_string(i);
            (*r)->RecordHTTPRequest("P", tag, "GET", "e", "/p", 200, "id", nanoseconds(0),
                                    json::Value(big), nullptr, std::nullopt);
          }
        });
      }
      for (auto& th : threads) th.join();
      return 0;
    }));
  }
  for (pid_t pid : children) ASSERT_EQ(testkit::WaitExitCode(pid), 0);
  auto lines = ReadLines(log_);
  ASSERT_EQ(lines.size(), static_cast<size_t>(kProcesses * kThreads * kLines));
  std::set<std::string> tags;
  for (const std::string& line : lines) {
    auto decoded = json::Decode(line);
    ASSERT_TRUE(decoded.ok()) << line.substr(0, 200);
    ASSERT_EQ(*decoded->find("request"), json::Value(big));
    tags.insert(decoded->find("action")->as_string());
  }
  EXPECT_EQ(tags.size(), lines.size());
}

TEST(FormatTextValueTest, Table) {
  struct Case {
    json::Value value;
    std::string want;
  };
  const Case cases[] = {
      {json::Value(), "null"},
      {json::Value(int64_t{-42}), "-42"},
      {json::Value(1e21), "1000000000000000000000"},
      {json::Value(0.1), "0.1"},
      {json::Value(true), "true"},
      {json::Value(""), "\"\""},
      {json::Value("plain"), "plain"},
      {json::Value("a\\b"), "a\\b"},
      {json::Value("中文"), "中文"},
      {json::Value("a b"), "\"a b\""},
      {json::Value("tab\there"), "\"tab\\there\""},
      {json::Value("q\"uote"), "\"q\\\"uote\""},
      {json::Value("cr\r"), "\"cr\\r\""},
      {json::Value("x y\x01\x7f\xff\a\b\f\v\\"), "\"x y\\x01\\x7f\\xff\\a\\b\\f\\v\\\\\""},
      {json::Value("x y\xe2\x80\xa8"), "\"x y\\u2028\""},
      {json::Value(json::Array{json::Value(1), json::Value(2)}), "\"[1,2]\""},
      {json::Value(json::Object{{"k", json::Value("<v>")}}), "\"{\\\"k\\\":\\\"\\\\u003cv\\\\u003e\\\"}\""},
      {json::Value(json::Array{json::Value(std::nan(""))}), "\"[NaN]\""},
  };
  for (const Case& c : cases) EXPECT_EQ(formatTextValue(c.value), c.want) << c.want;
}

TEST(SanitizeErrorTest, Table) {
  struct Case {
    std::string in;
    std::string want;
  };
  const Case cases[] = {
      {"no url here", "no url here"},
      {"https://h.example/p?a=1&b=2#frag", "https://h.example/p"},
      {"get http://h/p?x=1: eof, then https://h2/q#f.", "get http://h/p eof, then https://h2/q"},
      {"Post \"https://h/p?Signature=s\": refused", "Post \"https://h/p\": refused"},
      {"bare https://h/p? end", "bare https://h/p? end"},
      {"https://h/p?#f", "https://h/p?"},
      {"https://h:8443/a/b", "https://h:8443/a/b"},
      {"https://h/a b?x", "https://h/a b?x"},  // the blank ends the URL
      {"https://h/a|b?x=1", "https://h/a%7Cb"},
      {"https://h/%E4%B8%AD?x", "https://h/%E4%B8%AD"},
      {"https://h/中?x", "https://h/%E4%B8%AD"},
      {"https://u:pw@h/p?x", "https://u:xxxxx@h/p"},
      {"https://?x=1", "https:"},
      {"http://", "http://"},
      {"httpx://h/?x", "httpx://h/?x"},
      {"xhttps://h/p?q", "xhttps://h/p"},
      // Unparsable: the query is cut all the same.
      {"https://h:port/p?secret=1", "https://h:port/p"},
      {"https://h/%zz?secret=1", "https://h/%zz"},
      {"https://h{/p#frag", "https://h{/p"},
  };
  for (const Case& c : cases) EXPECT_EQ(sanitizeError(Error(c.in)), c.want) << c.in;
  EXPECT_EQ(sanitizeError(std::nullopt), "");
}

TEST(MaskSecretsTest, MasksSecretNamesAtAnyDepth) {
  json::Value payload(json::Object{
      {"UserName", json::Value("bob")},
      {"password", json::Value("p")},
      {"NewPassword", json::Value("p")},
      {"db_passwd", json::Value("p")},
      {"Pwd", json::Value("p")},
      {"ClientSecret", json::Value("s")},
      {"access_token", json::Value("t")},
      {"Private-Key", json::Value("k")},
      {"AccessKeySecret", json::Value("k")},
      {"Credentials", json::Value(json::Object{{"Id", json::Value("i")}})},
      {"Nested", json::Value(json::Array{json::Value(json::Object{
                     {"ApiKey", json::Value(int64_t{1})}, {"Keep", json::Value("k")}})})},
  });
  json::Value want(json::Object{
      {"UserName", json::Value("bob")},
      {"password", json::Value("******")},
      {"NewPassword", json::Value("******")},
      {"db_passwd", json::Value("******")},
      {"Pwd", json::Value("******")},
      {"ClientSecret", json::Value("******")},
      {"access_token", json::Value("******")},
      {"Private-Key", json::Value("******")},
      {"AccessKeySecret", json::Value("******")},
      {"Credentials", json::Value("******")},
      {"Nested", json::Value(json::Array{json::Value(json::Object{
                     {"ApiKey", json::Value("******")}, {"Keep", json::Value("k")}})})},
  });
  EXPECT_EQ(maskSecrets(payload), want);
  EXPECT_EQ(maskSecrets(json::Value("password")), json::Value("password"));
}

class TimeFormatTest : public ::testing::Test {
 protected:
  void SetZone(const char* tz) {
    setenv("TZ", tz, 1);
    tzset();
  }
  void TearDown() override {
    if (old_) {
      setenv("TZ", old_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  std::optional<std::string> old_ =
      std::getenv("TZ") ? std::optional<std::string>(std::getenv("TZ")) : std::nullopt;
};

TEST_F(TimeFormatTest, LocalZonesAndFractions) {
  // 2025-01-02T03:04:05 UTC.
  auto base = std::chrono::system_clock::time_point(std::chrono::seconds(1735787045));
  SetZone("UTC0");
  EXPECT_EQ(formatTextTime(base), "2025-01-02T03:04:05.000+0000");
  EXPECT_EQ(formatJSONTime(base), "2025-01-02T03:04:05Z");
  EXPECT_EQ(formatTextTime(base + nanoseconds(6999999)), "2025-01-02T03:04:05.006+0000");
  EXPECT_EQ(formatJSONTime(base + nanoseconds(6999999)), "2025-01-02T03:04:05.006999999Z");
  EXPECT_EQ(formatJSONTime(base + milliseconds(120)), "2025-01-02T03:04:05.12Z");
  SetZone("CST-8");
  EXPECT_EQ(formatTextTime(base), "2025-01-02T11:04:05.000+0800");
  EXPECT_EQ(formatJSONTime(base), "2025-01-02T11:04:05+08:00");
  SetZone("NST3:30");
  EXPECT_EQ(formatTextTime(base), "2025-01-01T23:34:05.000-0330");
  EXPECT_EQ(formatJSONTime(base + microseconds(1)), "2025-01-01T23:34:05.000001-03:30");
}

}  // namespace
}  // namespace qelvo::core
