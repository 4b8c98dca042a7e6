#pragma once

#include <QString>

namespace rararodar {

// The value mappings that the main window's change reactions apply. Every comparison is exact and
// case-sensitive.

// palette_color_scheme for a theme_mode: 1 "Dark", 2 "Light", 0 (follow the system) otherwise.
int palette_scheme_for_theme_mode(const QString& theme_mode);

// theme_index for a theme_name: 2 "Dark", 1 "Light", 0 otherwise.
int theme_index_for_name(const QString& theme_name);

// ai_text_provider_index for a provider name: 1 "OpenAI", 2 "Anthropic", 3 "Ollama", 0 otherwise.
int text_provider_index_for_name(const QString& provider_name);

// Whether a new status text is worth a notification: not empty and not one of the two idle prompts.
bool status_text_shows_notification(const QString& status_text);

// macro_authoring_generation after the editor opens or closes: one more, saturating.
int next_authoring_generation(int generation);

// settings_focus_target after an editor closes on the settings page: the edit button of the edited
// entry, or the add button after a new one. `prefix` is "custom-ai" or "macro".
QString settings_focus_target_after_editor(const QString& prefix, const QString& edited_id);

}  // namespace rararodar
