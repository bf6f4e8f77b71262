/*
 * Runs a real Server end to end over HTTPS. Each test builds a router from the tiny catalogue,
 * certificates for two hosts, and a gateway holding one credential, then binds to a free loopback
 * port and runs the server on its own thread. Calls are signed with the current date, may carry a
 * fault header, and are checked against the generated CA. The tests cover answers, signature
 * refusal, injected faults, the request log, and Stop called before Run.
 */
#include "sandbox/gateway/server.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "pkg/testkit/temp_dir.h"
#include "sandbox/testing/test_catalogue.h"
#include "sandbox/testing/test_https.h"
#include "sandbox/testing/test_signer.h"

namespace qelvo::sandbox {
namespace {

using nlohmann::json;

constexpr const char* kHost = "demo-global.localhost";

// A real sandbox on a free loopback port, serving the tiny catalogue.
class ServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto router = Router::Build(testing::TinyCatalogue(), [](const std::string&) {});
    ASSERT_TRUE(router.ok());
    // Both hosts get certificates because one call goes to demoeu-global.localhost instead of the
    // default host.
    auto certs = EnsureCertificates(tmp_.path(), {"demo-global.localhost", "demoeu-global.localhost"});
    ASSERT_TRUE(certs.ok()) << certs.error().message();
    ca_file_ = certs->ca_cert.string();
    auto gateway = std::make_shared<const Gateway>(std::move(*router),
                                                   Credentials{{signer_.access_key, signer_.secret_key}});
    auto server = Server::New(*certs, gateway, log_);
    ASSERT_TRUE(server.ok()) << server.error().message();
    server_ = std::move(*server);
    // Port 0 lets the system choose a free port, and every call then uses the one returned.
    auto port = server_->Bind(0);
    ASSERT_TRUE(port.ok());
    port_ = *port;
    // Run blocks until Stop, so it serves on its own thread while the test body makes calls.
    serving_ = std::thread([this] { EXPECT_TRUE(server_->Run().ok()); });
  }

  void TearDown() override {
    // Stop has to come before join, because a thread still inside Run would never finish. The null
    // check covers a SetUp that failed before the server existed.
    if (server_) server_->Stop();
    if (serving_.joinable()) serving_.join();
  }

  testing::HttpsAnswer Call(const std::string& method, const std::string& path,
                            const std::vector<std::pair<std::string, std::string>>& params,
                            const std::string& body = "", const std::string& fault = "",
                            const std::string& host = kHost) {
    testing::Signed s = signer_;
    // Each call gets a fresh date, since the date goes into the signing key and the string to
    // sign.
    s.date = testing::DateText(std::chrono::system_clock::now());
    HttpRequest request = testing::SignedRequest(s, host, method, path, params, body);
    // The fault header is added after signing and is not one of the signed headers (only the
    // request id and gwx-date), so it leaves the signature valid.
    if (!fault.empty()) request.headers["X-Qelvo-Sandbox-Fault"] = fault;
    return testing::SendHttps(port_, ca_file_, request);
  }
  testing::HttpsAnswer ListItems(const std::string& fault = "") {
    // The query carries regionID, which the log test expects never to appear in the log.
    return Call("GET", "/v4/demo/items", {{"regionID", "r 1"}}, "", fault);
  }

  testkit::TempDir tmp_;
  testing::Signed signer_;
  std::ostringstream log_;
  std::string ca_file_;
  std::unique_ptr<Server> server_;
  std::thread serving_;
  int port_ = 0;
};

TEST_F(ServerTest, AnswersSignedCallsOverVerifiedHttps) {
  auto list = ListItems();
  ASSERT_EQ(list.code, CURLE_OK) << curl_easy_strerror(list.code);
  EXPECT_EQ(list.status, 200);
  EXPECT_EQ(list.body, testing::kListItemsExample);
  EXPECT_EQ(list.headers["Content-Type"], "application/json");
  // The gateway echoes the signer's request id back in the answer headers.
  EXPECT_EQ(list.headers["qelvo-gwx-request-id"], signer_.request_id);

  auto create = Call("POST", "/v4/demo/item/create", {}, R"({"regionID":"r","name":"n"})");
  ASSERT_EQ(create.code, CURLE_OK);
  EXPECT_EQ(create.status, 200);
  EXPECT_EQ(json::parse(create.body)["statusCode"], 800);

  auto missing = Call("POST", "/v4/demo/item/create", {}, R"({"regionID":"r"})");
  EXPECT_EQ(missing.status, 400);
  EXPECT_EQ(json::parse(missing.body)["message"], "missing required parameters: name (body)");
}

// The HTTP library on its own would ignore a GET's body and wait for the end
// of a POST that has no Content-Length.
TEST_F(ServerTest, ReadsBodiesOfAnyMethodAndNoneWithoutLength) {
  // This is a GET with a body. The search action needs filter from that body, so a 200 shows the
  // body was read.
  auto search = Call("GET", "/v4/demo/items/search", {}, R"({"filter":{"name":"a"}})");
  ASSERT_EQ(search.code, CURLE_OK);
  EXPECT_EQ(search.status, 200) << search.body;

  auto search_without = Call("GET", "/v4/demo/items/search", {}, R"({"other":1})");
  EXPECT_EQ(search_without.status, 400);
  EXPECT_EQ(json::parse(search_without.body)["message"], "missing required parameters: filter (body)");

  // This POST has an empty body and goes to the second host. A 200 shows it was answered instead
  // of left waiting for a body.
  auto bodiless_post = Call("POST", "/v4/demo/item/delete", {}, "", "", "demoeu-global.localhost");
  ASSERT_EQ(bodiless_post.code, CURLE_OK);
  EXPECT_EQ(bodiless_post.status, 200) << bodiless_post.body;
}

TEST_F(ServerTest, RefusesABadSignatureOverTheWire) {
  // With a wrong secret, the computed signature cannot match the one the gateway derives from the
  // real credential.
  signer_.secret_key = "not-the-secret";
  auto answer = ListItems();
  ASSERT_EQ(answer.code, CURLE_OK);
  EXPECT_EQ(answer.status, 403);
  EXPECT_EQ(json::parse(answer.body)["code"], "SignatureMismatch");
}

TEST_F(ServerTest, CarriesOutEachFault) {
  auto throttled = ListItems("429");
  EXPECT_EQ(throttled.status, 429);
  EXPECT_EQ(throttled.headers["Retry-After"], "1");
  EXPECT_EQ(json::parse(throttled.body)["code"], "InjectedFault");

  EXPECT_EQ(ListItems("500").status, 500);
  EXPECT_EQ(ListItems("503").status, 503);

  auto nonjson = ListItems("nonjson");
  EXPECT_EQ(nonjson.status, 200);
  // The parse is done without exceptions, and is_discarded means the body is not JSON.
  EXPECT_TRUE(json::parse(nonjson.body, nullptr, false).is_discarded());

  auto empty = ListItems("empty");
  ASSERT_EQ(empty.code, CURLE_OK);
  EXPECT_EQ(empty.status, 200);
  EXPECT_EQ(empty.body, "");

  auto slow = ListItems("delay=20");
  EXPECT_EQ(slow.status, 200);
  // A delayed answer is the same full answer, only later.
  EXPECT_EQ(slow.body, testing::kListItemsExample);

  auto dropped = ListItems("drop");
  // A drop closes the connection with no answer at all, so curl fails and reports no status.
  EXPECT_NE(dropped.code, CURLE_OK);
  EXPECT_EQ(dropped.status, 0);  // not even a status line
  EXPECT_EQ(ListItems().status, 200);  // and the server goes on
}

TEST_F(ServerTest, LogsOneLinePerRequestWithoutSecrets) {
  ListItems();
  ListItems("drop");
  Call("GET", "/v4/demo/nothing", {});
  // Stopping and joining before reading means no server thread is still writing to log_ while it
  // is read.
  server_->Stop();
  serving_.join();

  std::string log = log_.str();
  std::vector<std::string> lines;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 3u) << log;
  // The logged host includes the port.
  std::string host = std::string(kHost) + ":" + std::to_string(port_);
  EXPECT_NE(lines[0].find(" GET " + host + " /v4/demo/items 200 demo ListItems"), std::string::npos)
      << lines[0];
  // The dropped request still gets a log line, with a dash in place of a status.
  EXPECT_NE(lines[1].find(" /v4/demo/items - fault injected by X-Qelvo-Sandbox-Fault: drop"),
            std::string::npos) << lines[1];
  EXPECT_NE(lines[2].find(" /v4/demo/nothing 404 UnknownAction: "), std::string::npos) << lines[2];
  // The signature, the secret and the query string must stay out of the log.
  EXPECT_EQ(log.find("Signature="), std::string::npos);
  EXPECT_EQ(log.find(signer_.secret_key), std::string::npos);
  EXPECT_EQ(log.find("regionID"), std::string::npos);  // the query stays out
}

TEST(ServerStop, BeforeRunMakesRunReturn) {
  testkit::TempDir tmp;
  auto certs = EnsureCertificates(tmp.path(), {"localhost"});
  ASSERT_TRUE(certs.ok());
  auto router = Router::Build(testing::TinyCatalogue(), [](const std::string&) {});
  std::ostringstream log;
  auto server = Server::New(*certs, std::make_shared<const Gateway>(std::move(*router), Credentials{}), log);
  ASSERT_TRUE(server.ok());
  ASSERT_TRUE((*server)->Bind(0).ok());
  (*server)->Stop();
  EXPECT_TRUE((*server)->Run().ok());
}

}  // namespace
}  // namespace qelvo::sandbox
