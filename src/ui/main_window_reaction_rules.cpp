/*
 * Pure lookups from setting names to the numbers the window uses, plus small rules for status
 * texts, a counter and focus names; nothing here keeps state.
 */
#include "ui/main_window_reaction_rules.h"

#include <limits>

namespace rararodar {

int palette_scheme_for_theme_mode(const QString& theme_mode) {
  if (theme_mode == QStringLiteral("Dark")) return 1;
  if (theme_mode == QStringLiteral("Light")) return 2;
  return 0;
}

// The numbers run opposite to palette_scheme_for_theme_mode, where "Dark" is 1 and "Light" is 2,
// so the two results are not interchangeable.
int theme_index_for_name(const QString& theme_name) {
  if (theme_name == QStringLiteral("Dark")) return 2;
  if (theme_name == QStringLiteral("Light")) return 1;
  return 0;
}

int text_provider_index_for_name(const QString& provider_name) {
  if (provider_name == QStringLiteral("OpenAI")) return 1;
  if (provider_name == QStringLiteral("Anthropic")) return 2;
  if (provider_name == QStringLiteral("Ollama")) return 3;
  return 0;
}

bool status_text_shows_notification(const QString& status_text) {
  return !status_text.isEmpty() && status_text != QString::fromUtf8("メニューから操作を選んでください。") &&
         status_text != QString::fromUtf8("変換またはスマート定型文を選んでください。");
}

int next_authoring_generation(int generation) {
  // Adding one to the largest int would be undefined behaviour, so the count stays there.
  return generation == std::numeric_limits<int>::max() ? generation : generation + 1;
}

QString settings_focus_target_after_editor(const QString& prefix, const QString& edited_id) {
  // "macro" with "7" gives "macro-edit-7"; with an empty id it gives "macro-add".
  return edited_id.isEmpty() ? prefix + QStringLiteral("-add") : prefix + QStringLiteral("-edit-") + edited_id;
}

}  // namespace rararodar
