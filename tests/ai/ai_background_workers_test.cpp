/*
 * Exercises three background workers that report through a callback: the Ollama check, the model
 * catalog and the provider page opener. The callbacks fulfil a promise, and the test thread waits
 * on its future before checking results. HTTP traffic goes to a local fake server, and host names
 * resolve through a table. The catalog tests also count the lifecycle gate's active operations, to
 * prove that the worker's token is given back.
 */
#include "ai/ai_background_workers.h"

#include <gtest/gtest.h>

#include <future>

#include "ai/fake_provider_server.h"
#include "ai/test_configurations.h"

namespace rararodar {
namespace {
using namespace std::chrono_literals;

// A worker that takes longer than 20 seconds is reported as a failed expectation. T may be void,
// as in the provider page test.
template <typename T>
T wait_for(std::future<T>& future) {
  EXPECT_EQ(future.wait_for(20s), std::future_status::ready);
  return future.get();
}

TEST(OllamaCheckWorker, PostsTheModelsOrTheFailureWithItsCheckNumber) {
  test::FakeProviderServer server;
  auto lookup = std::make_shared<test::TableHostLookup>();
  lookup->add("127.0.0.1", {{127, 0, 0, 1}});
  NameResolver resolver(lookup);
  struct Case {
    std::string base_url;
    std::string tags;
    std::string_view status;
    size_t models;
  } cases[] = {
      {server.base_url(), R"({"models":[{"name":"llama3:latest","model":"llama3:latest"},{"name":"phi","model":"phi"}]})",
       kOllamaFound, 2},
      {server.base_url(), R"({"models":[]})", kOllamaWithoutModels, 0},
      {"http://127.0.0.1:" + std::to_string(test::closed_port()), "", kOllamaUnreachable, 0},
      {"ftp://127.0.0.1", "", kOllamaUnreachable, 0},
  };
  // Raised before each start, so the cases carry the numbers 1 to 4 and a result posted under
  // another case's number would show up.
  uint64_t check = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.base_url + " " + c.tags);
    // Answers 404 to any path but /api/tags, so a check that asked for something else would not
    // get the expected status.
    server.respond_with([&](const std::string& request) {
      return test::http_answer(request.starts_with("GET /api/tags ") ? 200 : 404, c.tags);
    });
    std::promise<OllamaCheckResult> posted;
    auto future = posted.get_future();
    start_ollama_check_worker(c.base_url, ++check, resolver, [&](OllamaCheckResult result) {
      posted.set_value(std::move(result));
      return true;
    });
    auto result = wait_for(future);
    EXPECT_EQ(result.check_number, check);
    EXPECT_EQ(ollama_check_status_text(result.models), c.status);
    // A failed check has no model list, so the zero in the unreachable cases is not compared.
    if (result.models) {
      EXPECT_EQ(result.models->ids.size(), c.models);
    }
  }
}

// Reads the counter under the gate's lock, since a worker may be changing it at the same time.
uint64_t active_operations(LifecycleGate& gate) { return gate.lock().lock_ignoring_poison()->active; }

TEST(ModelCatalogWorker, PostsEveryProvidersResultAndGivesTheTokenBackWithThem) {
  auto gate = LifecycleGate::create();
  ASSERT_TRUE(lifecycle_gate_start(*gate).has_value());
  test::FakeProviderServer server;
  // The first answer lists the model and the other one gives its capabilities; "completion" is
  // what the Supported expectation below rests on.
  server.respond_with([](const std::string& request) {
    if (request.starts_with("GET /api/tags ")) return test::http_answer(200, R"({"models":[{"name":"phi","model":"phi"}]})");
    return test::http_answer(200, R"({"capabilities":["completion"]})");
  });
  auto lookup = std::make_shared<test::TableHostLookup>();
  lookup->add("127.0.0.1", {{127, 0, 0, 1}});
  NameResolver resolver(lookup);
  std::vector<CatalogRequest> requests;
  // This request carries an error in place of a configuration. The error must come back as the
  // result at the same index, without stopping the Ollama request after it.
  requests.push_back({"openai", std::unexpected(NetworkErrorKind::CredentialInvalid)});
  requests.push_back({"ollama", test::provider_configuration(AiProviderKind::Ollama, server.base_url(), "phi")});
  // Equal to the number passed to the worker, so this refresh counts as the current one.
  auto generation = std::make_shared<std::atomic<uint64_t>>(1);

  std::promise<std::vector<CatalogResult>> posted;
  auto future = posted.get_future();
  start_model_catalog_worker(std::move(requests), 1, generation, *lifecycle_gate_enter(gate), resolver,
                             [&](std::vector<CatalogResult> results, LifecycleToken token) {
                               EXPECT_EQ(active_operations(*gate), 1u) << "the completion gives the token back";
                               // Released before the promise is set; otherwise the test thread
                               // could wake up and still count one active operation in its last
                               // check.
                               token.release();
                               posted.set_value(std::move(results));
                               return true;
                             });
  auto results = wait_for(future);
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0].catalog.error(), NetworkErrorKind::CredentialInvalid);
  ASSERT_TRUE(results[1].catalog.has_value());
  EXPECT_EQ(results[1].catalog->at(0).text_generation, TextGeneration::Supported);
  EXPECT_EQ(active_operations(*gate), 0u);
}

TEST(ModelCatalogWorker, ANewerRefreshStopsItSilentlyAndReleasesItsToken) {
  auto gate = LifecycleGate::create();
  ASSERT_TRUE(lifecycle_gate_start(*gate).has_value());
  auto lookup = std::make_shared<test::TableHostLookup>();
  NameResolver resolver(lookup);
  std::vector<CatalogRequest> requests;
  requests.push_back({"openai", std::unexpected(NetworkErrorKind::CredentialInvalid)});
  // Already at 2 while the worker is started with 1, so its refresh is outdated from the outset.
  auto generation = std::make_shared<std::atomic<uint64_t>>(2);
  std::atomic<bool> posted{false};
  start_model_catalog_worker(std::move(requests), 1, generation, *lifecycle_gate_enter(gate), resolver,
                             [&](std::vector<CatalogResult>, LifecycleToken) { return posted = true; });
  // There is no callback to wait for here, so the test polls until the token is back, for 15
  // seconds at most.
  const auto deadline = std::chrono::steady_clock::now() + 15s;
  while (active_operations(*gate) != 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
  EXPECT_EQ(active_operations(*gate), 0u);
  EXPECT_FALSE(posted);
}

class RecordingOpener final : public DesktopOpener {
 public:
  std::expected<void, LaunchError> open(const std::string& target) override {
    // Recorded before the failure is returned, so opened counts attempts and not successes.
    opened.push_back(target);
    if (fail) return std::unexpected(LaunchError::SpawnFailed);
    return {};
  }
  std::vector<std::string> opened;
  bool fail = false;
};

// The two cases fail at different points: the javascript address must be refused before the opener
// is called, giving 0 attempts, while the https address reaches the opener and fails there, giving
// 1.
TEST(ProviderPageWorker, ARefusedAddressOrAFailedOpenPostsTheFailure) {
  struct Case {
    std::string address;
    bool opener_fails;
    size_t opened;
  } cases[] = {{"javascript:alert(1)", false, 0}, {"https://example.test/keys", true, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    auto opener = std::make_shared<RecordingOpener>();
    opener->fail = c.opener_fails;
    std::promise<void> posted;
    auto future = posted.get_future();
    start_provider_page_worker(c.address, opener, [&] {
      posted.set_value();
      return true;
    });
    wait_for(future);
    EXPECT_EQ(opener->opened.size(), c.opened);
  }
}

}  // namespace
}  // namespace rararodar
