#include "pkg/core/endpoint.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <thread>
#include <vector>

#include "pkg/core/client.h"
#include "pkg/core/config.h"
#include "pkg/core/testing/client_peer.h"

namespace qelvo::core {
namespace {

using namespace std::chrono_literals;

TEST(EndpointRegistry, RegisterAddsOnlyOnce) {
  auto registry = DefaultEndpointRegistry();
  EXPECT_EQ(registry->GetEndpointUrl("ecs"), "");
  ASSERT_TRUE(registry->Register({"ecs", "https://one"}).ok());
  Status again = registry->Register({"ecs", "https://two"});
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error().message(), "endpoint [ecs] already registered");
  EXPECT_EQ(registry->GetEndpointUrl("ecs"), "https://one");
  registry->ForceRegister({"ecs", "https://three"});
  EXPECT_EQ(registry->GetEndpointUrl("ecs"), "https://three");
}

TEST(EndpointRegistry, DefaultUrlCoversUnknownNames) {
  auto registry = DefaultEndpointRegistry();
  registry->ForceRegister({"ecs", "https://ecs"});
  EXPECT_EQ(registry->GetEndpointUrl("vpc"), "");
  registry->SetDefaultUrl("https://fallback");
  EXPECT_EQ(registry->GetEndpointUrl("vpc"), "https://fallback");
  EXPECT_EQ(registry->GetEndpointUrl("ecs"), "https://ecs");
}

TEST(EndpointRegistry, ConcurrentRegistrationsAllLand) {
  auto registry = DefaultEndpointRegistry();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&registry, t] {
      for (int i = 0; i < 200; ++i) {
        std::string name = std::to_string(t) + "-" + std::to_string(i);
        EXPECT_TRUE(registry->Register({name, "u" + name}).ok());
        EXPECT_EQ(registry->GetEndpointUrl(name), "u" + name);
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(registry->GetEndpointUrl("3-199"), "u3-199");
}

TEST(ClientEndpoints, RegisterEndpointNeverReplaces) {
  Config config;
  Client client = New(config);
  ASSERT_TRUE(client.RegisterEndpoint({"ecs", "https://one"}).ok());
  Status st = client.RegisterEndpoint({"ecs", "https://two"});
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error().message(), "endpoint [ecs] already registered");
  ASSERT_TRUE(client.RegisterEndpoint({"vpc", "https://vpc"}).ok());
  EXPECT_EQ(ClientPeer::registry(client)->GetEndpointUrl("ecs"), "https://one");
  EXPECT_EQ(ClientPeer::registry(client)->GetEndpointUrl("vpc"), "https://vpc");
}

TEST(ClientEndpoints, UsesTheCallersRegistry) {
  Config config;
  config.EndpointRegistry = DefaultEndpointRegistry();
  Client client = New(config);
  ASSERT_TRUE(client.RegisterEndpoint({"ecs", "https://one"}).ok());
  EXPECT_EQ(config.EndpointRegistry->GetEndpointUrl("ecs"), "https://one");
}

TEST(APIDomain, EnvironmentReplacesTheBuiltInDomain) {
  unsetenv("QELVO_API_DOMAIN");
  std::string builtIn = APIDomain();
  EXPECT_FALSE(builtIn.empty());
  EXPECT_EQ(EndpointBaseURL("ecs"), "https://ecs-global." + builtIn);
  setenv("QELVO_API_DOMAIN", "localhost:8443", 1);
  EXPECT_EQ(EndpointBaseURL("ecs"), "https://ecs-global.localhost:8443");
  setenv("QELVO_API_DOMAIN", "", 1);
  EXPECT_EQ(APIDomain(), builtIn);
  unsetenv("QELVO_API_DOMAIN");
}

TEST(ConfigDefaults, EmptyRecordGetsTheTable) {
  Config c;
  c.applyDefaults();
  EXPECT_EQ(c.Timeout, 30s);
  EXPECT_EQ(c.MaxConnsPerHost, 0);
  EXPECT_EQ(c.MaxIdleConns, 100);
  EXPECT_EQ(c.MaxIdleConnsPerHost, 2);
  EXPECT_FALSE(c.DisableKeepAlives);
  EXPECT_EQ(c.DialTimeout, 30s);
  EXPECT_EQ(c.DialKeepAlive, 30s);
  EXPECT_EQ(c.IdleConnTimeout, 90s);
  EXPECT_EQ(c.TLSHandshakeTimeout, 10s);
  EXPECT_EQ(c.ExpectContinueTimeout, 1s);
  EXPECT_FALSE(c.Insecure);
  EXPECT_TRUE(c.Hooks.empty());
  EXPECT_EQ(c.Transport, nullptr);
  EXPECT_EQ(c.EndpointRegistry, nullptr);
}

TEST(ConfigDefaults, NonZeroValuesStay) {
  Config c;
  c.Timeout = -5s;
  c.MaxIdleConns = -1;
  c.DialKeepAlive = 7s;
  c.applyDefaults();
  EXPECT_EQ(c.Timeout, -5s);
  EXPECT_EQ(c.MaxIdleConns, -1);
  EXPECT_EQ(c.DialKeepAlive, 7s);
}

// A test of a limit shortens the defaults through the environment; what
// the caller set stays, and a value that is no divisor changes nothing.
TEST(ConfigDefaults, TestDivisorShortensOnlyTheDefaultConnectAndReadLimits) {
  struct Case {
    const char* divisor;
    std::chrono::nanoseconds timeout, dial, handshake;
  };
  const std::string manyDigits(400, '9');
  for (const Case& c : std::vector<Case>{{"100", 300ms, 300ms, 100ms},
                                         {"1", 30s, 30s, 10s},
                                         {"0", 30s, 30s, 10s},
                                         {"-4", 30s, 30s, 10s},
                                         {"1001", 30s, 30s, 10s},
                                         {"10x", 30s, 30s, 10s},
                                         {manyDigits.c_str(), 30s, 30s, 10s}}) {
    SCOPED_TRACE(c.divisor);
    setenv(kLimitDivisorVariable, c.divisor, 1);
    Config config;
    config.applyDefaults();
    EXPECT_EQ(config.Timeout, c.timeout);
    EXPECT_EQ(config.DialTimeout, c.dial);
    EXPECT_EQ(config.TLSHandshakeTimeout, c.handshake);
    EXPECT_EQ(config.IdleConnTimeout, 90s);
    Config own;
    own.Timeout = 7s;
    own.applyDefaults();
    EXPECT_EQ(own.Timeout, 7s);
  }
  unsetenv(kLimitDivisorVariable);
}

class CountingHook : public Hook {
 public:
  void AfterResponse(const Context&, const HttpResponse&) override {}
  void BeforeRequest(const Context&, HttpRequest&) override {}
};

TEST(New, FillsTheCallersDefaultsAndKeepsItsOwnHooks) {
  Config config;
  auto hook = std::make_shared<CountingHook>();
  config.Hooks.push_back(hook);
  config.Insecure = true;
  Client client = New(config);
  EXPECT_EQ(config.Timeout, 30s);
  EXPECT_EQ(ClientPeer::config(client).Timeout, 30s);
  EXPECT_TRUE(ClientPeer::config(client).Insecure);
  config.Hooks.push_back(std::make_shared<CountingHook>());
  ASSERT_EQ(ClientPeer::config(client).Hooks.size(), 1u);
  EXPECT_EQ(ClientPeer::config(client).Hooks.front(), hook);
}

}  // namespace
}  // namespace qelvo::core
