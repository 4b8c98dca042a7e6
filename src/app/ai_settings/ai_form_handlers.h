#pragma once

// The small handlers of the AI section and the AI lines of the other pages: choosing a provider or a
// model in the form, opening a provider's key page, and the cancel buttons.

#include <functional>
#include <optional>
#include <string_view>

#include "app/ai_settings/ai_settings_parts.h"
#include "app/ai_settings/ai_settings_services.h"
#include "app/window/palette_handlers.h"
#include "ui/ai_settings_page.h"
#include "ui/main_window.h"

namespace rararodar {

inline constexpr std::string_view kModelSelectedText = "Model selected. Save to apply it.";
inline constexpr std::string_view kAiCancelRequestedText = "AI cancellation requested.";
inline constexpr std::string_view kNoAiRequestText = "No AI request is running.";
inline constexpr std::string_view kRecommendationCancelledText = "AI recommendation cancelled.";
inline constexpr std::string_view kSmartSnippetPreviewCancelledText = "Smart snippet preview cancelled.";

// The help page behind a page key ("DeveloperApi", "VertexAi", "OpenAI", "Anthropic", "Ollama"); none for
// any other text.
std::optional<std::string_view> provider_page_address(std::string_view page_key);

// Fills the form with the provider's stored model and endpoint and empties the typed key; an AI settings
// change, noted for the autosave through `note_ai_change`.
void ai_provider_changed(AiSettingsPage page, const AiSettingsParts& parts, std::string_view provider,
                         const std::function<void()>& note_ai_change);
void model_selected(AiSettingsPage page, const AiSettingsParts& parts, std::string_view model_id);
// Opens the help page on a worker; a failure is told on the settings status line.
void open_provider_page_requested(const AiSettingsWindowServices& window, const AiSettingsParts& parts,
                                  std::string_view page_key);
// The cancels stop what they name and tell it on its own line: the AI request on the AI status line, the
// recommendation on the smart-actions line, the snippets page's preview on the global status line.
void cancel_ai_transformation_requested(const AiSettingsWindowServices& window, const AiSettingsParts& parts);
void cancel_smart_actions_requested(const AiSettingsWindowServices& window, const AiSettingsParts& parts);
void cancel_smart_snippet_preview_requested(SnippetsPage page, const AiSettingsWindowServices& window,
                                            const AiSettingsParts& parts);

void install_ai_provider_changed_handler(MainWindow& window, const AiSettingsParts& parts,
                                         SettingsChangeNote note_change);
void install_model_selected_handler(MainWindow& window, const AiSettingsParts& parts);
void install_open_provider_page_handler(MainWindow& window, const AiSettingsParts& parts);
void install_cancel_ai_transformation_handler(MainWindow& window, const AiSettingsParts& parts);
void install_cancel_smart_actions_handler(MainWindow& window, const AiSettingsParts& parts);
void install_cancel_smart_snippet_preview_handler(MainWindow& window, const AiSettingsParts& parts);

}  // namespace rararodar
