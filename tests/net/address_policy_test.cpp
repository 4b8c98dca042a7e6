/*
 * Checks the two gates a network request passes: the host name as written, then the addresses it
 * resolves to. Address rules are table-driven, with neighbours on both sides of many range bounds,
 * and each row is put to both policies so that their few differences stay visible. The later tests
 * cover whole answers: one bad address spoils a set, and duplicates are dropped before the count
 * is limited. Ordering and equality of addresses, on which the sorted result depends, come last.
 */
#include "net/address_policy.h"
#include "support/readable_values.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rararodar {
namespace {

// A bad literal is reported but doesn't stop the test, since a fatal assertion can't be used in a
// function that returns a value; the caller then goes on with a default address.
ResolvedAddress address(const std::string& text) {
  auto parsed = ResolvedAddress::from_literal(text);
  EXPECT_TRUE(parsed) << text;
  return parsed.value_or(ResolvedAddress{});
}

TEST(RequestHost, AcceptsOnlyPlainDnsNames) {
  struct Case {
    std::string host;
    bool accepted;
  };
  const Case cases[] = {
      {"api.example.com", true},
      {"a-b.c0", true},
      {std::string(63, 'a') + ".com", true},
      {std::string(64, 'a') + ".com", false},
      {"", false},
      {"localhost", false},
      {"LocalHost", false},
      {"localhost.example", true},
      {"127.0.0.1", false},
      {"::1", false},
      {"127.1", false},
      {"0x7f.1", false},
      {"2130706433", false},
      {"1.2.3.4.example", true},
      {"-a.com", false},
      {"a-.com", false},
      {"a..com", false},
      {"a.com.", false},
      {"a_b.com", false},
      {"bücher.de", false},
  };
  for (const Case& c : cases) EXPECT_EQ(check_request_host(c.host), c.accepted) << c.host;
  // 253 bytes is the longest name; one more is refused.
  std::string longest;
  while (longest.size() + 64 <= 253) longest += std::string(63, 'x') + ".";
  // Three rounds give 192 bytes and a fourth would reach 256, so 61 bytes of y fill up to 253. One
  // more y makes a label of only 62, so the refusal below can come only from the total length.
  longest += std::string(253 - longest.size(), 'y');
  ASSERT_EQ(longest.size(), 253u);
  EXPECT_TRUE(check_request_host(longest));
  EXPECT_FALSE(check_request_host(longest + "y"));
}

TEST(ResolvedAddressPolicy, JudgesEachAddressForBothPoliciesFromTheSameRanges) {
  struct Case {
    const char* text;
    bool destination_public;  // check_resolved_addresses without the loopback flag
    bool update_public;       // is_public_address
    bool loopback;
  };
  const Case cases[] = {
      {"93.184.216.34", true, true, false},
      {"0.1.2.3", false, false, false},
      {"10.0.0.1", false, false, false},
      {"100.63.255.255", true, true, false},
      {"100.64.0.1", false, false, false},
      {"100.127.255.255", false, false, false},
      {"100.128.0.0", true, true, false},
      {"127.0.0.1", false, false, true},
      {"127.255.0.9", false, false, true},
      {"169.254.1.1", false, false, false},
      {"172.15.255.255", true, true, false},
      {"172.16.0.1", false, false, false},
      {"172.31.255.255", false, false, false},
      {"172.32.0.0", true, true, false},
      {"192.0.0.8", false, false, false},
      {"192.0.2.1", false, false, false},
      {"192.0.3.1", true, true, false},
      {"192.168.1.1", false, false, false},
      {"198.18.0.1", false, false, false},
      {"198.19.255.255", false, false, false},
      {"198.20.0.0", true, true, false},
      {"198.51.100.7", false, false, false},
      {"203.0.113.9", false, false, false},
      {"223.255.255.255", true, true, false},
      {"224.0.0.1", false, false, false},
      {"240.0.0.1", false, false, false},
      {"255.255.255.255", false, false, false},
      {"2606:2800:220:1::1", true, true, false},
      {"::", false, false, false},
      {"::1", false, false, true},
      {"::8.8.8.8", false, false, false},        // IPv4-compatible
      {"::ffff:8.8.8.8", false, true, false},    // mapped: refused by one, judged as IPv4 by the other
      {"::ffff:10.0.0.1", false, false, false},
      {"2001:db8::1", false, false, false},
      {"fc00::1", false, false, false},
      {"fd12::1", false, false, false},
      {"fe80::1", false, false, false},
      {"ff02::1", false, false, false},
      {"4000::1", true, false, false},           // outside 2000::/3: only the update rule refuses it
      {"100::1", true, false, false},
  };
  for (const Case& c : cases) {
    ResolvedAddress a = address(c.text);
    std::vector<ResolvedAddress> one{a};
    EXPECT_EQ(check_resolved_addresses(false, one).has_value(), c.destination_public) << c.text;
    EXPECT_EQ(is_public_address(a), c.update_public) << c.text;
    EXPECT_EQ(check_resolved_addresses(true, one).has_value(), c.loopback) << c.text;
  }
}

TEST(ResolvedAddressPolicy, OneRefusedAddressRefusesTheSet) {
  std::vector<ResolvedAddress> set{address("93.184.216.34"), address("10.0.0.1")};
  auto outcome = check_resolved_addresses(false, set);
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error(), NetworkErrorKind::ResolutionFailed);
  std::vector<ResolvedAddress> loopback{address("127.0.0.1"), address("::1"), address("93.184.216.34")};
  // Two loopback addresses don't make up for the public one beside them.
  EXPECT_FALSE(check_resolved_addresses(true, loopback));
}

TEST(CollectResolvedAddresses, SortsIpv4FirstDropsDuplicatesAndBoundsTheCount) {
  std::vector<ResolvedAddress> answer{address("2606::2"), address("8.8.8.8"), address("2606::1"),
                                      address("1.1.1.1"), address("8.8.8.8")};
  auto collected = collect_resolved_addresses(answer);
  ASSERT_TRUE(collected);
  std::vector<ResolvedAddress> expected{address("1.1.1.1"), address("8.8.8.8"), address("2606::1"), address("2606::2")};
  EXPECT_EQ(*collected, expected);

  EXPECT_EQ(collect_resolved_addresses({}).error(), NetworkErrorKind::ResolutionFailed);
  std::vector<ResolvedAddress> many;
  for (int i = 0; i < 17; ++i) many.push_back(address("9.9.9." + std::to_string(i)));
  EXPECT_EQ(collect_resolved_addresses(many).error(), NetworkErrorKind::ResolutionFailed);
  many.push_back(many.front());  // duplicates do not count
  many.pop_back();
  many.pop_back();
  many.push_back(many.front());
  EXPECT_EQ(collect_resolved_addresses(many)->size(), 16u);
}

TEST(ResolvedAddressEquality, Ipv4IgnoresTheUnusedBytesAndNeverEqualsIpv6) {
  ResolvedAddress v4 = address("1.2.3.4");
  ResolvedAddress noisy = v4;
  // An IPv4 address uses only the first four bytes, so a change at index 10 must not affect
  // equality.
  noisy.bytes[10] = 0xAB;
  EXPECT_EQ(v4, noisy);
  ResolvedAddress v6 = ResolvedAddress::ipv6({1, 2, 3, 4});
  EXPECT_NE(v4, v6);
  EXPECT_LT(v4, v6);
}

}  // namespace
}  // namespace rararodar
