#include "settings/settings_value_text.h"

#include "common/ascii.h"

#include <array>

namespace rararodar {

namespace {

constexpr std::array<std::string_view, 3> kThemeTexts{"System", "Light", "Dark"};
constexpr std::array<std::string_view, 2> kBackendTexts{"DeveloperApi", "VertexAi"};
constexpr std::array<std::string_view, 4> kProviderTexts{"Gemini", "OpenAI", "Anthropic", "Ollama"};


}  // namespace

std::string theme_mode_text(ThemeMode mode) { return std::string(kThemeTexts.at(static_cast<size_t>(mode))); }

std::string gemini_api_backend_text(GeminiApiBackend backend) {
  return std::string(kBackendTexts.at(static_cast<size_t>(backend)));
}

std::string ai_provider_kind_text(AiProviderKind kind) {
  return std::string(kProviderTexts.at(static_cast<size_t>(kind)));
}

std::expected<ThemeMode, SettingsError> parse_theme_mode(std::string_view text) {
  for (size_t i = 0; i < kThemeTexts.size(); ++i) {
    if (text == kThemeTexts[i]) return static_cast<ThemeMode>(i);
  }
  return std::unexpected(SettingsError::invalid_value("ThemeMode"));
}

std::expected<GeminiApiBackend, SettingsError> parse_gemini_api_backend(std::string_view text) {
  for (size_t i = 0; i < kBackendTexts.size(); ++i) {
    if (equals_ignoring_ascii_case(text, kBackendTexts[i])) return static_cast<GeminiApiBackend>(i);
  }
  return std::unexpected(SettingsError::invalid_value("GeminiApiBackend"));
}

std::expected<AiProviderKind, SettingsError> parse_ai_provider_kind(std::string_view text, std::string_view key) {
  for (size_t i = 0; i < kProviderTexts.size(); ++i) {
    if (equals_ignoring_ascii_case(text, kProviderTexts[i])) return static_cast<AiProviderKind>(i);
  }
  return std::unexpected(SettingsError::invalid_value(std::string(key)));
}

}  // namespace rararodar
