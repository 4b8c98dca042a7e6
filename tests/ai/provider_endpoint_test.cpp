/*
 * Sends URL text through parse_provider_base_url and checks the parts it is split into, or the
 * error kind of a refusal. Endpoints, parsed or filled in by hand, then go through endpoint_text,
 * the two join functions and validate_ai_endpoint. Two refusals are kept apart: malformed means
 * the text or a field breaks the required form, while not allowed means a well-formed endpoint
 * that the provider may not use, such as plain HTTP to a host that is not loopback.
 */
#include "ai/provider_endpoint.h"

#include <gtest/gtest.h>

#include <optional>

#include "ai/ai_error_kind.h"

namespace rararodar {
namespace {

using Kind = AiProviderKind;

// Holds the expected parts after normalising, so host is in lower case and without IPv6 brackets,
// and port is filled in even if the URL gives none.
struct ParsedUrl {
  Kind provider;
  std::string_view url;
  std::string_view host;
  uint16_t port;
  std::string_view path;
};

TEST(ProviderBaseUrl, AcceptedUrlsAreSplitAndNormalised) {
  // A missing port comes from the scheme, 443 for https and 80 for http. A plus sign or leading
  // zeros in the port are accepted: +11434 gives 11434 and 065535 gives 65535. One trailing slash
  // is dropped, so /proxy/ becomes /proxy. The private network address passes only because it uses
  // https.
  const ParsedUrl cases[] = {
      {Kind::Ollama, "http://127.0.0.1:11434/", "127.0.0.1", 11434, ""},
      {Kind::Ollama, "http://LocalHost:11434", "localhost", 11434, ""},
      {Kind::Ollama, "http://[::1]:11434", "::1", 11434, ""},
      {Kind::Ollama, "http://127.0.0.1:+11434", "127.0.0.1", 11434, ""},
      {Kind::Ollama, "https://192.168.1.5:11434", "192.168.1.5", 11434, ""},
      {Kind::Ollama, "https://Models.Example.org/proxy/", "models.example.org", 443, "/proxy"},
      {Kind::Ollama, "http://localhost/a/b~c:d", "localhost", 80, "/a/b~c:d"},
      {Kind::Ollama, "https://h.example:1", "h.example", 1, ""},
      {Kind::Ollama, "https://h.example:065535", "h.example", 65535, ""},
      {Kind::OpenAI, "https://api.openai.com", "api.openai.com", 443, ""},
      {Kind::Gemini, "https://aiplatform.googleapis.com", "aiplatform.googleapis.com", 443, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    auto endpoint = parse_provider_base_url(c.provider, c.url);
    ASSERT_TRUE(endpoint.has_value());
    EXPECT_EQ(endpoint->host, c.host);
    EXPECT_EQ(endpoint->port, c.port);
    EXPECT_EQ(endpoint->path, c.path);
  }
}

TEST(ProviderBaseUrl, RefusedUrlsGiveTheirKind) {
  // The scheme must be in lower case although the host need not be. Port numbers run from 1 to
  // 65535, so 0 and 65536 fail. The last two URLs are well formed and fail only because they use
  // plain HTTP to a host that is not loopback.
  const std::pair<std::string_view, NetworkErrorKind> cases[] = {
      {"HTTP://127.0.0.1:11434", ai_error::kMalformedEndpoint},
      {"ftp://127.0.0.1", ai_error::kMalformedEndpoint},
      {"http://", ai_error::kMalformedEndpoint},
      {"127.0.0.1:11434", ai_error::kMalformedEndpoint},
      {"http://::1:11434", ai_error::kMalformedEndpoint},
      {"http://[::1", ai_error::kMalformedEndpoint},
      {"http://[not-v6]:1", ai_error::kMalformedEndpoint},
      {"http://127.0.0.1:0", ai_error::kMalformedEndpoint},
      {"http://127.0.0.1:65536", ai_error::kMalformedEndpoint},
      {"http://127.0.0.1:", ai_error::kMalformedEndpoint},
      {"http://127.0.0.1:+", ai_error::kMalformedEndpoint},
      {"http://127.0.0.1:-1", ai_error::kMalformedEndpoint},
      {"http://localhost./", ai_error::kMalformedEndpoint},
      {"http://user@localhost", ai_error::kMalformedEndpoint},
      {"http://localhost/a?b=c", ai_error::kMalformedEndpoint},
      {"http://localhost/a#b", ai_error::kMalformedEndpoint},
      {"http://local\\host", ai_error::kMalformedEndpoint},
      {"http://-bad.example", ai_error::kMalformedEndpoint},
      {"http://localhost/proxy//", ai_error::kMalformedEndpoint},
      {"http://localhost/a/../b", ai_error::kMalformedEndpoint},
      {"http://localhost/a/./b", ai_error::kMalformedEndpoint},
      {"http://localhost/a b", ai_error::kMalformedEndpoint},
      {"http://caf\xC3\xA9.local", ai_error::kMalformedEndpoint},
      {"http://192.168.1.5:11434", ai_error::kEndpointNotAllowed},
      {"http://example.org", ai_error::kEndpointNotAllowed},
  };
  for (const auto& [url, kind] : cases) {
    SCOPED_TRACE(url);
    // Ollama is used throughout because it accepts hosts of the user's choice, so the form of the
    // URL decides and not a fixed host name.
    auto endpoint = parse_provider_base_url(Kind::Ollama, url);
    ASSERT_FALSE(endpoint.has_value());
    EXPECT_EQ(endpoint.error(), kind);
  }
  EXPECT_EQ(parse_provider_base_url(Kind::Ollama, std::string(2049, 'a')).error(), ai_error::kMalformedEndpoint);
  // The length 16 is given explicitly because the text contains a NUL byte, at which a plain C
  // string would end. A parser that stopped there would see only ::1 and accept the address.
  EXPECT_EQ(parse_provider_base_url(Kind::Ollama, std::string("http://[::1\0x]:1", 16)).error(),
            ai_error::kMalformedEndpoint);
}

TEST(ProviderBaseUrl, CloudProvidersTakeOnlyTheirOwnHostOverHttps) {
  // The host is right here and only the scheme is wrong. The next three cases use https with a
  // host that belongs to another provider or to none.
  EXPECT_EQ(parse_provider_base_url(Kind::OpenAI, "http://api.openai.com").error(), ai_error::kEndpointNotAllowed);
  EXPECT_EQ(parse_provider_base_url(Kind::OpenAI, "https://api.anthropic.com").error(), ai_error::kEndpointNotAllowed);
  EXPECT_EQ(parse_provider_base_url(Kind::Anthropic, "https://localhost").error(), ai_error::kEndpointNotAllowed);
  EXPECT_EQ(parse_provider_base_url(Kind::Gemini, "https://api.openai.com").error(), ai_error::kEndpointNotAllowed);
  // Gemini has two accepted hosts: this one and the aiplatform host in the table above.
  EXPECT_TRUE(parse_provider_base_url(Kind::Gemini, "https://generativelanguage.googleapis.com").has_value());
  EXPECT_TRUE(parse_provider_base_url(Kind::Anthropic, "https://api.anthropic.com").has_value());
}

TEST(EndpointText, LeavesOutTheDefaultPortAndBracketsIpv6) {
  // The fields are given in the order scheme, host, path, port. Whether a port is left out depends
  // on the scheme: 443 disappears with https and 80 with http, while 8443 stays.
  EXPECT_EQ(endpoint_text(AiEndpoint{"http", "127.0.0.1", "", 11434}), "http://127.0.0.1:11434");
  EXPECT_EQ(endpoint_text(AiEndpoint{"https", "::1", "/api", 443}), "https://[::1]/api");
  EXPECT_EQ(endpoint_text(AiEndpoint{"http", "localhost", "/x", 80}), "http://localhost/x");
  EXPECT_EQ(endpoint_text(AiEndpoint{"https", "api.openai.com", "", 8443}), "https://api.openai.com:8443");
}

TEST(JoinEndpointPath, PutsExactlyOneSlashBetweenBaseAndRequestPath) {
  auto base = parse_provider_base_url(Kind::Ollama, "http://127.0.0.1:11434/proxy/");
  ASSERT_TRUE(base.has_value());
  // Parsing has already reduced the base path to /proxy, so appending /api/generate leaves a
  // single slash between them.
  auto joined = join_endpoint_path(*base, Kind::Ollama, "/api/generate");
  ASSERT_TRUE(joined.has_value());
  EXPECT_EQ(joined->path, "/proxy/api/generate");

  auto bare = parse_provider_base_url(Kind::Ollama, "http://127.0.0.1:11434");
  EXPECT_EQ(join_endpoint_path(*bare, Kind::Ollama, "/api/tags")->path, "/api/tags");
  // A request path without its leading slash is refused; the slash is not added for the caller.
  EXPECT_EQ(join_endpoint_path(*bare, Kind::Ollama, "api/tags").error(), ai_error::kMalformedEndpoint);
  EXPECT_EQ(join_endpoint_path(*bare, Kind::Ollama, "/api/../tags").error(), ai_error::kMalformedEndpoint);
}

TEST(JoinEndpointPath, AppendsACheckedQuery) {
  auto base = parse_provider_base_url(Kind::Anthropic, "https://api.anthropic.com");
  // The query ends up in the path field after a question mark. It must arrive encoded already: %20
  // is kept as it is, and a raw space is refused below.
  auto joined = join_endpoint_path_with_query(*base, Kind::Anthropic, "/v1/models", "after_id=abc%20d");
  ASSERT_TRUE(joined.has_value());
  EXPECT_EQ(joined->path, "/v1/models?after_id=abc%20d");
  // The ban on two dots in a row covers the query too, not only the path.
  EXPECT_EQ(join_endpoint_path_with_query(*base, Kind::Anthropic, "/v1/models", "a=..").error(),
            ai_error::kMalformedEndpoint);
  EXPECT_EQ(join_endpoint_path_with_query(*base, Kind::Anthropic, "/v1/models", "a=b c").error(),
            ai_error::kMalformedEndpoint);
  // An empty query is an error, so a caller without one has to use join_endpoint_path.
  EXPECT_EQ(join_endpoint_path_with_query(*base, Kind::Anthropic, "/v1/models", "").error(),
            ai_error::kMalformedEndpoint);
  EXPECT_EQ(join_endpoint_path_with_query(*base, Kind::Anthropic, "/v1/models", std::string(1025, 'a')).error(),
            ai_error::kMalformedEndpoint);
}

TEST(ValidateAiEndpoint, ChecksHostsThatNoUrlWouldProduce) {
  // These endpoints are filled in by hand and never pass the URL parser, so the validator has to
  // check each field itself.
  EXPECT_EQ(validate_ai_endpoint(AiEndpoint{"https", "", "", 443}, Kind::Ollama).error(), ai_error::kMalformedEndpoint);
  // The literal is split because a hex escape takes every hex digit that follows, and the letter b
  // would become part of it.
  EXPECT_EQ(validate_ai_endpoint(AiEndpoint{"https", "a\x01" "b", "", 443}, Kind::Ollama).error(),
            ai_error::kMalformedEndpoint);
  EXPECT_EQ(validate_ai_endpoint(AiEndpoint{"https", "fe80::1%eth0", "", 443}, Kind::Ollama).error(),
            ai_error::kMalformedEndpoint);
  EXPECT_EQ(validate_ai_endpoint(AiEndpoint{"https", "example.org", "api", 443}, Kind::Ollama).error(),
            ai_error::kMalformedEndpoint);
  // This endpoint also uses plain HTTP to a host that is not loopback. The port error is the one
  // reported, so form is checked before permission.
  EXPECT_EQ(validate_ai_endpoint(AiEndpoint{"http", "example.org", "", 0}, Kind::Ollama).error(),
            ai_error::kMalformedEndpoint);
  // A query is accepted inside the path because the join functions store it there, though a raw
  // space in it is still refused.
  EXPECT_TRUE(validate_ai_endpoint(AiEndpoint{"http", "::1", "/a?b=c", 11434}, Kind::Ollama).has_value());
  EXPECT_EQ(validate_ai_endpoint(AiEndpoint{"http", "::1", "/a?b c", 11434}, Kind::Ollama).error(),
            ai_error::kMalformedEndpoint);
  // Loopback by its exact spelling only.
  EXPECT_EQ(validate_ai_endpoint(AiEndpoint{"http", "127.0.0.2", "", 11434}, Kind::Ollama).error(),
            ai_error::kEndpointNotAllowed);
}

}  // namespace
}  // namespace rararodar
