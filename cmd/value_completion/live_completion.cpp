/*
 * Finds the list action for an id flag, then builds the call's parameters and a cache key from the
 * settings and the typed flags. It answers from a cache file younger than kCacheLife, and
 * otherwise from one network call. That call turns each element of returnObj.results into a
 * candidate, and a successful answer is written back to the cache. The partial word filters the
 * candidates only after that. Every failure along the way yields an empty list under the
 * no-file-completion directive.
 */
#include "cmd/value_completion/live_completion.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "pkg/config/config.h"
#include "pkg/core/client.h"
#include "pkg/core/context.h"
#include "pkg/core/endpoint.h"
#include "pkg/core/request.h"
#include "pkg/fs/file.h"
#include "pkg/fs/path.h"

namespace qelvo::cmd {
namespace {

using cli::Completions;
using commands::ActionSummary;
using commands::ParamSummary;
using commands::ProductSummary;
using std::chrono::seconds;

// Used as the client's overall, dial and TLS-handshake timeouts and as the deadline of the one
// request's context.
constexpr seconds kCallLimit{1};
constexpr seconds kCacheLife{60};
// The largest cache file read back: 1 << 20 = 1048576 bytes.
constexpr size_t kMaxCacheBytes = 1 << 20;
// One page, as large as the gateway serves.
const std::map<std::string_view, std::string_view> kPage = {{"pageNo", "1"}, {"pageSize", "50"}};

// No candidates, and the shell is told not to fall back to file names.
Completions Nothing() { return Completions{{}, cli::kCompNoFileComp}; }

// Scans all given flags and keeps the last match, so a flag typed twice completes with its later
// value; an absent flag gives an empty string.
std::string Given(const cli::GivenFlags& given, std::string_view name) {
  std::string value;
  for (const auto& [flag, v] : given) {
    if (flag == name) value = v;
  }
  return value;
}

// The list's parameters: those typed on the line, and one page.
std::map<std::string, std::string> ListParams(const ActionSummary& list, const cli::GivenFlags& given) {
  std::map<std::string, std::string> params;
  for (const ParamSummary& p : list.Params) {
    std::string value = Given(given, p.Name);
    auto page = kPage.find(p.Name);
    // A typed value wins; pageNo and pageSize fall back to 1 and 50 only when the list declares
    // them, and other empty values are dropped as if not typed.
    if (value.empty() && page != kPage.end()) value.assign(page->second);
    if (!value.empty()) params.emplace(p.Name, std::move(value));
  }
  return params;
}

std::string CacheDir() {
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  // XDG_CACHE_HOME counts only when it is an absolute path; otherwise HOME is used, and without
  // HOME the empty result disables caching in Listed.
  if (xdg != nullptr && xdg[0] == '/') return std::string(xdg) + "/qelvo-cli";
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] == '\0') return "";
  return std::string(home) + "/.cache/qelvo-cli";
}

// FNV-1a: a file name for everything the answer depends on.
std::string CacheFile(const std::string& key) {
  uint64_t h = 1469598103934665603ull;
  // Every byte of the key feeds the hash, so a change in any part of the key gives a different
  // file; "live-" plus 16 hex digits fits the 32-byte buffer.
  for (unsigned char c : key) h = (h ^ c) * 1099511628211ull;
  char name[32];
  std::snprintf(name, sizeof name, "live-%016llx", static_cast<unsigned long long>(h));
  return CacheDir() + "/" + name;
}

bool Fresh(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  auto age = std::chrono::system_clock::now() - std::chrono::system_clock::from_time_t(st.st_mtime);
  // Freshness follows the modification time, tolerating up to one second in the future: a file
  // written 59 s ago is fresh, one written 60 s ago is not.
  return age >= seconds(-1) && age < kCacheLife;
}

// Lines "value<TAB>description", as the cache keeps them.
std::string Encode(const std::vector<cli::Completion>& items) {
  std::string text;
  for (const auto& c : items) text += c.value + "\t" + c.description + "\n";
  return text;
}

std::vector<cli::Completion> Decode(std::string_view text) {
  std::vector<cli::Completion> items;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A last line without a newline is still read; end + 1 steps past the newline.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    size_t tab = line.find('\t');
    // A line without a tab is not in Encode's format, so the whole file yields no candidates
    // rather than a partial list.
    if (tab == std::string_view::npos) return {};
    items.push_back({std::string(line.substr(0, tab)), std::string(line.substr(tab + 1))});
  }
  return items;
}

// A line break or tab in a server's text would split a candidate.
std::string OneLine(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
  }
  return out;
}

std::string Text(json::Document::Ref item, std::string_view key) {
  json::Document::Ref v = item.find(key);
  return v.kind() == json::Kind::kString ? OneLine(v.as_string()) : "";
}

std::vector<cli::Completion> Candidates(const json::Document& answer, std::string_view flag) {
  std::vector<cli::Completion> items;
  // Anything other than an array at returnObj.results gives no candidates.
  json::Document::Ref results = answer.root().find("returnObj").find("results");
  if (!results.is_array()) return items;
  results.ForEachElement([&](json::Document::Ref item) {
    if (!item.is_object()) return;
    std::string id = Text(item, flag);
    // The id comes from the field named after the flag, else from "id"; elements with neither as a
    // non-empty string are skipped.
    if (id.empty()) id = Text(item, "id");
    if (id.empty()) return;
    std::string name = Text(item, "name"), status = Text(item, "status");
    std::string description = name;
    // Example: name "web" and status "running" give "web (running)"; no name gives "(running)"; no
    // status leaves just the name.
    if (!status.empty()) description += (name.empty() ? "(" : " (") + status + ")";
    items.push_back({id, description});
  });
  return items;
}

Result<std::vector<cli::Completion>> Call(const ProductSummary& product, const ActionSummary& list,
                                          const std::map<std::string, std::string>& params,
                                          const config::Config& settings, std::string_view flag) {
  core::Config options;
  options.Timeout = kCallLimit;
  options.DialTimeout = kCallLimit;
  options.TLSHandshakeTimeout = kCallLimit;
  core::Client client = core::New(options);
  // Actions without an endpoint of their own use the product code; either way it is registered
  // under the product code on this one-off client.
  std::string endpoint = list.Endpoint.empty() ? std::string(product.Code) : std::string(list.Endpoint);
  if (Status st = client.RegisterEndpoint(core::Endpoint{std::string(product.Code), core::EndpointBaseURL(endpoint)});
      !st.ok()) {
    return st.error();
  }
  std::optional<json::Object> body;
  for (const ParamSummary& p : list.Params) {
    auto it = params.find(std::string(p.Name));
    // Non-query parameters go into a JSON body, created only when at least one is present, so a
    // list with only query parameters sends no body.
    if (it == params.end() || p.Query) continue;
    if (!body) body.emplace();
    (*body)[it->first] = it->second;
  }
  core::RequestBuilder builder = core::NewQelvoRequestBuilder(
      std::string(product.Code), std::string(list.Method), std::string(list.Path), "application/json");
  builder.WithCredential(core::NewCredential(settings.AccessKey, settings.SecretKey));
  if (body) builder.WithBody(json::Value(std::move(*body)));
  auto request = builder.Build();
  if (!request.ok()) return request.error();
  // Query parameters are attached after Build, each value sent as a JSON string.
  for (const ParamSummary& p : list.Params) {
    auto it = params.find(std::string(p.Name));
    if (it != params.end() && p.Query) request->AddParam(it->first, json::Value(it->second));
  }
  auto [ctx, cancel] = core::WithTimeout(core::Context::Background(), kCallLimit);
  auto response = client.RequestToEndpoint(ctx, *request);
  // The deadline context is cancelled right after the single call returns.
  cancel();
  if (!response.ok()) return response.error();
  auto answer = response->TakeDocument();
  if (!answer.ok()) return answer.error();
  return Candidates(*answer, flag);
}

Result<config::Config> Settings(const cli::GivenFlags& given) {
  config::Settings settings;
  // The config file is the one a typed --config names, or empty when none is typed; typed
  // --access-key and --secret-key then override what it gives.
  if (Status st = settings.Init(Given(given, "config")); !st.ok()) return st.error();
  config::FlagValues flags;
  flags.config = Given(given, "config");
  flags.access_key = Given(given, "access-key");
  flags.secret_key = Given(given, "secret-key");
  settings.ApplyFlags(flags);
  return settings.Get();
}

std::vector<cli::Completion> Listed(const ProductSummary& product, const ActionSummary& list,
                                    std::string_view flag, const cli::GivenFlags& given) {
  auto settings = Settings(given);
  if (!settings.ok() || !settings->Validate().ok()) return {};
  std::map<std::string, std::string> params = ListParams(list, given);
  // The key joins, one per line, what the answer depends on; the parameter map is ordered, so the
  // same typed flags in any order give the same key.
  std::string key = std::string(product.Code) + "\n" + std::string(list.Name) + "\n" +
                    core::EndpointBaseURL(list.Endpoint) + "\n" + settings->AccessKey + "\n" + std::string(flag);
  for (const auto& [name, value] : params) key += "\n" + name + "=" + value;
  std::string path = CacheFile(key);
  // Without a cache folder nothing is completed, not even by a live call.
  if (CacheDir().empty()) return {};
  if (Fresh(path)) {
    auto text = fs::ReadFileUpTo(path, kMaxCacheBytes);
    // A fresh file that cannot be read falls through to a live call.
    if (text.ok()) return Decode(*text);
  }
  auto items = Call(product, list, params, *settings, flag);
  // A failed or timed-out call completes nothing and caches nothing.
  if (!items.ok()) return {};
  // The folder at 0700 and the file at 0600 keep other users from reading the answers; failure to
  // create or write is ignored and the answer is still returned.
  if (fs::MkdirAll(CacheDir(), 0700).ok()) (void)fs::WriteFileAtomic(path, Encode(*items), 0600);
  return *items;
}

}  // namespace

const ActionSummary* listActionFor(const ProductSummary& product, std::string_view flag) {
  // Only flags ending in "ID" with at least one character before it qualify, so kind is never
  // empty when kind[0] is read.
  if (flag.size() <= 2 || !flag.ends_with("ID")) return nullptr;
  std::string kind(flag.substr(0, flag.size() - 2));
  if (kind[0] >= 'a' && kind[0] <= 'z') kind[0] = static_cast<char>(kind[0] - 'a' + 'A');
  // Example: "vpcID" gives kind "Vpc" and tries DescribeVpcs, then DescribeVpces; "policyID" also
  // tries DescribePolicies. The first action the product has wins.
  std::vector<std::string> names = {"Describe" + kind + "s", "Describe" + kind + "es"};
  if (kind.ends_with('y')) names.push_back("Describe" + kind.substr(0, kind.size() - 1) + "ies");
  for (const auto& name : names) {
    if (const ActionSummary* list = product.FindAction(name)) return list;
  }
  return nullptr;
}

Completions liveIDCompletion(const ProductSummary& product, const ActionSummary& action,
                             std::string_view flag, std::string_view partial, const cli::GivenFlags& given) {
  const char* live = std::getenv("QELVO_COMPLETION_LIVE");
  // Only the exact value "0" disables live completion; unset or any other value leaves it on.
  if (live != nullptr && std::string_view(live) == "0") return Nothing();
  const ActionSummary* list = listActionFor(product, flag);
  // The list itself does not complete its own filter from its own answer.
  if (list == nullptr || list->Name == action.Name) return Nothing();
  Completions out = Nothing();
  for (auto& c : Listed(product, *list, flag, given)) {
    // Filtering by the partial word comes after the cache, so one cached answer serves every
    // prefix typed during its life.
    if (c.value.starts_with(partial)) out.items.push_back(std::move(c));
  }
  return out;
}

}  // namespace qelvo::cmd
