// Which redirects the transport follows: only those to the request's own
// origin over https (same scheme, host and port). A signed request carries
// its authorization in headers that libcurl would send to any host it is
// pointed at, so a redirect elsewhere must end the exchange before libcurl
// connects there.
#pragma once

#include <optional>
#include <string>

#include "pkg/core/curl_api.h"

namespace qelvo::core {

// The absolute URL that a Location value on the answer to current_url names,
// resolved as libcurl would; nothing when it is not a URL.
std::optional<std::string> ResolveLocation(const CurlApi& api, const std::string& current_url,
                                           const std::string& location);

// Whether target is an https URL with the host and port of origin_url (an
// https URL too); the default port counts as written.
bool SameHttpsOrigin(const CurlApi& api, const std::string& origin_url, const std::string& target);

}  // namespace qelvo::core
