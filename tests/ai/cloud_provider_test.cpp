// Cloud providers over HTTPS, faked at 11.0.0.1 inside a network namespace made for this program
// (see run_in_network_namespace.sh): nothing here can reach another machine. Outside such a namespace the
// address is not local and every test skips.
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>

#include "ai/fake_provider_server.h"
#include "ai/model_catalog_fetch.h"
#include "ai/provider_ai_service.h"
#include "ai/provider_answers.h"
#include "ai/test_configurations.h"
#include "common/file_descriptor.h"
#include "net/test_pki.h"
#include "support/temp_folder.h"

namespace rararodar {
namespace {

constexpr std::array<uint8_t, 4> kProviderAddress{11, 0, 0, 1};
constexpr std::string_view kPurpose = "transformation-summarize";

// Binding TCP port 0 takes whatever port is free, so in practice this fails only where the address
// belongs to no local interface. SetUp turns that failure into a skip.
bool provider_address_is_local() {
  FileDescriptor probe(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  std::memcpy(&address.sin_addr, kProviderAddress.data(), 4);
  return ::bind(probe.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

// A test root and one server certificate naming every provider host.
struct ProviderPki {
  ProviderPki() {
    // The root has to exist first, because the server certificate is signed with it.
    root = test::issue_certificate({.common_name = "Test Root", .authority = true}, nullptr);
    // One certificate covers all three names, so a single context serves whichever provider a test
    // picks. A test for a further host needs its name here as well as in SetUp's lookup table.
    server = test::issue_certificate(
        {.common_name = "providers",
         .dns_names = {std::string(kOpenAiApiHost), std::string(kAnthropicApiHost),
                       std::string(kGeminiDeveloperApiHost)}},
        &root);
    anchors = TrustAnchors::from_pem(test::to_pem(root.certificate.get()));
    context = SSL_CTX_new(TLS_server_method());
    SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
    // OpenSSL takes its own references to the certificate and key, so the context and `server` can
    // be released in either order.
    SSL_CTX_use_certificate(context, server.certificate.get());
    SSL_CTX_use_PrivateKey(context, server.key.get());
  }
  ~ProviderPki() { SSL_CTX_free(context); }
  test::Issued root;
  test::Issued server;
  std::shared_ptr<const TrustAnchors> anchors;
  SSL_CTX* context = nullptr;
};

class CloudProviderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // GTEST_SKIP returns from SetUp and the test body is then not run, so no body meets an empty
    // `server_`.
    if (!provider_address_is_local()) GTEST_SKIP() << "needs the network namespace of run_in_network_namespace.sh";
    for (std::string_view host : {kOpenAiApiHost, kAnthropicApiHost, kGeminiDeveloperApiHost}) {
      lookup_->add(std::string(host), {kProviderAddress});
    }
    server_.emplace(kProviderAddress, 0, pki_.context);
  }

  // The service gets a pointer to `resolver_`, so it must not outlive the fixture. The policy
  // factory holds its own share of the anchors and makes a fresh policy on each call.
  AiNetworkAccess network() {
    auto anchors = pki_.anchors;
    return AiNetworkAccess{&resolver_, [anchors] { return new_certificate_policy(anchors); }};
  }
  // Each server listens on a port of its own, so no test waits for another's closed port.
  std::string url(std::string_view host) { return "https://" + std::string(host) + ":" + std::to_string(server_->port()); }
  AiTransportContext context() { return AiTransportContext{resolver_, new_certificate_policy(pki_.anchors)}; }

  // Members are destroyed in reverse order. The server borrows the raw SSL_CTX owned here, so this
  // member must stay above `server_` to outlive its thread.
  ProviderPki pki_;
  std::shared_ptr<test::TableHostLookup> lookup_ = std::make_shared<test::TableHostLookup>();
  // Shares `lookup_`, so hosts added there in SetUp are the ones it resolves and the tests can
  // count its lookups.
  NameResolver resolver_{lookup_};
  std::optional<test::FakeProviderServer> server_;
  test::TempFolder folder_{"ai-cloud"};
};

TEST_F(CloudProviderTest, AConsentedRequestGoesOverVerifiedTlsWithItsKey) {
  auto ai = build_ai_service(
      {test::provider_configuration(AiProviderKind::OpenAI, url(kOpenAiApiHost), "gpt-4o", "sk-test-key"),
       std::nullopt},
      folder_.path() / "ai-consent.json", network());
  server_->answer(test::http_answer(200, provider_answers::kOpenAi));

  // Consent is asked for before anything else: without it the call fails and the server should not
  // even see a connection.
  EXPECT_EQ(ai->generate_text(kPurpose, "hello").error(), NetworkErrorKind::ConsentNotGranted);
  EXPECT_EQ(server_->connections(), 0);

  ASSERT_TRUE(ai->set_consent(kPurpose, true).has_value());
  auto answer = ai->generate_text(kPurpose, "hello");
  ASSERT_TRUE(answer.has_value()) << testing::PrintToString(answer.error());
  EXPECT_EQ(answer->text, "Hello! How can I assist you today?");
  // The server logs a request before answering it, so once the client holds the answer the log is
  // complete. Exactly one entry also shows that the refused call left nothing queued.
  ASSERT_EQ(server_->requests().size(), 1u);
  const std::string request = server_->requests()[0];
  EXPECT_TRUE(request.starts_with("POST /v1/chat/completions HTTP/1.1\r\n")) << request;
  EXPECT_NE(request.find("Host: " + url(kOpenAiApiHost).substr(8) + "\r\n"), std::string::npos);
  EXPECT_NE(request.find("Authorization: Bearer sk-test-key\r\n"), std::string::npos);
}

TEST_F(CloudProviderTest, TheHostLineNamesOnlyAPortThatIsNotTheDefault) {
  // The one test on 443: a second listener there would wait for this one's closed connections.
  server_.emplace(kProviderAddress, 443, pki_.context);
  server_->answer(test::http_answer(200, provider_answers::kOpenAi));
  auto ai = build_ai_service(
      {test::provider_configuration(AiProviderKind::OpenAI, "https://api.openai.com", "gpt-4o", "sk-test-key"),
       std::nullopt},
      folder_.path() / "ai-consent.json", network());
  ASSERT_TRUE(ai->set_consent(kPurpose, true).has_value());
  ASSERT_TRUE(ai->generate_text(kPurpose, "hello").has_value());
  ASSERT_EQ(server_->requests().size(), 1u);
  // The line breaks on both sides pin the whole line, so "Host: api.openai.com:443" would not
  // match.
  EXPECT_NE(server_->requests()[0].find("\r\nHost: api.openai.com\r\n"), std::string::npos) << server_->requests()[0];
}

TEST_F(CloudProviderTest, ARedirectIsRefusedWithoutAskingForTheNameAgain) {
  auto ai = build_ai_service(
      {test::provider_configuration(AiProviderKind::OpenAI, url(kOpenAiApiHost), "gpt-4o", "sk-test-key"),
       std::nullopt},
      folder_.path() / "ai-consent.json", network());
  ASSERT_TRUE(ai->set_consent(kPurpose, true).has_value());
  server_->answer("HTTP/1.1 302 Found\r\nLocation: https://elsewhere.test/\r\nContent-Length: 0\r\n\r\n");
  EXPECT_EQ(ai->generate_text(kPurpose, "hello").error(), NetworkErrorKind::RedirectRefused);
  // The table counts a lookup before it searches for the name, so following the redirect to the
  // unknown elsewhere.test would raise this to 2.
  EXPECT_EQ(lookup_->lookups(), 1);
}

// Builds one listing page with ids numbered from `first`. For example, (4, 2, nullopt) lists
// claude-m4 and claude-m5 with has_more false and last_id null, while a `next` of "p2" gives
// has_more true and last_id "p2".
std::string anthropic_page(int first, int count, std::optional<std::string> next) {
  std::string page = R"({"data":[)";
  for (int i = 0; i < count; ++i) {
    page += std::string(i ? "," : "") + R"({"type":"model","id":"claude-m)" + std::to_string(first + i) + R"("})";
  }
  page += std::string("],\"has_more\":") + (next ? "true" : "false") + ",\"last_id\":" +
          (next ? "\"" + *next + "\"" : "null") + "}";
  return page;
}

// The cursor of a catalog request, or "" for the first page.
std::string cursor_of(const std::string& request, std::string_view key) {
  // Marks the end of the request target. A key found beyond it lies in the headers or body and
  // does not count as a cursor.
  const size_t line_end = request.find(" HTTP/1.1");
  const size_t at = request.find(std::string(key) + "=");
  if (at == std::string::npos || at > line_end) return {};
  // The value runs to the end of the target, so "GET /x?after_id=p2 HTTP/1.1" gives "p2". A
  // parameter placed after the key would come back as part of the value.
  const size_t start = at + key.size() + 1;
  return request.substr(start, line_end - start);
}

// Each row scripts a server through `page`, which maps the cursor received to the next answer. The
// request count shows where the client stopped: a repeated cursor is noticed on the second answer,
// and 200 + 57 models exceed the limit only when counted over both pages.
TEST_F(CloudProviderTest, PagedListingsStopAtTheirLimits) {
  struct Case {
    const char* name;
    AiProviderKind kind;
    std::function<std::string(const std::string& cursor)> page;
    // No value means the listing must succeed. `models` is compared only in that case, so the
    // failing rows leave it at 0.
    std::optional<NetworkErrorKind> kind_expected;
    size_t requests;
    size_t models;
  } cases[] = {
      {"two pages merge", AiProviderKind::Anthropic,
       [](const std::string& c) { return c.empty() ? anthropic_page(1, 3, "p2") : anthropic_page(4, 2, std::nullopt); },
       std::nullopt, 2, 5},
      {"a repeated cursor is a loop", AiProviderKind::Anthropic,
       [](const std::string& c) { return anthropic_page(c.empty() ? 1 : 10, 1, "same"); },
       NetworkErrorKind::MalformedAnswer, 2, 0},
      {"a ninth page is too many", AiProviderKind::Anthropic,
       [](const std::string& c) {
         // The first request gives page 1 with cursor "p1", then "p1" gives page 2 with "p2", and
         // so on. The eighth answer still offers "p8", so the client must give up after 8
         // requests.
         const int n = c.empty() ? 1 : std::stoi(c.substr(1)) + 1;
         return anthropic_page(n, 1, "p" + std::to_string(n));
       },
       NetworkErrorKind::TooLarge, 8, 0},
      {"257 models are too many", AiProviderKind::Anthropic,
       [](const std::string& c) { return c.empty() ? anthropic_page(1, 200, "p2") : anthropic_page(201, 57, std::nullopt); },
       NetworkErrorKind::TooLarge, 2, 0},
      {"gemini repeats its page token", AiProviderKind::Gemini,
       [](const std::string&) {
         // The cursor is ignored, so the second answer offers the same token "T" that was just
         // used.
         return std::string(R"({"models":[{"name":"models/gemini-2.5-flash","supportedGenerationMethods":["generateContent"]}],"nextPageToken":"T"})");
       },
       NetworkErrorKind::MalformedAnswer, 2, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const bool gemini = c.kind == AiProviderKind::Gemini;
    const std::string key_name = gemini ? "pageToken" : "after_id";
    // Replacing the server first joins the old one's thread, then starts with an empty request log
    // and a new port. `url` must therefore be called after this.
    server_.emplace(kProviderAddress, 0, pki_.context);
    // The responder refers to this iteration's `c` and `key_name`, so it may run only while the
    // iteration lasts.
    server_->respond_with([&](const std::string& request) { return test::http_answer(200, c.page(cursor_of(request, key_name))); });
    auto configuration = test::provider_configuration(
        c.kind, url(gemini ? kGeminiDeveloperApiHost : kAnthropicApiHost),
        gemini ? "gemini-2.5-flash" : "claude-m1", "key");
    auto catalog = fetch_model_catalog(context(), configuration, NeverCancelled{});
    EXPECT_EQ(server_->requests().size(), c.requests);
    if (c.kind_expected) {
      ASSERT_FALSE(catalog.has_value());
      EXPECT_EQ(catalog.error(), *c.kind_expected);
    } else {
      ASSERT_TRUE(catalog.has_value()) << testing::PrintToString(catalog.error());
      EXPECT_EQ(catalog->size(), c.models);
    }
  }
}

}  // namespace
}  // namespace rararodar
