// The libcurl functions the transport needs, resolved at run time from
// libcurl.so.4 (see dynamic_library.h for why). The curl headers give the
// types (each member is decltype of the library's own declaration, so a
// signature cannot drift) and the constants. curl's compile-time type checks
// are not switched off here, but curl only has them for C compilers, so the
// values given to the variadic setopt calls stay unchecked.
#pragma once

#include <curl/curl.h>

#include "pkg/base/error.h"

namespace qelvo::core {

struct CurlApi {
  decltype(&::curl_easy_init) easy_init;
  decltype(&::curl_easy_setopt) easy_setopt;
  decltype(&::curl_easy_getinfo) easy_getinfo;
  decltype(&::curl_easy_cleanup) easy_cleanup;
  decltype(&::curl_easy_strerror) easy_strerror;
  decltype(&::curl_slist_append) slist_append;
  decltype(&::curl_slist_free_all) slist_free_all;
  decltype(&::curl_multi_init) multi_init;
  decltype(&::curl_multi_setopt) multi_setopt;
  decltype(&::curl_multi_add_handle) multi_add_handle;
  decltype(&::curl_multi_remove_handle) multi_remove_handle;
  decltype(&::curl_multi_perform) multi_perform;
  decltype(&::curl_multi_poll) multi_poll;
  decltype(&::curl_multi_info_read) multi_info_read;
  decltype(&::curl_multi_cleanup) multi_cleanup;
  decltype(&::curl_multi_strerror) multi_strerror;
  decltype(&::curl_url) url;
  decltype(&::curl_url_set) url_set;
  decltype(&::curl_url_get) url_get;
  decltype(&::curl_url_cleanup) url_cleanup;
  decltype(&::curl_free) free;
};

// Loads and initialises libcurl on the first call; later calls return the
// same table, or the same error ("failed to load libcurl: ...").
Result<const CurlApi*> LoadCurl();

// What LoadCurl does once, from the library at path; open to the tests of a
// library that fails to load.
Result<CurlApi> ResolveCurl(const char* path);

}  // namespace qelvo::core
