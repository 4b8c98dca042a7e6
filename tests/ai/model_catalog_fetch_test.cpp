/*
 * Runs fetch_model_catalog against a local fake server and checks the catalog built from its
 * answers. For Ollama, GET /api/tags supplies the list and a POST /api/show for a model supplies
 * the capabilities that settle its text and image support. The fixture holds the server, host
 * table and resolver that these requests pass through. The Vertex test uses no server, since its
 * list comes back without a host lookup.
 */
#include "ai/model_catalog_fetch.h"

#include <gtest/gtest.h>

#include "ai/fake_provider_server.h"
#include "ai/test_configurations.h"

namespace rararodar {
namespace {

// Works on the raw request text and finds the name only if "model" is the first key and the JSON
// has no spaces. Otherwise it returns an empty string.
std::string requested_model(const std::string& request) {
  const size_t at = request.find(R"({"model":")");
  if (at == std::string::npos) return {};
  // 10 is the length of the searched text {"model":" so start is the first character of the name.
  const size_t start = at + 10;
  return request.substr(start, request.find('"', start) - start);
}

class OllamaCatalogTest : public ::testing::Test {
 protected:
  OllamaCatalogTest() { lookup_->add("127.0.0.1", {{127, 0, 0, 1}}); }

  AiProviderConfiguration configuration(std::string model) {
    return test::provider_configuration(AiProviderKind::Ollama, server_.base_url(), std::move(model));
  }

  AiResult<std::vector<ModelCatalogEntry>> fetch(const std::string& model) {
    return fetch_model_catalog(AiTransportContext{resolver_, nullptr}, configuration(model), never_);
  }

  test::FakeProviderServer server_;
  // Must stay declared before resolver_, which is initialised from it in declaration order.
  std::shared_ptr<test::TableHostLookup> lookup_ = std::make_shared<test::TableHostLookup>();
  NameResolver resolver_{lookup_};
  NeverCancelled never_;
};

// A server with `count` models named m1..mN; `capabilities` answers /api/show per model.
void serve_models(test::FakeProviderServer& server, int count,
                  std::function<std::string(const std::string& model)> capabilities) {
  std::string tags = R"({"models":[)";
  for (int i = 1; i <= count; ++i) {
    tags += std::string(i > 1 ? "," : "") + R"({"name":"m)" + std::to_string(i) + R"(:latest","model":"m)" +
            std::to_string(i) + R"(:latest"})";
  }
  tags += "]}";
  // Both values are captured by copy because the handler runs after serve_models has returned. The
  // space after /api/tags makes the whole path match; any other request is answered as a
  // capabilities question.
  server.respond_with([tags, capabilities](const std::string& request) {
    if (request.starts_with("GET /api/tags ")) return test::http_answer(200, tags);
    return test::http_answer(200, capabilities(requested_model(request)));
  });
}

TEST_F(OllamaCatalogTest, TheConfiguredModelIsAskedAboutFirstAndOnly32AreAsked) {
  serve_models(server_, 40, [](const std::string&) { return R"({"capabilities":["completion","vision"]})"; });
  auto catalog = fetch("m40");  // matches "m40:latest"
  ASSERT_TRUE(catalog.has_value()) << testing::PrintToString(catalog.error());
  ASSERT_EQ(catalog->size(), 40u);
  EXPECT_EQ(catalog->front().id, "m1:latest") << "the list keeps the server's order";

  std::vector<std::string> asked;
  for (const auto& request : server_.requests()) {
    if (request.starts_with("POST /api/show ")) asked.push_back(requested_model(request));
  }
  ASSERT_EQ(asked.size(), 32u);
  EXPECT_EQ(asked.front(), "m40:latest");
  EXPECT_EQ(asked[1], "m1:latest");
  // One of the 32 questions goes to m40 and the other 31 to m1 to m31, so index 30 is the last
  // entry reached in list order.
  EXPECT_EQ((*catalog)[39].text_generation, TextGeneration::Supported);
  EXPECT_EQ((*catalog)[30].image_input, ImageInputSupport::Yes);
  // Models 32 to 39 of the list were never asked about.
  EXPECT_EQ((*catalog)[35].text_generation, TextGeneration::Undetermined);
}

TEST_F(OllamaCatalogTest, CapabilitiesDecideOnlyWhenTheyAreAnArrayOfStrings) {
  // In the m3 answer the number 7 spoils the whole array, even though "completion" stands before
  // it. The m4 answer is not JSON at all, yet it leaves only its own entry undetermined and the
  // fetch still succeeds.
  serve_models(server_, 4, [](const std::string& model) -> std::string {
    if (model == "m1:latest") return R"({"capabilities":["completion","vision"]})";
    if (model == "m2:latest") return R"({"capabilities":["embedding"]})";
    if (model == "m3:latest") return R"({"capabilities":["completion",7]})";
    return "not json";
  });
  auto catalog = fetch("m1");
  ASSERT_TRUE(catalog.has_value());
  ASSERT_EQ(catalog->size(), 4u);
  EXPECT_EQ((*catalog)[0].text_generation, TextGeneration::Supported);
  EXPECT_EQ((*catalog)[0].image_input, ImageInputSupport::Yes);
  EXPECT_EQ((*catalog)[1].text_generation, TextGeneration::Unsupported);
  EXPECT_EQ((*catalog)[1].image_input, ImageInputSupport::No);
  EXPECT_EQ((*catalog)[2].text_generation, TextGeneration::Undetermined);
  EXPECT_EQ((*catalog)[3].text_generation, TextGeneration::Undetermined);
}

TEST_F(OllamaCatalogTest, AListingThatIsNotASuccessFailsAsMalformed) {
  // Even a 401 on the listing is reported as a malformed answer, not as a credential error.
  server_.answer(test::http_answer(401, R"({"error":"unauthorized"})"));
  auto catalog = fetch("m1");
  ASSERT_FALSE(catalog.has_value());
  EXPECT_EQ(catalog.error(), NetworkErrorKind::MalformedAnswer);
}

TEST(VertexCatalogTest, TheBuiltInListNeedsNoConnection) {
  auto vertex = test::provider_configuration(AiProviderKind::Gemini, "https://" + std::string(kVertexAiHost),
                                            "gemini-2.5-flash", "key");
  // The host table stays empty and its lookup count must remain zero, which shows that no name was
  // resolved on the way to the list.
  auto lookup = std::make_shared<test::TableHostLookup>();
  NameResolver resolver(lookup);
  auto catalog = fetch_model_catalog(AiTransportContext{resolver, nullptr}, vertex, NeverCancelled{});
  ASSERT_TRUE(catalog.has_value());
  ASSERT_EQ(catalog->size(), 9u);
  EXPECT_EQ(catalog->front().id, "gemini-3.8-flash");
  EXPECT_EQ(catalog->back().id, "gemini-2.5-pro");
  EXPECT_EQ(lookup->lookups(), 0);
}

}  // namespace
}  // namespace rararodar
