#include "macro/trust/allowed_destinations.h"

#include <gtest/gtest.h>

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
