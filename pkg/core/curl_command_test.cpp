#include "pkg/core/curl_command.h"

#include <gtest/gtest.h>
#include <string>

#include "pkg/testkit/process.h"

namespace qelvo::core {
namespace {

// The words a POSIX shell makes of line, one per output line, with the
// program name replaced so that nothing is run.
std::string ShellWords(const std::string& line) {
  std::string script = "set -- " + line + "; shift; for w in \"$@\"; do printf '%s\\n' \"$w\"; done";
  testkit::ProcessResult r = testkit::RunProcess("/bin/sh", {"-c", script}, {});
  EXPECT_EQ(r.err, "") << line;
  return r.out;
}

HttpRequest SignedRequest() {
  HttpRequest r;
  r.Method = "POST";
  r.Url = "https://qnet-global.localhost:8443/v4/vpc/create?regionID=r1&name=a+b%27c";
  r.Headers.Set("Gwx-Authorization", "AK Headers=qelvo-gwx-request-id;gwx-date Signature=c2ln+/=");
  r.Headers.Set("Gwx-Date", "20261217T063701Z");
  r.Headers.Set("Qelvo-Gwx-Request-Id", "5b0f4c7e-0000-4000-8000-000000000001");
  r.Headers.Set("User-Agent", "qelvo-cli-official/0.1.0");
  r.Headers.Set("Content-Type", "application/json");
  r.Headers.Set("Content-Length", "37");
  r.Body = R"({"name":"it's \"quoted\" & $HOME `x`"})";
  return r;
}

TEST(ShellQuoteTest, SurvivesAPosixShellUnchanged) {
  for (std::string text : {"plain", "", "it's", "''", "$HOME `id` \\ \"q\"", "a\nb", "<redacted>"}) {
    EXPECT_EQ(ShellWords("x " + shellQuote(text)), text + "\n") << text;
  }
}

TEST(CurlCommandLineTest, EveryPartOfTheRequestWithTheSignatureRedacted) {
  std::string line = curlCommandLine(SignedRequest(), false, "");
  EXPECT_EQ(line,
            "curl -X POST 'https://qnet-global.localhost:8443/v4/vpc/create?regionID=r1&name=a+b%27c'"
            " -H 'Content-Length: 37' -H 'Content-Type: application/json'"
            " -H 'Gwx-Authorization: <redacted>' -H 'Gwx-Date: 20261217T063701Z'"
            " -H 'Qelvo-Gwx-Request-Id: 5b0f4c7e-0000-4000-8000-000000000001'"
            " -H 'User-Agent: qelvo-cli-official/0.1.0'"
            " --data-raw '{\"name\":\"it'\\''s \\\"quoted\\\" & $HOME `x`\"}'");
  EXPECT_EQ(line.find("Signature="), std::string::npos);
}

TEST(CurlCommandLineTest, TheShellGetsBackTheExactRequest) {
  HttpRequest r = SignedRequest();
  std::string words = ShellWords(curlCommandLine(r, true, "/tmp/my ca.pem"));
  EXPECT_EQ(words,
            "-X\nPOST\n" + r.Url + "\n-H\nContent-Length: 37\n-H\nContent-Type: application/json\n" +
                "-H\nGwx-Authorization: " + r.Headers.Get("Gwx-Authorization") +
                "\n-H\nGwx-Date: 20261217T063701Z\n-H\nQelvo-Gwx-Request-Id: " +
                r.Headers.Get("Qelvo-Gwx-Request-Id") + "\n-H\nUser-Agent: qelvo-cli-official/0.1.0\n" +
                "--data-raw\n" + *r.Body + "\n--cacert\n/tmp/my ca.pem\n");
}

TEST(CurlCommandLineTest, NoBodyNoDataAndAnOddMethodQuoted) {
  HttpRequest r;
  r.Method = "get me";
  r.Url = "https://x/y";
  EXPECT_EQ(curlCommandLine(r, false, ""), "curl -X 'get me' 'https://x/y'");
  r.Method = "GET";
  r.Body = "";
  EXPECT_EQ(curlCommandLine(r, false, ""), "curl -X GET 'https://x/y' --data-raw ''");
}

TEST(CaptureTransportTest, CatchesTheRequestAndSendsNothing) {
  CaptureTransport capture;
  EXPECT_FALSE(capture.request().has_value());
  HttpRequest r;
  r.Method = "GET";
  r.Url = "https://nowhere.invalid/";
  auto answer = capture.RoundTrip(r, Duration(0));
  EXPECT_FALSE(answer.ok()) << "nothing answers a dry run";
  ASSERT_TRUE(capture.request().has_value());
  EXPECT_EQ(capture.request()->Url, r.Url);
}

}  // namespace
}  // namespace qelvo::core
