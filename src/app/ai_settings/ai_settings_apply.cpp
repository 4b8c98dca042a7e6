/*
 * Checks an AI settings request, saves it and brings the page into line with the result.
 * ai_settings_request_from_form gathers the request and handle_apply_ai_settings_requested hands
 * it to save_ai_settings, which validates the values, builds a service and saves settings, keys
 * and service swap in one call. After a save, stop_smart_actions switches Smart Actions off before
 * finish_saved puts back what the stored settings and consent allow. A failed save leaves Smart
 * Actions alone unless the old state could not be restored.
 */
#include "app/ai_settings/ai_settings_apply.h"

#include <array>
#include <expected>

#include "ai/model_id_rules.h"
#include "ai/provider_configuration.h"
#include "app/ai_settings/ai_settings_context.h"
#include "app/ai_settings/model_catalog_refresh.h"
#include "app/ai_settings/runtime_capabilities_text.h"
#include "common/secret_buffer.h"
#include "common/text_trim.h"
#include "settings/settings_reader.h"
#include "settings/settings_transaction.h"

namespace rararodar {

namespace {


std::string trimmed(std::string_view text) { return std::string(trim_unicode_whitespace(text)); }

// An empty text gives no key; one longer than the limit is refused.
[[nodiscard]] std::expected<std::optional<SecretBuffer>, bool> key_from_text(std::string_view text) {
  if (text.empty()) return std::nullopt;
  // The limit itself passes: 65536 bytes make a key, 65537 are refused. Callers must tell the
  // error (too long) from the empty optional (nothing typed).
  if (text.size() > kMaxApiKeyBytes) return std::unexpected(true);
  return SecretBuffer(text);
}

std::optional<GeminiApiBackend> backend_from_name(std::string_view name) {
  if (name == "DeveloperApi") return GeminiApiBackend::DeveloperApi;
  if (name == "VertexAi") return GeminiApiBackend::VertexAi;
  return std::nullopt;
}

// Where each provider's model id and key field live in the form, and which protected field takes its key.
struct ProviderFields {
  AiProviderKind kind;
  std::string (AiSettingsPage::*model_id)() const;
  std::string (AiSettingsPage::*key_text)() const;
  std::string AppSettings::*model_field;
  std::optional<SecretBuffer> AiApiKeys::*key;
  size_t protected_index;  // in kProtectedFieldOrder; ignored for Ollama
};

// Rows must stand in the numeric order of AiProviderKind, because fields_of indexes by it. The
// protected indexes skip 2, which save_ai_settings uses for the image key.
constexpr std::array<ProviderFields, 4> kProviders = {{
    {AiProviderKind::Gemini, &AiSettingsPage::get_gemini_model_id, &AiSettingsPage::get_gemini_api_key_text,
     &AppSettings::gemini_model_id, &AiApiKeys::gemini, 0},
    {AiProviderKind::OpenAI, &AiSettingsPage::get_openai_model_id, &AiSettingsPage::get_openai_api_key_text,
     &AppSettings::open_ai_model_id, &AiApiKeys::openai, 1},
    {AiProviderKind::Anthropic, &AiSettingsPage::get_anthropic_model_id, &AiSettingsPage::get_anthropic_api_key_text,
     &AppSettings::anthropic_model_id, &AiApiKeys::anthropic, 3},
    {AiProviderKind::Ollama, &AiSettingsPage::get_ollama_model_id, nullptr, &AppSettings::ollama_model_id, nullptr, 0},
}};

const ProviderFields& fields_of(AiProviderKind kind) { return kProviders[static_cast<size_t>(kind)]; }

bool is_cloud(AiProviderKind kind) { return kind != AiProviderKind::Ollama; }

// Failed means the earlier settings still stand; RestoreFailed means the save broke off and could
// not be fully undone.
enum class ApplyOutcome { Saved, Failed, RestoreFailed };

struct SavedService {
  bool configured = false;
};

// Works on a copy of the settings and calls the save last, so each earlier refusal leaves the
// document and the running service as they were.
[[nodiscard]] std::expected<SavedService, ApplyOutcome> save_ai_settings(const AiSettingsPage& w, const AiSettingsApplyRequest& r,
                                                           const AiSettingsParts& c) {
  const auto fail = std::unexpected(ApplyOutcome::Failed);
  const AiSettingsContext& ai = *c.ai;
  const auto provider = ai_provider_from_name(trimmed(r.provider));
  if (!provider) return fail;
  const std::string model_id = trimmed(r.model_id);
  if (!is_valid_model_id(*provider, model_id)) return fail;
  const auto backend = backend_from_name(trimmed(r.gemini_backend));
  if (!backend) return fail;
  const std::string image_name = trimmed(r.image_provider);
  std::optional<AiProviderKind> image_provider;
  // Only the exact text "None" means no image provider; an empty or unknown name refuses the save.
  if (image_name != "None") {
    image_provider = ai_provider_from_name(image_name);
    if (!image_provider) return fail;
  }
  const std::string endpoint = trimmed(r.endpoint);
  // The comparison is of whole strings, so even one extra character after the host refuses a cloud
  // endpoint.
  if (is_cloud(*provider) && endpoint != canonical_ai_endpoint(*provider, *backend)) return fail;
  if (!c.settings || !c.sealer || !ai.slot) return fail;

  // The lock is held until this function returns, so the document parsed here, the keys reloaded
  // from it and the save all belong to one state of the store.
  auto store = c.settings->try_lock_tolerant();
  if (!store) return fail;
  auto current = parse_and_validate_settings((*store)->document);
  if (!current) return fail;
  // Starting from the stored record keeps the settings this form does not show.
  AppSettings updated = *current;

  if (*provider == AiProviderKind::Ollama) {
    updated.ollama_base_url = endpoint;
  } else {
    const std::string ollama = trimmed(w.get_ollama_endpoint());
    if (!parse_provider_base_url(AiProviderKind::Ollama, ollama)) return fail;
    updated.ollama_base_url = ollama;
  }
  // The models of the providers not selected are saved from the form as well, so one invalid id
  // among them refuses the whole save.
  for (const auto& p : kProviders) {
    if (p.kind == *provider) {
      updated.*p.model_field = model_id;
      continue;
    }
    const std::string other = trimmed((w.*p.model_id)());
    if (!is_valid_model_id(p.kind, other)) return fail;
    updated.*p.model_field = other;
  }
  updated.selected_ai_provider = *provider;
  updated.gemini_api_backend = *backend;
  updated.image_generation_provider = image_provider;

  auto given_key = key_from_text(r.api_key);
  auto given_image_key = key_from_text(r.image_api_key);
  if (!given_key || !given_image_key) return fail;
  // Ollama has no key field. Refusing a key here also keeps the null key member of its table row
  // from being used below.
  if (*provider == AiProviderKind::Ollama && given_key->has_value()) return fail;

  // A slot left at keep retains its stored key. With OpenAI selected, its key in the request and
  // an Anthropic key typed too, slots 1 and 3 are set while 0, 2 and 4 stay at keep.
  SecretSettingUpdates secrets = {SecretSettingUpdate::keep(), SecretSettingUpdate::keep(),
                                  SecretSettingUpdate::keep(), SecretSettingUpdate::keep(),
                                  SecretSettingUpdate::keep()};
  // The typed keys are laid over the reloaded ones, so the service is built with the same keys the
  // document will hold after the save.
  AiApiKeys keys = reload_ai_secret_fields((*store)->document, *c.sealer, *provider, image_provider);
  for (const auto& p : kProviders) {
    // A key in the request wins over the selected provider's own field; without one, that field is
    // still read.
    if (p.key_text == nullptr || (p.kind == *provider && given_key->has_value())) continue;
    std::string field = (w.*p.key_text)();
    auto key = key_from_text(field);
    // The copy is wiped before the length check, so a refused key does not stay behind in this
    // string either.
    wipe_key_text(field);
    if (!key) return fail;
    if (!key->has_value()) continue;
    // The update has to be made before the next line moves the key away.
    secrets[p.protected_index] = SecretSettingUpdate::set(**key);
    keys.*p.key = std::move(**key);
  }
  if (given_key->has_value()) {
    secrets[fields_of(*provider).protected_index] = SecretSettingUpdate::set(**given_key);
    keys.*fields_of(*provider).key = std::move(*given_key);
  }
  if (given_image_key->has_value()) {
    secrets[2] = SecretSettingUpdate::set(**given_image_key);
    keys.openai_image = std::move(*given_image_key);
  }

  std::shared_ptr<AiService> service;
  // A cloud provider without a key is still saved, but with no service, and the result says not
  // configured. Ollama needs no key and goes on to the builder.
  const bool without_key = is_cloud(*provider) && !(keys.*fields_of(*provider).key);
  if (!without_key) {
    if (!ai.build_service) return fail;
    service = ai.build_service(updated, keys);
    if (!service) return fail;
  }
  const std::array<std::shared_ptr<RuntimeComponent>, 1> components = {
      std::make_shared<ReloadableAiRuntime>(ai.slot, service)};
  auto saved = save_settings_with_secrets(**store, updated, secrets, *c.sealer, components);
  if (!saved) {
    // Only when both flags are clear are the previous settings back in force; either one set is
    // reported as RestoreFailed.
    const bool undone = !saved.error().rollback_incomplete && !saved.error().restore_failed;
    return std::unexpected(undone ? ApplyOutcome::Failed : ApplyOutcome::RestoreFailed);
  }
  // Set only after the save has succeeded, so a failed one leaves the flag matching the service
  // still in use.
  ai.transport_available->store(service != nullptr);
  return SavedService{service != nullptr};
}

// Consent is bound to provider, model and endpoint: whatever Smart Actions held is void now.
void stop_smart_actions(AiSettingsPage& w, const AiSettingsWindowServices& window, const AiSettingsContext& ai) {
  if (ai.consent_slot) ai.consent_slot->clear_pending_consent();
  ai.recommendation->cancel_current_recommendation();
  // The empty text ends the running state but leaves the smart-actions status line as it reads.
  if (window.end_smart_actions_run) window.end_smart_actions_run("");
  w.set_smart_actions_consent_checked(false);
  w.set_saved_smart_actions_enabled(false);
  w.set_smart_actions_enabled(false);
  if (window.forget_pending_consent_run) window.forget_pending_consent_run();
}

void show_status(const AiSettingsWindowServices& window, std::string_view text) {
  if (window.show_settings_status) window.show_settings_status(text);
}

void finish_saved(AiSettingsPage& w, const AiSettingsWindowServices& window, const AiSettingsParts& c,
                  bool configured) {
  const AiSettingsContext& ai = *c.ai;
  if (ai.on_transport_changed) ai.on_transport_changed(configured);
  // This locks the store again, which works because save_ai_settings has released it by returning.
  // If the read fails, the switches stay off as stop_smart_actions left them.
  if (auto stored = read_settings_snapshot(c.settings.get())) {
    bool consent = false;
    // Without a service, or when the consent query fails, the box stays unchecked.
    if (configured && ai.service) consent = ai.service->consent_status(kSmartActionsPurpose).value_or(false);
    w.set_smart_actions_consent_checked(consent);
    w.set_saved_smart_actions_enabled(stored->smart_actions_enabled);
    w.set_smart_actions_enabled(stored->smart_actions_enabled);
  }
  if (window.show_runtime_availability) {
    window.show_runtime_availability(runtime_capabilities_text(ai.auto_paste_available, configured));
  }
  // Emptied fields make the next save send no key, which keeps the stored ones instead of writing
  // them again.
  w.set_ai_api_key_text("");
  w.set_ai_secondary_key_text("");
  w.set_gemini_api_key_text("");
  w.set_openai_api_key_text("");
  w.set_anthropic_api_key_text("");
  w.set_ai_settings_saved(true);
  show_status(window, "保存済み");
  refresh_model_catalogs(w, c);
}

}  // namespace

void wipe_key_text(std::string& text) {
  // The wipe must come first: after clear() the size is 0 and nothing would be overwritten.
  secure_wipe(text.data(), text.size());
  text.clear();
}

std::optional<AiProviderKind> ai_provider_from_name(std::string_view name) {
  if (name == "Gemini") return AiProviderKind::Gemini;
  if (name == "OpenAI") return AiProviderKind::OpenAI;
  if (name == "Anthropic") return AiProviderKind::Anthropic;
  if (name == "Ollama") return AiProviderKind::Ollama;
  return std::nullopt;
}

std::string canonical_ai_endpoint(AiProviderKind kind, GeminiApiBackend backend) {
  switch (kind) {
    case AiProviderKind::Gemini:
      return "https://" + std::string(backend == GeminiApiBackend::VertexAi ? kVertexAiHost : kGeminiDeveloperApiHost);
    case AiProviderKind::OpenAI: return "https://" + std::string(kOpenAiApiHost);
    case AiProviderKind::Anthropic: return "https://" + std::string(kAnthropicApiHost);
    case AiProviderKind::Ollama: break;
  }
  return {};
}

// Holds the lock only while parsing and returns a copy, so callers keep no hold on the store.
std::optional<AppSettings> read_settings_snapshot(NamedMutex<SettingsStore>* settings) {
  if (!settings) return std::nullopt;
  auto store = settings->try_lock_tolerant();
  if (!store) return std::nullopt;
  auto parsed = parse_and_validate_settings((*store)->document);
  if (!parsed) return std::nullopt;
  return *parsed;
}

void handle_apply_ai_settings_requested(AiSettingsPage page, const AiSettingsWindowServices& window,
                                        const AiSettingsApplyRequest& request, const AiSettingsParts& parts) {
  // The token must live to the end of the function, so that the gate counts the whole save as one
  // entry.
  auto token = lifecycle_gate_enter(parts.gate);
  if (!token || std::this_thread::get_id() != parts.ui_thread || !page.alive() || !parts.ai) return;
  // Cleared before the attempt and set again only by finish_saved, so it stays false after either
  // failure.
  page.set_ai_settings_saved(false);
  auto saved = save_ai_settings(page, request, parts);
  if (saved) {
    stop_smart_actions(page, window, *parts.ai);
    finish_saved(page, window, parts, saved->configured);
    return;
  }
  show_status(window, kAiSettingsNotSavedText);
  // The second message replaces the first on the same line. Smart Actions stop here because it is
  // no longer certain which provider their consent would apply to.
  if (saved.error() == ApplyOutcome::RestoreFailed) {
    stop_smart_actions(page, window, *parts.ai);
    show_status(window, kAiSettingsNotRestoredText);
  }
}

AiSettingsApplyRequest ai_settings_request_from_form(AiSettingsPage w) {
  const std::string provider = w.get_ai_text_provider_name();
  std::string model_id;
  std::string key;
  std::string endpoint;
  const auto kind = ai_provider_from_name(provider);
  // An unknown provider name also takes the Ollama branch, but it goes into the request unchanged
  // and save_ai_settings refuses it.
  if (kind && *kind != AiProviderKind::Ollama) {
    model_id = (w.*fields_of(*kind).model_id)();
    key = (w.*fields_of(*kind).key_text)();
    // Any other back-end text gives the DeveloperApi endpoint here, while the request carries the
    // raw text, which backend_from_name then refuses.
    const auto backend = w.get_gemini_backend() == "VertexAi" ? GeminiApiBackend::VertexAi : GeminiApiBackend::DeveloperApi;
    endpoint = canonical_ai_endpoint(*kind, backend);
  } else {
    model_id = w.get_ollama_model_id();
    endpoint = w.get_ollama_endpoint();
  }
  w.set_ai_model_id(model_id);
  w.set_ai_endpoint(endpoint);
  // The image key comes only from its own field, so typing the text key never replaces a stored image key.
  return {w.get_ai_text_provider_name(), w.get_gemini_backend(), w.get_ai_image_provider_name(),
          model_id, endpoint, std::move(key), w.get_ai_secondary_key_text()};
}

void apply_ai_settings_from_form(AiSettingsPage page, const AiSettingsWindowServices& window,
                                 const AiSettingsParts& parts) {
  AiSettingsApplyRequest request = ai_settings_request_from_form(page);
  handle_apply_ai_settings_requested(page, window, request, parts);
  // These are the request's own copies, wiped whether or not the save succeeded. The form's key
  // fields are emptied only by finish_saved, so after a failure the typed keys are still there.
  wipe_key_text(request.api_key);
  wipe_key_text(request.image_api_key);
}

}  // namespace rararodar
