// The tests' way into a Client's private parts: the steps of a call and
// what New copied, without making them part of the public interface.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "pkg/core/client.h"

namespace qelvo::core {

struct ClientPeer {
  static const Config& config(const Client& c) { return c.config_; }
  static const std::shared_ptr<EndpointRegistry>& registry(const Client& c) { return c.registry_; }
  static std::optional<Error> defaultShouldRetry(const Client& c, const Context& ctx,
                                                 const HttpResponse* response, const std::string& body,
                                                 const std::optional<Error>& err) {
    std::shared_ptr<const HttpResponse> shared;
    if (response != nullptr) shared = std::make_shared<const HttpResponse>(*response);
    return c.defaultShouldRetry(ctx, shared, body, err);
  }
  static retry::DelayFunc defaultDelayTypeFunc(const Client& c, const retryOption& settings) {
    return c.defaultDelayTypeFunc(settings);
  }
};

}  // namespace qelvo::core
