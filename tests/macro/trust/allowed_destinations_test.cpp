#include "macro/trust/allowed_destinations.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace rararodar {
namespace {

using nlohmann::json;

TEST(AllowedDestinations, ReadsEntriesAsTheListShowsThem) {
  json policies = json::parse(R"([
    {"Name": "a", "UrlPattern": "https://a.example/*", "AllowedMethods": ["get", "Post"], "SkipConfirmation": true},
    {"Name": "legacy", "UrlPattern": "  ", "HostPattern": "https://old.example/"},
    "not an object",
    {"UrlPattern": "https://c.example/", "AllowedMethods": "GET", "SkipConfirmation": "yes"}
  ])");
  auto entries = allowed_destinations_from_settings(policies);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].methods, (std::vector<std::string>{"GET", "POST"}));
  EXPECT_TRUE(entries[0].skip_confirmation);
  EXPECT_EQ(entries[1].url_pattern, "https://old.example/");
  EXPECT_EQ(entries[1].methods, std::vector<std::string>{"GET"});
  EXPECT_FALSE(entries[1].skip_confirmation);  // a missing key asks
  EXPECT_EQ(entries[2].methods, std::vector<std::string>{"GET"});
  EXPECT_FALSE(entries[2].skip_confirmation);  // not a boolean: asks
  EXPECT_TRUE(allowed_destinations_from_settings(json::object()).empty());
}

TEST(AllowedDestinations, DecidesByHostPortPathAndMethod) {
  const std::vector<AllowedDestination> entries = {
      {"https://api.example.com/v1/*", {"GET"}, true},
      {"https://ask.example.com/item?/x", {"GET", "POST"}, false},
      {"http://127.0.0.1:8080/*", {"GET"}, true},
      {"regex:^https://.*$", {"GET"}, true},           // never matches: the check refuses it
      {"https://*.example.net/", {"GET"}, true},       // a wildcard host is refused as well
      {"http://plain.example.com/*", {"GET"}, true},   // http only to loopback literals
  };
  struct Case {
    const char* url;
    const char* method;
    DestinationVerdict verdict;
  } cases[] = {
      {"https://api.example.com/v1/models", "GET", DestinationVerdict::Allowed},
      {"https://api.example.com/v1/", "GET", DestinationVerdict::Allowed},
      {"https://API.example.com/v1/a", "GET", DestinationVerdict::Allowed},   // hosts compare in lower case
      {"https://api.example.com/v2/models", "GET", DestinationVerdict::Refused},
      {"https://api.example.com:8443/v1/a", "GET", DestinationVerdict::Refused},
      {"http://api.example.com/v1/a", "GET", DestinationVerdict::Refused},
      {"https://api.example.com.evil.test/v1/a", "GET", DestinationVerdict::Refused},
      {"https://api.example.com/v1/a", "POST", DestinationVerdict::Refused},
      {"https://ask.example.com/item7/x", "GET", DestinationVerdict::Ask},
      {"https://ask.example.com/item7/x", "POST", DestinationVerdict::Ask},
      {"https://ask.example.com/item77/x", "GET", DestinationVerdict::Refused},
      {"http://127.0.0.1:8080/anything", "GET", DestinationVerdict::Allowed},
      {"http://127.0.0.1/anything", "GET", DestinationVerdict::Refused},
      {"https://other.example.org/", "GET", DestinationVerdict::Refused},
      {"https://a.example.net/", "GET", DestinationVerdict::Refused},
      {"http://plain.example.com/x", "GET", DestinationVerdict::Refused},
      {"https://api.example.com/v1/a#frag", "GET", DestinationVerdict::Refused},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decide_destination(entries, c.url, c.method), c.verdict) << c.url << " " << c.method;
  }
  EXPECT_EQ(decide_destination({}, "https://api.example.com/v1/a", "GET"), DestinationVerdict::Refused);
}

// A URL is matched as the server will read it. Each row: the URL a macro asks for, the listed pattern,
// whether the allow-list lets it through, and the path the fetch would send (none: the URL is refused
// before any pattern is looked at).
TEST(AllowedDestinations, UrlConfusionsAreMatchedAsTheServerReadsThem) {
  const char* const api = "http://127.0.0.1:8080/api/*";
  const char* const v6 = "http://[::1]:8080/api/*";
  struct Row {
    std::string url;
    const char* pattern;
    bool allowed;
    std::optional<std::string> sent;
  };
  const std::string at = "http://127.0.0.1:8080";
  const Row rows[] = {
      // Dot segments, written plainly or escaped, never climb out of the listed path.
      {at + "/api/../admin", api, false, "/admin"},
      {at + "/api/%2e%2e/admin", api, false, "/admin"},
      {at + "/api/%2E%2E/admin", api, false, "/admin"},
      {at + "/api/.%2e/admin", api, false, "/admin"},
      {at + "/api/x/../../admin", api, false, "/admin"},
      {at + "/api/../../../admin", api, false, "/admin"},
      {at + "/api/./v1/../items?x=1", api, true, "/api/items?x=1"},
      {at + "/api/x/..", api, true, "/api/"},
      {at + "/api/%2e", api, true, "/api/"},
      {at + "/api", api, false, "/api"},
      // Escaped slashes and backslashes separate segments like "/".
      {at + "/api/..%2fadmin", api, false, "/admin"},
      {at + "/api/%2e%2e%2Fadmin", api, false, "/admin"},
      {at + "/api/..\\admin", api, false, "/admin"},
      {at + "/api/..%5cadmin", api, false, "/admin"},
      {at + "/api\\..\\admin", api, false, "/admin"},
      {at + "/api/a\\b%2Fc", api, true, "/api/a/b/c"},
      {at + "\\api/x", api, false, std::nullopt},
      // Empty segments are merged before dots count.
      {at + "/api//../admin", api, false, "/admin"},
      {at + "//api//x", api, true, "/api/x"},
      // Double escapes have no single reading.
      {at + "/api/%252e%252e/admin", api, false, std::nullopt},
      {at + "/api/%2541", api, false, std::nullopt},
      {at + "/api/100%25", api, true, "/api/100%25"},
      // Escapes: unreserved characters decoded, the rest in upper case, broken ones refused.
      {at + "/api/%7euser/%41", api, true, "/api/~user/A"},
      {at + "/api/a%3ab", api, true, "/api/a%3Ab"},
      {at + "/api/caf%c3%a9", api, true, "/api/caf%C3%A9"},
      {at + "/api/%c0%ae%c0%ae/admin", api, false, std::nullopt},
      {at + "/api/%c0%af", api, false, std::nullopt},
      {at + "/api/%ff", api, false, std::nullopt},
      {at + "/api/%00", api, false, std::nullopt},
      {at + "/api/x%0d%0aHost:evil", api, false, std::nullopt},
      {at + "/api/%", api, false, std::nullopt},
      {at + "/api/%2", api, false, std::nullopt},
      {at + "/api/%zz", api, false, std::nullopt},
      // Path parameters that some servers strip would hide a dot segment.
      {at + "/api/..;/admin", api, false, std::nullopt},
      {at + "/api/%2e%2e;x/admin", api, false, std::nullopt},
      {at + "/api/.;x/y", api, false, std::nullopt},
      {at + "/api/a;b/c", api, true, "/api/a;b/c"},
      // The query is the server's to read; it is neither normalised nor part of the path.
      {at + "/api/x?../../admin", api, true, "/api/x?../../admin"},
      {at + "/api/x?a=%2e%2E/", api, true, "/api/x?a=%2e%2E/"},
      // User information, in the authority or hidden behind a backslash, is refused; "@" in the path is not.
      {"http://user@127.0.0.1:8080/api/x", api, false, std::nullopt},
      {"http://127.0.0.1:8080@evil.test/api/x", api, false, std::nullopt},
      {"http://evil.test\\@127.0.0.1:8080/api/x", api, false, std::nullopt},
      {at + "/api/x@evil.test", api, true, "/api/x@evil.test"},
      // Other spellings of the host and port: only the listed host's own text matches.
      {"http://127.1:8080/api/x", api, false, "/api/x"},
      {"http://2130706433:8080/api/x", api, false, "/api/x"},
      {"http://127.0.0.1:08080/api/x", api, true, "/api/x"},
      // IPv6 zone identifiers are refused, escaped or not.
      {"http://[::1]:8080/api/x", v6, true, "/api/x"},
      {"http://[::1%25lo]:8080/api/x", v6, false, std::nullopt},
      {"http://[::1%lo]:8080/api/x", v6, false, std::nullopt},
      {"http://[fe80::1%2525lo]:8080/api/x", v6, false, std::nullopt},
      {"http://[0:0:0:0:0:0:0:1]:8080/api/x", v6, false, "/api/x"},
  };
  for (const Row& row : rows) {
    const std::vector<AllowedDestination> listed{{row.pattern, {"GET"}, true}};
    EXPECT_EQ(decide_destination(listed, row.url, "GET"),
              row.allowed ? DestinationVerdict::Allowed : DestinationVerdict::Refused)
        << row.url;
    auto target = check_macro_fetch_url(row.url);
    ASSERT_EQ(target.has_value(), row.sent.has_value()) << row.url;
    if (!target) continue;
    EXPECT_EQ(target->path_and_query, *row.sent) << row.url;
    // The URL handed on to the fetch reads back as the same target.
    EXPECT_EQ(check_macro_fetch_url(macro_fetch_url_text(*target)), target) << row.url;
  }
}

TEST(AllowedDestinationFetch, AsksAboutAndFetchesTheUrlAsMatched) {
  std::vector<std::string> fetched, asked;
  AllowedDestinationFetch gate(
      {{"https://ask.example/api/*", {"GET"}, false}, {"http://[::1]:8080/api/*", {"GET"}, true}},
      [&](std::string_view url) -> FetchResult<std::string> {
        fetched.emplace_back(url);
        return std::string("body");
      },
      [&](std::string_view url) {
        asked.emplace_back(url);
        return true;
      });
  ASSERT_TRUE(gate.get("https://ASK.example:443/api/v1/%2e%2e/items?q=%2e"));
  ASSERT_TRUE(gate.get("http://[::1]:8080/api//x/./y"));
  EXPECT_EQ(asked, std::vector<std::string>{"https://ask.example/api/items?q=%2e"});
  EXPECT_EQ(fetched, (std::vector<std::string>{"https://ask.example/api/items?q=%2e", "http://[::1]:8080/api/x/y"}));
}

TEST(AllowedDestinations, TheFirstMatchingEntryDecides) {
  const std::vector<AllowedDestination> asks_first = {{"https://h.example/*", {"GET"}, false},
                                                      {"https://h.example/*", {"GET"}, true}};
  EXPECT_EQ(decide_destination(asks_first, "https://h.example/a", "GET"), DestinationVerdict::Ask);
}

TEST(AllowedDestinationFetch, RefusesUnlistedAsksListedAndFetchesOnlyWhenAllowed) {
  std::vector<std::string> fetched, asked;
  bool answer = false;
  AllowedDestinationFetch gate(
      {{"https://ask.example/*", {"GET"}, false}, {"https://free.example/*", {"GET"}, true}},
      [&](std::string_view url) -> FetchResult<std::string> {
        fetched.emplace_back(url);
        return std::string("body");
      },
      [&](std::string_view url) {
        asked.emplace_back(url);
        return answer;
      });

  EXPECT_EQ(gate.get("https://unlisted.example/").error(), MacroFetchError::UrlRefused);
  EXPECT_EQ(gate.get("https://ask.example/a").error(), MacroFetchError::UrlRefused);
  answer = true;
  EXPECT_EQ(gate.get("https://ask.example/b").value(), "body");
  EXPECT_EQ(gate.get("https://free.example/c").value(), "body");

  EXPECT_EQ(asked, (std::vector<std::string>{"https://ask.example/a", "https://ask.example/b"}));
  EXPECT_EQ(fetched, (std::vector<std::string>{"https://ask.example/b", "https://free.example/c"}));
}

}  // namespace
}  // namespace rararodar
