#include "pkg/core/curl_api.h"

#include "pkg/core/dynamic_library.h"
#include "pkg/core/messages.h"

namespace qelvo::core {

namespace {

Status ResolveAll(const DynamicLibrary& lib, CurlApi* api) {
  for (Status st : {
           lib.Resolve("curl_easy_init", &api->easy_init),
           lib.Resolve("curl_easy_setopt", &api->easy_setopt),
           lib.Resolve("curl_easy_getinfo", &api->easy_getinfo),
           lib.Resolve("curl_easy_cleanup", &api->easy_cleanup),
           lib.Resolve("curl_easy_strerror", &api->easy_strerror),
           lib.Resolve("curl_slist_append", &api->slist_append),
           lib.Resolve("curl_slist_free_all", &api->slist_free_all),
           lib.Resolve("curl_multi_init", &api->multi_init),
           lib.Resolve("curl_multi_setopt", &api->multi_setopt),
           lib.Resolve("curl_multi_add_handle", &api->multi_add_handle),
           lib.Resolve("curl_multi_remove_handle", &api->multi_remove_handle),
           lib.Resolve("curl_multi_perform", &api->multi_perform),
           lib.Resolve("curl_multi_poll", &api->multi_poll),
           lib.Resolve("curl_multi_info_read", &api->multi_info_read),
           lib.Resolve("curl_multi_cleanup", &api->multi_cleanup),
           lib.Resolve("curl_multi_strerror", &api->multi_strerror),
           lib.Resolve("curl_url", &api->url),
           lib.Resolve("curl_url_set", &api->url_set),
           lib.Resolve("curl_url_get", &api->url_get),
           lib.Resolve("curl_url_cleanup", &api->url_cleanup),
           lib.Resolve("curl_free", &api->free),
       }) {
    if (!st.ok()) return st;
  }
  return Status::Ok();
}

}  // namespace

Result<CurlApi> ResolveCurl(const char* path) {
  auto lib = DynamicLibrary::Open(path);
  if (!lib.ok()) return Error(messages::LoadCurl(lib.error().message()));
  CurlApi api{};
  if (Status st = ResolveAll(*lib, &api); !st.ok()) return Error(messages::LoadCurl(st.error().message()));
  decltype(&::curl_global_init) global_init = nullptr;
  if (Status st = lib->Resolve("curl_global_init", &global_init); !st.ok()) {
    return Error(messages::LoadCurl(st.error().message()));
  }
  // Runs once, before any handle exists, as libcurl requires.
  if (CURLcode code = global_init(CURL_GLOBAL_DEFAULT); code != CURLE_OK) {
    return Error(messages::LoadCurl(api.easy_strerror(code)));
  }
  return api;
}

Result<const CurlApi*> LoadCurl() {
  static const Result<CurlApi> loaded = ResolveCurl("libcurl.so.4");
  if (!loaded.ok()) return loaded.error();
  return &loaded.value();
}

}  // namespace qelvo::core
