#pragma once

// Saving the AI provider settings: the seven values checked, a service made for them, the settings file
// written together with the service swap, and Smart Actions reset because its consent names the provider.

#include <optional>
#include <string>
#include <string_view>

#include "app/ai_settings/ai_settings_parts.h"
#include "app/ai_settings/ai_settings_services.h"
#include "settings/app_settings.h"
#include "ui/ai_settings_page.h"
#include "ui/main_window.h"

namespace rararodar {

inline constexpr std::string_view kAiSettingsNotSavedText =
    "AI settings were not saved. Check provider, model, canonical endpoint, and API key.";
inline constexpr std::string_view kAiSettingsNotRestoredText =
    "AI settings could not be restored. Automatic AI analysis is stopped; check settings and confirm consent again.";
inline constexpr size_t kMaxApiKeyBytes = 65536;

// "Gemini", "OpenAI", "Anthropic", "Ollama"; nothing for any other text (compared exactly).
std::optional<AiProviderKind> ai_provider_from_name(std::string_view name);

// The fixed HTTPS origin of a cloud provider's API; for Gemini by the back-end. Empty for Ollama.
std::string canonical_ai_endpoint(AiProviderKind kind, GeminiApiBackend backend);

// Overwrites a key text before it is emptied, so the typed key does not linger in freed memory.
void wipe_key_text(std::string& text);

// The settings record as stored, or none (no document, or it does not read); releases nothing itself.
std::optional<AppSettings> read_settings_snapshot(NamedMutex<SettingsStore>* settings);

void handle_apply_ai_settings_requested(AiSettingsPage page, const AiSettingsWindowServices& window,
                                        const AiSettingsApplyRequest& request, const AiSettingsParts& parts);

// The form's provider, model, endpoint and keys as one request. The form's model and endpoint fields are set
// to the provider's; the image key comes only from its own field.
AiSettingsApplyRequest ai_settings_request_from_form(AiSettingsPage page);
// The AI half of the deferred autosave: the form's request, applied, and its keys wiped after.
void apply_ai_settings_from_form(AiSettingsPage page, const AiSettingsWindowServices& window,
                                 const AiSettingsParts& parts);

}  // namespace rararodar
