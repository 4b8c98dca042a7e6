/*
 * Runs the slow AI jobs on detached threads: the Ollama check, the model catalog refresh and the
 * opening of a help page. Nothing joins these threads, so what they capture by reference, the name
 * resolver, must outlive them. The catalog worker also watches a shared generation counter to
 * notice that it has been superseded, and carries a lifecycle token that it either releases or
 * passes on with its results.
 */
#include "ai/ai_background_workers.h"

#include <thread>

#include "ai/model_catalog_fetch.h"
#include "transform/url_checks.h"

namespace rararodar {

void start_ollama_check_worker(std::string base_url, uint64_t check_number, NameResolver& resolver,
                               std::function<bool(OllamaCheckResult)> post_completion) {
  std::thread([base_url = std::move(base_url), check_number, &resolver, post = std::move(post_completion)] {
    auto catalog = fetch_ollama_models_for_setup(base_url, resolver, NeverCancelled{});
    // The error set here is a placeholder that both branches below replace.
    OllamaCheckResult result{check_number, std::unexpected(NetworkErrorKind::MalformedAnswer)};
    if (catalog) {
      result.models = model_deprecation_notes(AiProviderKind::Ollama, false, std::move(*catalog), "");
    } else {
      result.models = std::unexpected(catalog.error());
    }
    (void)post(std::move(result));
  }).detach();
}

std::string_view ollama_check_status_text(const AiResult<ModelChoiceList>& models) {
  // The error case has to be tested first, since the next test reads through the result.
  if (!models) return kOllamaUnreachable;
  if (models->ids.empty()) return kOllamaWithoutModels;
  return kOllamaFound;
}

void start_model_catalog_worker(std::vector<CatalogRequest> requests, uint64_t generation_at_start,
                                std::shared_ptr<std::atomic<uint64_t>> generation, LifecycleToken token,
                                NameResolver& resolver,
                                std::function<bool(std::vector<CatalogResult>, LifecycleToken)> post_completion) {
  // The closure is mutable because it releases or moves the token, which a const capture would not
  // allow.
  std::thread([requests = std::move(requests), generation_at_start, generation = std::move(generation),
               token = std::move(token), &resolver, post = std::move(post_completion)]() mutable {
    std::vector<CatalogResult> results;
    // The counter is read before each request, so a fetch already under way runs to its end. With
    // a start value of 4, a reading of 5 stops the loop.
    for (auto& request : requests) {
      // A newer refresh began: this one's results would only be overwritten.
      if (generation->load() != generation_at_start) {
        token.release();
        return;
      }
      if (!request.configuration) {
        // A configuration that failed to build still yields a result under its tag, and the
        // remaining providers are fetched as usual.
        results.push_back({request.provider_tag, std::unexpected(request.configuration.error())});
        continue;
      }
      const AiTransportContext context{resolver, new_certificate_policy()};
      results.push_back({request.provider_tag, fetch_model_catalog(context, *request.configuration, NeverCancelled{})});
    }
    (void)post(std::move(results), std::move(token));
  }).detach();
}

void start_provider_page_worker(std::string address, std::shared_ptr<DesktopOpener> opener,
                                std::function<bool()> post_failure) {
  std::thread([address = std::move(address), opener = std::move(opener), post = std::move(post_failure)] {
    auto checked = validate_open_url(address);
    // The opener receives the checked value and not the raw address. A refused address and a
    // failed open both fall through to the same post.
    if (checked && opener->open(*checked)) return;
    (void)post();
  }).detach();
}

}  // namespace rararodar
