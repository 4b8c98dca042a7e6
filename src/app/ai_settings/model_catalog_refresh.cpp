/*
 * Fills the page's four model lists from the providers' catalogs without blocking the UI thread. A
 * refresh turns the stored settings into requests, marks the asked lists as loading and hands the
 * work to a worker, whose results are posted back and applied. The shared generation counter ties
 * the steps together: a completion whose number is no longer current changes nothing. One table of
 * member pointers lets the same loops serve every provider.
 */
#include "app/ai_settings/model_catalog_refresh.h"

#include <array>

#include "ai/ai_background_workers.h"
#include "ai/model_id_rules.h"
#include "app/ai_settings/ai_settings_context.h"
#include "common/text_trim.h"
#include "net/name_resolver.h"
#include "runtime/ui_thread_dispatch.h"
#include "settings/settings_reader.h"

namespace rararodar {

namespace {

// Binds a provider to its page accessors. The name is compared with the page's text provider name,
// while requests and results are matched by provider_id of the kind.
struct CatalogProperties {
  AiProviderKind kind;
  std::string_view name;
  std::string (AiSettingsPage::*model_id)() const;
  void (AiSettingsPage::*set_ids)(std::vector<std::string>);
  void (AiSettingsPage::*set_labels)(std::vector<std::string>);
  void (AiSettingsPage::*set_index)(std::int32_t);
  void (AiSettingsPage::*set_loading)(bool);
};

// A provider missing here would never be requested, and results carrying its tag would be skipped.
constexpr std::array<CatalogProperties, 4> kCatalogs = {{
    {AiProviderKind::Gemini, "Gemini", &AiSettingsPage::get_gemini_model_id, &AiSettingsPage::set_gemini_model_catalog,
     &AiSettingsPage::set_gemini_model_catalog_labels, &AiSettingsPage::set_gemini_model_catalog_index,
     &AiSettingsPage::set_gemini_model_catalog_loading},
    {AiProviderKind::OpenAI, "OpenAI", &AiSettingsPage::get_openai_model_id, &AiSettingsPage::set_openai_model_catalog,
     &AiSettingsPage::set_openai_model_catalog_labels, &AiSettingsPage::set_openai_model_catalog_index,
     &AiSettingsPage::set_openai_model_catalog_loading},
    {AiProviderKind::Anthropic, "Anthropic", &AiSettingsPage::get_anthropic_model_id,
     &AiSettingsPage::set_anthropic_model_catalog, &AiSettingsPage::set_anthropic_model_catalog_labels,
     &AiSettingsPage::set_anthropic_model_catalog_index, &AiSettingsPage::set_anthropic_model_catalog_loading},
    {AiProviderKind::Ollama, "Ollama", &AiSettingsPage::get_ollama_model_id, &AiSettingsPage::set_ollama_model_catalog,
     &AiSettingsPage::set_ollama_model_catalog_labels, &AiSettingsPage::set_ollama_model_catalog_index,
     &AiSettingsPage::set_ollama_model_catalog_loading},
}};

// Ollama needs no key and so counts as having one; the final return covers a value outside the
// enum.
bool has_stored_key(AiProviderKind kind, const AiApiKeys& keys) {
  switch (kind) {
    case AiProviderKind::Gemini: return keys.gemini.has_value();
    case AiProviderKind::OpenAI: return keys.openai.has_value();
    case AiProviderKind::Anthropic: return keys.anthropic.has_value();
    case AiProviderKind::Ollama: return true;
  }
  return false;
}

// A list that is not fetched offers the saved id alone, with no note about a fetch.
void show_saved_model_only(AiSettingsPage& page, const CatalogProperties& catalog) {
  const std::string current = (page.*catalog.model_id)();
  std::vector<std::string> ids;
  // With a saved id "m1" both ids and labels become {"m1"}; with none saved both are empty. The
  // index is 0 either way.
  if (!current.empty()) ids.push_back(current);
  (page.*catalog.set_ids)(ids);
  (page.*catalog.set_labels)(std::move(ids));
  (page.*catalog.set_index)(0);
}

// The pointer refers to the static table and stays valid; a tag that no entry has gives nullptr.
const CatalogProperties* catalog_of_tag(std::string_view tag) {
  for (const auto& catalog : kCatalogs) {
    if (provider_id(catalog.kind) == tag) return &catalog;
  }
  return nullptr;
}

}  // namespace

std::vector<CatalogRequest> catalog_requests_for(const AiSettingsParts& parts) {
  std::vector<CatalogRequest> requests;
  if (!parts.settings || !parts.sealer) return requests;
  // The lock is held until the function returns, so the settings and the keys come from the same
  // document.
  auto store = parts.settings->try_lock_tolerant();
  if (!store) return requests;
  const auto settings = parse_and_validate_settings((*store)->document);
  if (!settings) return requests;
  for (const auto& catalog : kCatalogs) {
    if (catalog.kind == AiProviderKind::Ollama) {
      // Being the provider for text or for images is enough; a base URL of nothing but whitespace
      // counts as unset.
      const bool chosen = settings->selected_ai_provider == AiProviderKind::Ollama ||
                          settings->image_generation_provider == AiProviderKind::Ollama;
      if (!chosen || trim_unicode_whitespace(settings->ollama_base_url).empty()) continue;
    }
    // A copy that names this provider alone, with no image provider, so the configuration built
    // from it concerns one catalog even when the user has chosen different providers for text and
    // images.
    AppSettings single = *settings;
    single.selected_ai_provider = catalog.kind;
    single.image_generation_provider = std::nullopt;
    const AiApiKeys keys = reload_ai_secret_fields((*store)->document, *parts.sealer, catalog.kind, std::nullopt);
    // Without its key a cloud list cannot be fetched, and the user has not asked for it.
    if (!has_stored_key(catalog.kind, keys)) continue;
    auto configuration =
        build_ai_provider_configuration(single, keys, kConsentDisclosureIdentifier, kAiCatalogTimeoutSeconds, 0);
    // The error is only a starting value: one of the two branches below replaces it. A provider
    // whose configuration cannot be built still goes into the list with its error, so it counts as
    // asked for.
    CatalogRequest request{std::string(provider_id(catalog.kind)), std::unexpected(NetworkErrorKind::IoFailure)};
    if (configuration) {
      request.configuration = std::move(configuration->text);
    } else {
      request.configuration = std::unexpected(configuration.error());
    }
    requests.push_back(std::move(request));
  }
  return requests;
}

void refresh_model_catalogs(AiSettingsPage page, const AiSettingsParts& parts) {
  auto token = lifecycle_gate_enter(parts.gate);
  if (!token || std::this_thread::get_id() != parts.ui_thread || !page.alive() || !parts.ai) return;
  page.set_ai_catalog_state_text("");
  const auto counter = parts.ai->catalog_generation;
  // fetch_add returns the old value, hence the + 1: with the counter at 4 this refresh is 5. If
  // another starts and makes it 6, the completion of 5 finds 6 and stops.
  const uint64_t generation = counter->fetch_add(1) + 1;
  auto requests = catalog_requests_for(parts);
  page.set_ai_not_set_up(requests.empty());
  // Has to run before the requests are moved into the worker, as it looks up each provider's tag
  // in them.
  for (const auto& catalog : kCatalogs) {
    const bool asked = std::ranges::any_of(
        requests, [&](const CatalogRequest& r) { return r.provider_tag == provider_id(catalog.kind); });
    (page.*catalog.set_loading)(asked);
    if (!asked) show_saved_model_only(page, catalog);
  }
  NameResolver& resolver = parts.ai->resolver ? *parts.ai->resolver : system_name_resolver();
  // The gate token travels with the worker and then with the posted task, so the gate stays
  // entered until that task has run or been destroyed.
  start_model_catalog_worker(
      std::move(requests), generation, counter, std::move(*token), resolver,
      [page, counter, generation, ui_thread = parts.ui_thread](std::vector<CatalogResult> results,
                                                               LifecycleToken token) mutable {
        return post_to_ui_thread([page, counter, generation, ui_thread, results = std::move(results),
                                  token = std::move(token)]() mutable {
          // A newer refresh owns the page's lists and loading flags now.
          if (counter->load() != generation) return;
          // The page may have gone while the fetch ran, so it is checked again here.
          if (std::this_thread::get_id() != ui_thread || !page.alive()) return;
          apply_model_catalogs(page, results);
        });
      });
}

void apply_model_catalogs(AiSettingsPage page, const std::vector<CatalogResult>& results) {
  for (const auto& result : results) {
    const CatalogProperties* catalog = catalog_of_tag(result.provider_tag);
    if (catalog == nullptr) continue;
    // Read now and not when the refresh began, so a model id changed on the page during the fetch
    // is the one selected.
    const std::string current = (page.*catalog->model_id)();
    const bool vertex = catalog->kind == AiProviderKind::Gemini && page.get_gemini_backend() == "VertexAi";
    // Stays empty when the fetch failed, which keeps a failure apart from a catalog that arrived
    // with no entries.
    std::optional<std::vector<ModelCatalogEntry>> entries;
    if (result.catalog) entries = *result.catalog;
    ModelChoiceList choices = model_deprecation_notes(catalog->kind, vertex, entries, current);
    // The position of the current id: for a, b, c with b current it becomes 1. If no id matches,
    // the first entry is selected.
    std::int32_t index = 0;
    for (size_t i = 0; i < choices.ids.size(); ++i) {
      if (model_ids_equal(catalog->kind, choices.ids[i], current)) {
        index = static_cast<std::int32_t>(i);
        break;
      }
    }
    // Only a failure of the provider chosen for text is reported; the others keep their list
    // without a note.
    if (!result.catalog && page.get_ai_text_provider_name() == catalog->name) {
      page.set_ai_catalog_state_text(std::string(kCatalogFetchFailedText));
    }
    (page.*catalog->set_ids)(std::move(choices.ids));
    (page.*catalog->set_labels)(std::move(choices.labels));
    (page.*catalog->set_index)(index);
  }
  // Clears the flag for the whole table, so a provider without a result does not stay in the
  // loading state.
  for (const auto& catalog : kCatalogs) (page.*catalog.set_loading)(false);
}

}  // namespace rararodar
