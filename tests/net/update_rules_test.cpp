#include "net/release_version.h"
#include "net/update_address.h"
#include "net/update_download.h"
#include "net/update_feed.h"
#include "net/update_kinds.h"

#include <gtest/gtest.h>

#include <string>

namespace rararodar {
namespace {

ReleaseVersion version(std::string_view text) {
  auto parsed = parse_semver(text);
  EXPECT_TRUE(parsed.has_value()) << text;
  return parsed.value_or(ReleaseVersion{});
}

TEST(ReleaseVersionTest, RejectsMalformedTexts) {
  for (std::string_view text : {"", "1.0", "1.0.0.0", "01.0.0", "1.00.0", "1.0.0-", "1.0.0+", "1.0.0-01",
                                "1.0.0-a..b", "1.0.0+a..b", "4294967296.0.0", "1.0.0-é", "v1.0.0", "1.0.0 ", "1..0"})
    EXPECT_EQ(kind_of(parse_semver(text)), UpdateErrorKind::VersionInvalid) << text;
  EXPECT_FALSE(parse_semver(std::string(129, '1')).has_value());
}

TEST(ReleaseVersionTest, AcceptsEdgeForms) {
  for (std::string_view text : {"1.0.0-0", "1.0.0+001", "4294967295.0.0", "1.0.0-x-y.7+b-1.2", "0.0.0"})
    EXPECT_TRUE(parse_semver(text).has_value()) << text;
  ReleaseVersion v = version("1.2.3-rc.4294967296.7+build.5");
  EXPECT_EQ(v.major, 1u);
  EXPECT_EQ(v.minor, 2u);
  EXPECT_EQ(v.patch, 3u);
  EXPECT_EQ(v.text, "1.2.3-rc.4294967296.7+build.5");
  ASSERT_EQ(v.pre_release.size(), 3u);
  EXPECT_EQ(std::get<std::string>(v.pre_release[1]), "4294967296");  // too large for a number: a text
  EXPECT_EQ(std::get<uint32_t>(v.pre_release[2]), 7u);
}

TEST(ReleaseVersionTest, OrdersByPrecedence) {
  const char* ascending[] = {"1.0.0-alpha",  "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta",
                             "1.0.0-beta.2", "1.0.0-beta.11", "1.0.0-rc.1",       "1.0.0",
                             "1.0.7-rc.1",   "1.0.7",         "1.0.10",           "1.2.0",
                             "2.0.0",        "10.0.0"};
  for (size_t i = 0; i + 1 < std::size(ascending); ++i) {
    EXPECT_EQ(compare_release_versions(version(ascending[i]), version(ascending[i + 1])), std::strong_ordering::less)
        << ascending[i] << " < " << ascending[i + 1];
    EXPECT_EQ(compare_release_versions(version(ascending[i + 1]), version(ascending[i])),
              std::strong_ordering::greater);
  }
  EXPECT_EQ(compare_release_versions(version("1.0.0+a"), version("1.0.0+b")), std::strong_ordering::equal);
  EXPECT_EQ(compare_release_versions(version("1.0.0-4294967296"), version("1.0.0-7")), std::strong_ordering::greater);
  EXPECT_EQ(compare_release_versions(version("1.0.0-B"), version("1.0.0-a")), std::strong_ordering::less);
}

// --- feed ---

constexpr std::string_view kPrefix = "https://releases.example.org/acct/repo/releases/download/";
const std::string kDigest = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";

struct FeedParts {
  std::string version = "<version>1.0.8</version>";
  std::string url_version = "1.0.8";
  std::string file = "Rararodar.Installer.deb";
  std::string checksum_attributes = "algorithm=\"SHA256\"";
  std::string digest = kDigest;
  std::string extra;  // more children of item
  std::string root_attributes;
};

std::string feed_of(const FeedParts& p) {
  return "<?xml version=\"1.0\"?>\n<item" + p.root_attributes + ">\n  " + p.version + "\n  <url>" +
         std::string(kPrefix) + "v" + p.url_version + "/" + p.file + "</url>\n  <checksum " +
         p.checksum_attributes + ">" + p.digest + "</checksum>" + p.extra + "\n</item>\n";
}

std::expected<UpdateFeedEntry, UpdateErrorKind> read_feed(std::string_view text) {
  return parse_update_feed(text, kPrefix);
}

TEST(UpdateFeedTest, ReadsAValidFeed) {
  auto entry = read_feed(feed_of({.version = "<version> \n\t1.0.8\u3000 </version>"}));
  ASSERT_TRUE(entry.has_value());
  EXPECT_EQ(entry->version.text, "1.0.8");
  EXPECT_EQ(entry->installer_url, std::string(kPrefix) + "v1.0.8/Rararodar.Installer.deb");
  EXPECT_EQ(std::to_integer<int>(entry->digest[0]), 0x9f);
  EXPECT_EQ(std::to_integer<int>(entry->digest[31]), 0x08);
}

TEST(UpdateFeedTest, AcceptedVariants) {
  std::string upper_digest = kDigest;
  for (char& c : upper_digest) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::pair<const char*, FeedParts> cases[] = {
      {"upper-case digest", {.digest = upper_digest}},
      {"comment splits the version", {.version = "<version>1.0<!-- c -->.8</version>"}},
      {"prefixed algorithm attribute", {.checksum_attributes = "xmlns:a=\"urn:x\" a:algorithm=\"SHA256\""}},
      {"other children and attributes ignored",
       {.extra = "<title>t</title><p:note xmlns:p=\"urn:y\"/><!-- note -->", .root_attributes = " kind=\"x\""}},
      {"build metadata repeated in the tag", {.version = "<version>1.0.8+build.5</version>", .url_version = "1.0.8+build.5"}},
  };
  for (const auto& [name, parts] : cases) EXPECT_TRUE(read_feed(feed_of(parts)).has_value()) << name;
}

TEST(UpdateFeedTest, RejectedDocuments) {
  std::string ok = feed_of({});
  std::string many_nodes;
  for (int i = 0; i < 130; ++i) many_nodes += "<x/>";
  std::string laughs = "<?xml version=\"1.0\"?><!DOCTYPE item [<!ENTITY lol \"lol\"><!ENTITY lol2 "
                       "\"&lol;&lol;&lol;&lol;&lol;&lol;\"><!ENTITY lol3 \"&lol2;&lol2;&lol2;&lol2;\">]>" +
                       feed_of({.version = "<version>1.0.8</version><title>&lol3;</title>"}).substr(22);
  const std::pair<const char*, std::string> cases[] = {
      {"empty", ""},
      {"too long", ok + std::string(65536 - ok.size() + 1, ' ')},
      {"not UTF-8", ok + "<!-- \xff -->"},
      {"malformed", "<item><version>1.0.8</item>"},
      {"DOCTYPE with nested entities", laughs},
      {"over 128 nodes", feed_of({.extra = many_nodes})},
      {"root not item", "<items/>"},
      {"root in a namespace", feed_of({.root_attributes = " xmlns=\"urn:x\""})},
      {"two versions", feed_of({.version = "<version>1.0.8</version><version>1.0.8</version>"})},
      {"version in a default namespace", feed_of({.version = "<version xmlns=\"urn:x\">1.0.8</version>"})},
      {"version with a prefix", feed_of({.version = "<p:version xmlns:p=\"urn:x\">1.0.8</p:version>"})},
      {"undeclared prefix", feed_of({.extra = "<q:x/>"})},
      {"element inside version", feed_of({.version = "<version>1.0.<b/>8</version>"})},
      {"url tag without build metadata", feed_of({.version = "<version>1.0.8+build.5</version>"})},
      {"url with another file", feed_of({.file = "Other.deb"})},
      {"algorithm sha256", feed_of({.checksum_attributes = "algorithm=\"sha256\""})},
      {"algorithm SHA-256", feed_of({.checksum_attributes = "algorithm=\"SHA-256\""})},
      {"algorithm with a space", feed_of({.checksum_attributes = "algorithm=\"SHA256 \""})},
      {"no algorithm", feed_of({.checksum_attributes = "kind=\"SHA256\""})},
      {"short digest", feed_of({.digest = kDigest.substr(2)})},
      {"digest not hex", feed_of({.digest = "g" + kDigest.substr(1)})},
  };
  for (const auto& [name, text] : cases)
    EXPECT_EQ(kind_of(read_feed(text)), UpdateErrorKind::FeedRejected) << name;
  EXPECT_EQ(kind_of(read_feed(feed_of({.version = "<version>1.0</version>", .url_version = "1.0"}))),
            UpdateErrorKind::VersionInvalid);
}

TEST(UpdateFeedTest, SizeBoundIsInclusive) {
  std::string ok = feed_of({});
  std::string padded = ok + std::string(65536 - ok.size(), ' ');
  ASSERT_EQ(padded.size(), 65536u);
  EXPECT_TRUE(read_feed(padded).has_value());
}

// --- address rule and allow-lists ---

TEST(UpdateAddressTest, AddressRule) {
  const std::pair<const char*, const char*> accepted[] = {
      {"https://Updates.Example.ORG/a/b", "updates.example.org"},
      {"https://updates.example.org:443/a", "updates.example.org"},
      {"https://updates.example.org", "updates.example.org"},
      {"https://a.localhost/x", "a.localhost"},
  };
  for (const auto& [address, host] : accepted) EXPECT_EQ(check_update_url_host(address).value_or(""), host) << address;
  for (const char* address :
       {"http://updates.example.org/a", "https://updates.example.org:8443/a", "https://user@updates.example.org/a",
        "https://1.2.3.4/a", "https://[::1]/a", "https://localhost/a", "https://LocalHost/a",
        "https://updates.example.org/a#f", "HTTPS://updates.example.org/a", "https://updates.example.org./a",
        "https://-bad.example.org/a", "https://updates.example.org/a\r\nX: y", "https://", "https://updates.example.org:/"})
    EXPECT_EQ(kind_of(check_update_url_host(address)), UpdateErrorKind::AddressRefused)
        << address;
  EXPECT_FALSE(check_update_url_host("https://e.org/" + std::string(2048, 'a')).has_value());
}

TEST(UpdateAddressTest, AllowLists) {
  auto feed = allow_list_for_url("https://Feed.Example.org/x");
  ASSERT_TRUE(feed.has_value());
  EXPECT_EQ(feed->hosts, std::vector<std::string>{"feed.example.org"});
  EXPECT_EQ(feed->max_redirects, 3);
  EXPECT_TRUE(allow_list_permits(*feed, "https://FEED.example.org/y").has_value());
  EXPECT_FALSE(allow_list_permits(*feed, "https://other.example.org/y").has_value());
  EXPECT_FALSE(allow_list_permits(*feed, "https://feed.example.org.evil.net/y").has_value());

  std::vector<std::string> hosts = {"r.example.org", "a1.example.org", "r.example.org"};
  auto release = allow_list_for_hosts(hosts, 3);
  ASSERT_TRUE(release.has_value());
  EXPECT_EQ(release->hosts, (std::vector<std::string>{"r.example.org", "a1.example.org"}));
  EXPECT_FALSE(allow_list_for_hosts({}, 3).has_value());
  EXPECT_FALSE(allow_list_for_hosts(hosts, 9).has_value());
  std::vector<std::string> literal = {"10.0.0.1"};
  EXPECT_FALSE(allow_list_for_hosts(literal, 3).has_value());
}

// --- one hop's pieces ---

TEST(UpdateRequestTargetTest, ParsesAndRefuses) {
  auto target = parse_request_target("https://R.Example.org:443?x=1");
  ASSERT_TRUE(target.has_value());
  EXPECT_EQ(target->host, "r.example.org");
  EXPECT_EQ(target->path, "/?x=1");
  EXPECT_EQ(parse_request_target("https://r.example.org").value().path, "/");
  for (const char* address : {"https://r.example.org:0443x/", "https://r.example.org:80/", "https://r.example.org/a b",
                              "https://r.example.org\\a", "https://u@r.example.org/", "http://r.example.org/"})
    EXPECT_EQ(kind_of(parse_request_target(address)), UpdateErrorKind::AddressRefused)
        << address;
}

TEST(UpdateResponseHeadTest, JudgesHeads) {
  struct Case {
    const char* name;
    std::string head;
    std::optional<UpdateErrorKind> error;
  };
  const Case cases[] = {
      {"plain 200", "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabc", std::nullopt},
      {"header names in any case", "HTTP/1.1 200\r\ncOnTeNt-LeNgTh:\t3 \r\n\r\n", std::nullopt},
      {"status needs a space after", "HTTP/1.1 200x\r\n\r\n", UpdateErrorKind::RequestInvalid},
      {"other protocol", "HTTP/1.0 200 OK\r\n\r\n", UpdateErrorKind::RequestInvalid},
      {"line without colon", "HTTP/1.1 200 OK\r\nbroken\r\n\r\n", UpdateErrorKind::RequestInvalid},
      {"two lengths", "HTTP/1.1 200 OK\r\nContent-Length: 1\r\nContent-Length: 1\r\n\r\n", UpdateErrorKind::RequestInvalid},
      {"length not digits", "HTTP/1.1 200 OK\r\nContent-Length: +1\r\n\r\n", UpdateErrorKind::RequestInvalid},
      {"length over the cap", "HTTP/1.1 200 OK\r\nContent-Length: 1073741825\r\n\r\n", UpdateErrorKind::TooLarge},
      {"gzip", "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: 1\r\n\r\n", UpdateErrorKind::RequestInvalid},
      {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n", UpdateErrorKind::RequestInvalid},
      {"two locations", "HTTP/1.1 302 Found\r\nLocation: https://a.org/\r\nlocation: https://b.org/\r\n\r\n",
       UpdateErrorKind::AddressRefused},
      {"empty location", "HTTP/1.1 302 Found\r\nLocation:  \r\n\r\n", UpdateErrorKind::AddressRefused},
      {"non-ASCII head", "HTTP/1.1 200 OK\r\nX: \xc3\xa9\r\n\r\n", UpdateErrorKind::RequestInvalid},
  };
  for (const Case& c : cases) {
    auto head = parse_response_head(c.head);
    if (c.error)
      EXPECT_EQ(kind_of(head), c.error) << c.name;
    else
      EXPECT_TRUE(head.has_value()) << c.name;
  }
  auto head = parse_response_head("HTTP/1.1 200 OK\r\nContent-Length: 3\r\nContent-Length : 9\r\n\r\nabc");
  ASSERT_TRUE(head.has_value());  // "Content-Length " with a space is another name
  EXPECT_EQ(head->status, 200);
  EXPECT_EQ(head->content_length, 3u);
  EXPECT_EQ(head->after_head.size(), 3u);
  EXPECT_FALSE(parse_response_head("HTTP/1.1 200 OK\r\nX: " + std::string(65536, 'a') + "\r\n\r\n").has_value());
}

ResolvedAddress literal(const char* text) { return ResolvedAddress::from_literal(text).value(); }

TEST(UpdatePinningTest, OrdersAndRefuses) {
  std::vector<ResolvedAddress> resolved = {literal("45.10.7.3"), literal("2a01:1::5"), literal("1.2.3.4"),
                                           literal("45.10.7.3")};
  auto pinned = pin_update_addresses(resolved);
  ASSERT_TRUE(pinned.has_value());
  EXPECT_EQ(*pinned, (std::vector<ResolvedAddress>{literal("1.2.3.4"), literal("45.10.7.3"), literal("2a01:1::5")}));

  for (const char* refused : {"10.0.0.1", "::1", "127.0.0.1", "2001:db8::1", "fe80::1", "255.255.255.255"}) {
    std::vector<ResolvedAddress> one = {literal("1.2.3.4"), literal(refused)};
    EXPECT_EQ(kind_of(pin_update_addresses(one)), UpdateErrorKind::NetworkFailure) << refused;
  }
  std::vector<ResolvedAddress> seventeen(17, literal("1.2.3.4"));  // counted as resolved, before duplicates go
  EXPECT_EQ(kind_of(pin_update_addresses(seventeen)), UpdateErrorKind::NetworkFailure);
  EXPECT_FALSE(pin_update_addresses({}).has_value());
}

}  // namespace
}  // namespace rararodar
