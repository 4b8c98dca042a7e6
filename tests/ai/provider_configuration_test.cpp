/*
 * Builds provider configurations from settings and keys, and checks the host, model, key and
 * request path that result. The build and build_error helpers fix the remaining arguments, so only
 * settings and keys vary between cases. The validation and consent tests start from a valid Ollama
 * configuration and alter a copy of it to see which error, or which consent digest, comes out.
 * Model id rules are tested apart, once for validity and once for equality.
 */
#include "ai/provider_configuration.h"

#include <gtest/gtest.h>

#include <string>

#include "ai/ai_error_kind.h"
#include "ai/model_id_rules.h"
#include "common/digest.h"

namespace rararodar {
namespace {

using Kind = AiProviderKind;

// gtest's ASSERT macros need a void function, so a failed build is recorded with EXPECT and an
// empty configuration is returned. The calling test then carries on.
AiConfiguration build(const AppSettings& settings, const AiApiKeys& keys) {
  auto built = build_ai_provider_configuration(settings, keys, kConsentDisclosureIdentifier, 30, 0);
  EXPECT_TRUE(built.has_value()) << (built ? 0 : static_cast<int>(built.error()));
  return built ? std::move(*built) : AiConfiguration{};
}

// 255 stands for "no error". If the build succeeds against expectation, the caller's comparison
// fails as well, and error() is never read from a result that holds a value.
NetworkErrorKind build_error(const AppSettings& settings, const AiApiKeys& keys) {
  auto built = build_ai_provider_configuration(settings, keys, kConsentDisclosureIdentifier, 30, 0);
  EXPECT_FALSE(built.has_value());
  return built ? NetworkErrorKind{255} : built.error();
}

// The digest test below spells out the default model and endpoint obtained here, so changing those
// defaults makes it fail.
AiProviderConfiguration ollama_configuration() {
  AppSettings settings = default_settings();
  settings.selected_ai_provider = Kind::Ollama;
  return build(settings, {}).text;
}

TEST(BuildAiConfiguration, TakesModelHostAndKeyOfTheSelectedProvider) {
  AppSettings settings = default_settings();
  // Only two providers have a key, so taking the key of the wrong provider would show. The same
  // settings object is changed step by step, and each build sees the earlier changes too.
  AiApiKeys keys{.gemini = SecretBuffer("gem-key"), .openai = std::nullopt, .openai_image = std::nullopt,
                 .anthropic = SecretBuffer("ant-key")};

  settings.selected_ai_provider = Kind::Gemini;
  settings.gemini_api_backend = GeminiApiBackend::VertexAi;
  settings.gemini_model_id = "gemini-3.5-flash";
  AiConfiguration vertex = build(settings, keys);
  EXPECT_EQ(vertex.text.endpoint.host, kVertexAiHost);
  EXPECT_EQ(vertex.text.model_id, "gemini-3.5-flash");
  EXPECT_EQ(vertex.text.api_key->view(), "gem-key");
  EXPECT_EQ(gemini_backend_name(vertex.text), "VertexAi");
  EXPECT_EQ(text_endpoint(vertex.text)->path, "/v1/publishers/google/models/gemini-3.5-flash:generateContent");

  // Only the backend changes: model and key carry over, while the host and the path prefix follow
  // the backend.
  settings.gemini_api_backend = GeminiApiBackend::DeveloperApi;
  AiConfiguration developer = build(settings, keys);
  EXPECT_EQ(developer.text.endpoint.host, kGeminiDeveloperApiHost);
  EXPECT_EQ(gemini_backend_name(developer.text), "DeveloperApi");
  EXPECT_EQ(text_endpoint(developer.text)->path, "/v1beta/models/gemini-3.5-flash:generateContent");

  settings.selected_ai_provider = Kind::Anthropic;
  AiConfiguration anthropic = build(settings, keys);
  EXPECT_EQ(anthropic.text.api_key->view(), "ant-key");
  EXPECT_EQ(gemini_backend_name(anthropic.text), "not-applicable");
  EXPECT_EQ(text_endpoint(anthropic.text)->path, "/v1/messages");
  // Text and image endpoints are resolved separately, so a provider that works for text can still
  // fail here.
  EXPECT_EQ(image_endpoint(anthropic.text).error(), ai_error::kNoImageEndpoint);

  settings.selected_ai_provider = Kind::Ollama;
  settings.ollama_base_url = "http://127.0.0.1:11434/proxy/";
  AiConfiguration ollama = build(settings, keys);
  // Ollama gets no key even though the key set is not empty.
  EXPECT_FALSE(ollama.text.api_key.has_value());
  // The slash that ends the base path and the one that starts the request path become one: /proxy/
  // and /api/generate give /proxy/api/generate.
  EXPECT_EQ(text_endpoint(ollama.text)->path, "/proxy/api/generate");
}

TEST(BuildAiConfiguration, CloudProvidersNeedAPrintableKey) {
  AppSettings settings = default_settings();
  settings.selected_ai_provider = Kind::OpenAI;
  // A missing key, one with a space, an empty one and one that is too long all give the same
  // error, already when the configuration is built.
  EXPECT_EQ(build_error(settings, {}), ai_error::kCredentialRefused);
  EXPECT_EQ(build_error(settings, AiApiKeys{.openai = SecretBuffer("has space")}), ai_error::kCredentialRefused);
  EXPECT_EQ(build_error(settings, AiApiKeys{.openai = SecretBuffer("")}), ai_error::kCredentialRefused);
  EXPECT_EQ(build_error(settings, AiApiKeys{.openai = SecretBuffer(std::string(65537, 'k'))}),
            ai_error::kCredentialRefused);
  // 65536 bytes is the longest key accepted; the case above has one byte more.
  EXPECT_TRUE(build_ai_provider_configuration(settings, AiApiKeys{.openai = SecretBuffer(std::string(65536, 'k'))},
                                              kConsentDisclosureIdentifier, 30, 0)
                  .has_value());
}

TEST(BuildAiConfiguration, ImageConfigurationOnlyThroughOpenAiWithAKey) {
  AppSettings settings = default_settings();
  settings.selected_ai_provider = Kind::Ollama;
  // An OpenAI key alone does not enable images: Ollama is selected and no image provider is set.
  EXPECT_FALSE(build(settings, AiApiKeys{.openai = SecretBuffer("sk-1")}).image.has_value());

  settings.image_generation_provider = Kind::OpenAI;
  // Without any key the image part is left out, but the build succeeds because the Ollama text
  // part is complete.
  EXPECT_FALSE(build(settings, {}).image.has_value());

  AiConfiguration with_image_key = build(settings, AiApiKeys{.openai_image = SecretBuffer("sk-image")});
  ASSERT_TRUE(with_image_key.image.has_value());
  EXPECT_EQ(with_image_key.image->model_id, kOpenAiImageModelId);
  EXPECT_EQ(with_image_key.image->api_key->view(), "sk-image");
  EXPECT_EQ(image_endpoint(*with_image_key.image)->path, "/v1/images/generations");

  // The separate image key is only a fallback: with both present the chat key wins.
  AiConfiguration prefers_chat_key =
      build(settings, AiApiKeys{.openai = SecretBuffer("sk-chat"), .openai_image = SecretBuffer("sk-image")});
  EXPECT_EQ(prefers_chat_key.image->api_key->view(), "sk-chat");

  // A refused image key fails the whole build.
  EXPECT_EQ(build_error(settings, AiApiKeys{.openai_image = SecretBuffer("bad key")}), ai_error::kCredentialRefused);

  // No separate image provider: the selected one decides.
  settings.image_generation_provider.reset();
  settings.selected_ai_provider = Kind::OpenAI;
  EXPECT_TRUE(build(settings, AiApiKeys{.openai = SecretBuffer("sk-chat")}).image.has_value());
}

TEST(ValidateAiConfiguration, ChecksModelEndpointTimeoutAndIdentifierInThatOrder) {
  AiProviderConfiguration base = ollama_configuration();
  auto error_of = [](const AiProviderConfiguration& c) {
    auto valid = validate_ai_provider_configuration(c);
    return valid ? NetworkErrorKind{255} : valid.error();
  };
  EXPECT_EQ(error_of(base), NetworkErrorKind{255});

  // Each change is applied to a fresh copy of base, so no case affects the next.
  auto with = [&](auto change) {
    AiProviderConfiguration c = base;
    change(c);
    return error_of(c);
  };
  EXPECT_EQ(with([](auto& c) { c.model_id = std::string(128, 'm'); }), NetworkErrorKind{255});
  EXPECT_EQ(with([](auto& c) { c.model_id = std::string(129, 'm'); }), ai_error::kInvalidModelId);
  EXPECT_EQ(with([](auto& c) { c.model_id = ""; }), ai_error::kInvalidModelId);
  EXPECT_EQ(with([](auto& c) { c.model_id = "a..b"; }), ai_error::kInvalidModelId);
  EXPECT_EQ(with([](auto& c) { c.model_id = "/llama3"; }), ai_error::kInvalidModelId);
  // This check is looser than is_valid_model_id, which refuses the same id for Ollama further
  // down.
  EXPECT_EQ(with([](auto& c) { c.model_id = "llama3/"; }), NetworkErrorKind{255});
  EXPECT_EQ(with([](auto& c) { c.timeout_seconds = 120; }), NetworkErrorKind{255});
  // The limit is 120 seconds exactly, so one nanosecond more is out of range. Looking at the
  // seconds alone would miss this.
  EXPECT_EQ(with([](auto& c) { c.timeout_seconds = 120; c.timeout_nanoseconds = 1; }), ai_error::kTimeoutOutOfRange);
  EXPECT_EQ(with([](auto& c) { c.timeout_seconds = 0; }), ai_error::kTimeoutOutOfRange);
  EXPECT_EQ(with([](auto& c) { c.consent_disclosure_identifier = "7C1E94B2D05A4F38A6E2B9D17F4C0E85"; }),
            ai_error::kConsentStateUnusable);
  // Removing one character is enough for refusal; a prefix of the identifier does not pass.
  EXPECT_EQ(with([](auto& c) { c.consent_disclosure_identifier.pop_back(); }), ai_error::kConsentStateUnusable);
  // The first fault found wins.
  EXPECT_EQ(with([](auto& c) {
              c.model_id = "";
              c.timeout_seconds = 0;
            }),
            ai_error::kInvalidModelId);
  // The endpoint fault is reported although the timeout is wrong too, because the endpoint is
  // checked first.
  EXPECT_EQ(with([](auto& c) {
              c.endpoint.scheme = "ftp";
              c.timeout_seconds = 0;
            }),
            ai_error::kMalformedEndpoint);
}

TEST(ModelIdRules, StrictRuleFollowsEachProvidersAlphabet) {
  struct Case {
    Kind kind;
    std::string_view id;
    bool valid;
  };
  // For Ollama one slash may separate two parts, but a second or a trailing one is refused. Gemini
  // ids take neither slash nor colon, while OpenAI ids may contain colons. The Anthropic cases
  // also refuse a leading hyphen, a trailing dot and a double dot.
  const Case cases[] = {
      {Kind::Ollama, "library/llama3:8b", true},
      {Kind::Ollama, "a/b/c", false},
      {Kind::Ollama, "llama3/", false},
      {Kind::Gemini, "gemini-2.5-flash", true},
      {Kind::Gemini, "gemini:2", false},
      {Kind::Gemini, "models/gemini", false},
      {Kind::OpenAI, "ft:gpt-4o:org", true},
      {Kind::OpenAI, "gpt 4o", false},
      {Kind::Anthropic, "claude-x_1.0", true},
      {Kind::Anthropic, "-claude", false},
      {Kind::Anthropic, "claude.", false},
      {Kind::Anthropic, "claude..x", false},
      {Kind::Anthropic, "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(is_valid_model_id(c.kind, c.id), c.valid);
  }
  // 128 characters is the longest id accepted.
  EXPECT_TRUE(is_valid_model_id(Kind::OpenAI, std::string(128, 'a')));
  EXPECT_FALSE(is_valid_model_id(Kind::OpenAI, std::string(129, 'a')));
}

TEST(ModelIdRules, ComparisonIgnoresAsciiCaseAndOllamasLatestTag) {
  EXPECT_TRUE(model_ids_equal(Kind::OpenAI, "GPT-4o", "gpt-4O"));
  EXPECT_FALSE(model_ids_equal(Kind::OpenAI, "gpt-4o", "gpt-4o:latest"));
  // For Ollama a name without a tag means the latest tag, so these two are the same model. Any
  // other tag, such as 8b below, names a different one, and other providers get no such treatment.
  EXPECT_TRUE(model_ids_equal(Kind::Ollama, "llama3", "llama3:latest"));
  EXPECT_TRUE(model_ids_equal(Kind::Ollama, "Llama3:latest", "llama3"));
  EXPECT_FALSE(model_ids_equal(Kind::Ollama, "llama3", "llama3:8b"));
}

TEST(ConsentBinding, ChangesWithModelPortAndPurposeButNotWithTheKey) {
  AiProviderConfiguration configuration = ollama_configuration();
  auto binding = consent_binding(configuration, "transformation-summarize");
  ASSERT_TRUE(binding.has_value());
  // A SHA-256 digest has 32 bytes, which makes 64 lowercase hex digits.
  EXPECT_EQ(binding->size(), 64u);
  EXPECT_EQ(binding->find_first_not_of("0123456789abcdef"), std::string::npos);
  // Equal input must give an equal binding, or a stored consent could not be recognised later.
  EXPECT_EQ(consent_binding(configuration, "transformation-summarize"), binding);

  EXPECT_NE(consent_binding(configuration, "macro-authoring"), binding);
  AiProviderConfiguration other_model = configuration;
  other_model.model_id = "llama3.1";
  EXPECT_NE(consent_binding(other_model, "transformation-summarize"), binding);
  AiProviderConfiguration other_port = configuration;
  other_port.endpoint.port = 11435;
  EXPECT_NE(consent_binding(other_port, "transformation-summarize"), binding);
  // The key is no part of the digest, so replacing a key does not void a consent that was given.
  AiProviderConfiguration with_key = configuration;
  with_key.api_key = SecretBuffer("another-key");
  EXPECT_EQ(consent_binding(with_key, "transformation-summarize"), binding);
}

TEST(ConsentBinding, DigestOfTheFixedLayout) {
  // Stored consents hold this digest: the layout may never change.
  AiProviderConfiguration configuration = ollama_configuration();
  // The hashed text is six fields joined by newlines, with none after the last: a fixed tag,
  // provider, model, endpoint, purpose and disclosure identifier. Reordering them or adding a
  // final newline changes every digest.
  EXPECT_EQ(consent_binding(configuration, "macro-authoring"),
            sha256_hex("rararodar-cb1\nollama\nllama3\nhttp://127.0.0.1:11434\nmacro-authoring\n" +
                       std::string(kConsentDisclosureIdentifier)));
}

TEST(ConsentBinding, RefusesBadPurposesAndConfigurations) {
  AiProviderConfiguration configuration = ollama_configuration();
  // A purpose may not contain capitals or be empty, and 64 characters is the longest accepted.
  EXPECT_EQ(consent_binding(configuration, "Transformation").error(), ai_error::kConsentStateUnusable);
  EXPECT_EQ(consent_binding(configuration, std::string(65, 'a')).error(), ai_error::kConsentStateUnusable);
  EXPECT_EQ(consent_binding(configuration, "").error(), ai_error::kConsentStateUnusable);
  EXPECT_TRUE(consent_binding(configuration, std::string(64, 'a')).has_value());
  // The purpose is valid this time, so the error comes from the configuration, whose own error
  // kind is passed on.
  configuration.model_id.clear();
  EXPECT_EQ(consent_binding(configuration, "macro-authoring").error(), ai_error::kInvalidModelId);
}

}  // namespace
}  // namespace rararodar
