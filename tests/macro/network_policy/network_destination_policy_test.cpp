/*
 * Checks the rules that decide where a macro may fetch from, at three levels: the URL text, the
 * resolved addresses and the destination entries of a policy. check_macro_fetch_url turns text
 * into a target or nothing, collect_fetch_addresses reduces a list of addresses to a sorted set
 * without repeats, and check_fetch_address_set judges such a list for public or loopback use. The
 * cases are mostly tables of inputs with their expected outcomes. No case opens a connection.
 */
#include "macro/network_policy/network_destination_policy.h"
#include "net/address_policy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rararodar {
namespace {

// The parse result is dereferenced unchecked, so `text` must be a literal that from_literal
// accepts.
ResolvedAddress address(const char* text) { return *ResolvedAddress::from_literal(text); }

TEST(MacroFetchUrl, SplitsAcceptedUrls) {
  struct Case {
    std::string url;
    // Filled in the order host, path with query, scheme, port. An IPv6 host loses its brackets,
    // and the scheme supplies the port when the URL names none.
    MacroFetchTarget target;
  };
  const Case cases[] = {
      {"http://a", {"a", "/", "http", 80}},
      {"https://h:443/x?y=1", {"h", "/x?y=1", "https", 443}},
      {"https://h?q", {"h", "/?q", "https", 443}},
      {"http://h:8080", {"h", "/", "http", 8080}},
      {"http://h/a@b", {"h", "/a@b", "http", 80}},
      {"http://[::1]:8080/", {"::1", "/", "http", 8080}},
      {"http://h:+80/", {"h", "/", "http", 80}},
      {"http://h:0080/", {"h", "/", "http", 80}},
      {"http://A.B/P%41th%3a", {"a.b", "/PAth%3A", "http", 80}},
      {"https://[2001:DB8::1]/", {"2001:db8::1", "/", "https", 443}},
  };
  for (const Case& c : cases) {
    auto target = check_macro_fetch_url(c.url);
    ASSERT_TRUE(target) << c.url;
    EXPECT_EQ(*target, c.target) << c.url;
  }
}

TEST(MacroFetchUrl, RefusesEverythingElse) {
  // Many of these are near misses of accepted forms: port 65536 is one past the 16-bit range, `+`
  // has no digits after it, and an IPv6 host is refused without brackets just as an IPv4 host is
  // refused inside them.
  const std::string refused[] = {
      "",
      "http://",
      "https://",
      "HTTP://a",
      "ftp://a",
      "http://a/ b",
      "http://a/\tb",
      "http://a/\x7f",
      "http://a/\xc3\xa9",
      "http://a/x#frag",
      "http://user@h/",
      "http://[::1]x/",
      "http://[]/",
      "http://[fe80::1%25eth0]/",
      "http://[::1/",
      "http://::1/",
      "http://h:/",
      "http://h:0/",
      "http://h:65536/",
      "http://h:-1/",
      "http://h:+/",
      "http://.h/",
      "http://h./",
      "http://h_1/",
      "http://[127.0.0.1]/",
  };
  for (const std::string& url : refused) EXPECT_FALSE(check_macro_fetch_url(url)) << url;
}

TEST(MacroFetchUrl, LengthLimitIsInclusive) {
  const std::string prefix = "http://h/";
  // The prefix is 9 bytes, so the padding brings this URL to exactly kMaxFetchUrlBytes and the
  // next one to a single byte more.
  EXPECT_TRUE(check_macro_fetch_url(prefix + std::string(kMaxFetchUrlBytes - prefix.size(), 'a')));
  EXPECT_FALSE(check_macro_fetch_url(prefix + std::string(kMaxFetchUrlBytes - prefix.size() + 1, 'a')));
}

TEST(FetchAddressPolicy, JudgesEachAddressByMode) {
  struct Case {
    const char* text;
    bool public_only;
    bool loopback_only;
  };
  const Case cases[] = {
      {"8.8.8.8", true, false},
      {"100.63.255.255", true, false},
      {"172.32.0.1", true, false},
      {"192.0.1.1", true, false},
      {"100.64.0.1", false, false},
      {"172.31.255.255", false, false},
      {"192.0.2.1", false, false},
      {"198.19.0.1", false, false},
      {"203.0.113.9", false, false},
      {"240.0.0.1", false, false},
      {"10.0.0.1", false, false},
      {"127.1.2.3", false, true},
      {"::1", false, true},
      {"::2", false, false},
      {"::ffff:8.8.8.8", false, false},
      {"::ffff:127.0.0.1", false, false},
      {"fec0::1", false, false},
      {"2001:db9::1", true, false},
      {"2001:db8::1", false, false},
      // NAT64 and 6to4 reach the IPv4 address they carry.
      {"64:ff9b::808:808", true, false},
      {"64:ff9b::7f00:1", false, false},
      {"64:ff9b::a00:1", false, false},
      {"2002:808:808::1", true, false},
      {"2002:7f00:1::1", false, false},
      {"2002:c0a8:101::", false, false},
  };
  for (const Case& c : cases) {
    // A list of one makes the verdict depend on this address alone. The flag is false for public
    // fetches and true for loopback ones.
    std::vector<ResolvedAddress> one{address(c.text)};
    EXPECT_EQ(check_fetch_address_set(false, one).has_value(), c.public_only) << c.text;
    EXPECT_EQ(check_fetch_address_set(true, one).has_value(), c.loopback_only) << c.text;
  }
}

TEST(FetchAddressPolicy, SiteLocalIsRefusedOnlyForTheFetch) {
  // The same address passes the general check and fails the fetch check, so one cannot replace the
  // other.
  std::vector<ResolvedAddress> site_local{address("fec0::1")};
  EXPECT_EQ(check_fetch_address_set(false, site_local).error(), FetchAddressError::Refused);
  EXPECT_TRUE(check_resolved_addresses(false, site_local));
}

TEST(FetchAddressPolicy, CollectsOneToSixteenDistinctAddresses) {
  std::vector<ResolvedAddress> repeated{address("8.8.8.8"), address("8.8.8.8"), address("8.8.8.8")};
  auto one = collect_fetch_addresses(repeated);
  ASSERT_TRUE(one);
  EXPECT_EQ(one->size(), 1u);

  std::vector<ResolvedAddress> mixed{address("::1"), address("9.9.9.9"), address("8.8.8.8")};
  auto sorted = collect_fetch_addresses(mixed);
  ASSERT_TRUE(sorted);
  // IPv4 sorts before IPv6, and lower addresses come first within a family.
  EXPECT_EQ(*sorted, (std::vector<ResolvedAddress>{address("8.8.8.8"), address("9.9.9.9"), address("::1")}));

  std::vector<ResolvedAddress> many;
  for (uint8_t i = 1; i <= 17; ++i) many.push_back(ResolvedAddress::ipv4({8, 8, 8, i}));
  EXPECT_EQ(collect_fetch_addresses(many).error(), FetchAddressError::Refused);
  many.pop_back();
  EXPECT_TRUE(collect_fetch_addresses(many));
  EXPECT_EQ(collect_fetch_addresses({}).error(), FetchAddressError::Refused);
}

TEST(NetworkPolicyEntry, OnlyExplicitSecureDestinations) {
  using F = NetworkPolicyFault;
  // Held constant and valid, so that the pattern alone decides the outcome.
  const std::vector<std::string> get{"GET"};
  // Plain http passes for loopback address literals but not for the name localhost. Wildcards are
  // accepted in the path and query and refused in the host.
  const std::pair<std::string, std::optional<F>> patterns[] = {
      {"https://api.example.com/*", std::nullopt},
      {"https://api.example.com", std::nullopt},
      {"https://api.example.com:8443/v1/*?key=*", std::nullopt},
      {"http://127.0.0.1:11434/*", std::nullopt},
      {"http://[::1]/x", std::nullopt},
      {"", F::MissingPattern},
      {"*", F::MissingPattern},
      {"http://api.example.com/*", F::SchemeNotAllowed},
      {"http://localhost/*", F::SchemeNotAllowed},
      {"ftp://api.example.com/", F::SchemeNotAllowed},
      {"HTTPS://api.example.com/", F::SchemeNotAllowed},
      {"api.example.com", F::HostNotExplicit},
      {"*.example.com", F::HostNotExplicit},
      {"https://*.example.com/", F::HostNotExplicit},
      {"https://*/", F::HostNotExplicit},
      {"https:///x", F::HostNotExplicit},
      {"https://h:0/", F::HostNotExplicit},
      {"https://user:pw@api.example.com/", F::UserInfo},
      {"https://api.example.com/a b", F::PatternNotUrl},
      {"https://api.example.com/#top", F::PatternNotUrl},
  };
  for (const auto& [pattern, fault] : patterns) {
    auto outcome = check_network_policy_entry(pattern, get);
    // Success becomes an empty optional, so accepted and refused patterns are compared with the
    // same column.
    EXPECT_EQ(outcome ? std::nullopt : std::optional(outcome.error()), fault) << pattern;
  }
  // One bad name spoils the whole list, as GET with CONNECT shows, and names are case-sensitive.
  const std::pair<std::vector<std::string>, bool> method_sets[] = {
      {{"GET", "HEAD", "POST", "PUT", "PATCH", "DELETE"}, true},
      {{}, false},
      {{"get"}, false},
      {{"GET", "CONNECT"}, false},
      {{"TRACE"}, false},
  };
  for (const auto& [methods, allowed] : method_sets) {
    EXPECT_EQ(check_network_policy_entry("https://h/", methods).has_value(), allowed) << methods.size();
  }
}

}  // namespace
}  // namespace rararodar
