#pragma once

#include "settings/settings_error.h"

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace rararodar {

// The three enumerations that settings.json stores as text. Values are the positions in their tables.
enum class ThemeMode : uint8_t { System = 0, Light = 1, Dark = 2 };
enum class GeminiApiBackend : uint8_t { DeveloperApi = 0, VertexAi = 1 };
enum class AiProviderKind : uint8_t { Gemini = 0, OpenAI = 1, Anthropic = 2, Ollama = 3 };

std::string theme_mode_text(ThemeMode mode);                    // "System", "Light", "Dark"
std::string gemini_api_backend_text(GeminiApiBackend backend);  // "DeveloperApi", "VertexAi"
std::string ai_provider_kind_text(AiProviderKind kind);         // "Gemini", "OpenAI", "Anthropic", "Ollama"

// Exactly "System", "Light" or "Dark" (case matters, no trimming); else InvalidValue("ThemeMode").
[[nodiscard]] std::expected<ThemeMode, SettingsError> parse_theme_mode(std::string_view text);
// "DeveloperApi" or "VertexAi" in any ASCII letter case; else InvalidValue("GeminiApiBackend").
[[nodiscard]] std::expected<GeminiApiBackend, SettingsError> parse_gemini_api_backend(std::string_view text);
// A provider name in any ASCII letter case; else InvalidValue(key), the key being read.
[[nodiscard]] std::expected<AiProviderKind, SettingsError> parse_ai_provider_kind(std::string_view text, std::string_view key);

}  // namespace rararodar
