#include "settings/settings_field_validation.h"

#include "common/text_trim.h"
#include "common/utf.h"

namespace rararodar {

namespace {

constexpr uint64_t kMaxTotalTempSizeBytes = 1'099'511'627'776;       // 1 TiB
constexpr uint64_t kMaxClipboardMemoryThresholdBytes = 1'073'741'824;  // 1 GiB

bool in_range(uint64_t value, uint64_t low, uint64_t high) { return value >= low && value <= high; }

std::expected<void, SettingsError> fail(std::string_view name) {
  return std::unexpected(SettingsError::invalid_value(std::string(name)));
}

}  // namespace

std::expected<void, SettingsError> check_settings_text(std::string_view name, std::string_view text,
                                                       size_t max_bytes, bool allow_blank) {
  if (text.size() > max_bytes || !is_valid_utf8(text)) return fail(name);
  if (!allow_blank && trim_unicode_whitespace(text).empty()) return fail(name);
  if (contains_control_character(text)) return fail(name);
  return {};
}

bool parse_port_number(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);  // one leading plus sign is allowed
  if (text.empty()) return false;
  uint32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint32_t>(c - '0');
    if (value > 65535) return false;
  }
  return value >= 1;
}

bool is_valid_http_base_url(std::string_view text) {
  std::string_view rest;
  if (text.starts_with("http://")) {
    rest = text.substr(7);
  } else if (text.starts_with("https://")) {
    rest = text.substr(8);
  } else {
    return false;
  }
  if (rest.empty() || !is_valid_utf8(text) || contains_unicode_whitespace(text)) return false;
  if (text.find_first_of("#?@\\") != std::string_view::npos) return false;

  std::string_view authority = rest.substr(0, rest.find('/'));
  if (authority.empty()) return false;

  if (authority.front() == '[') {
    size_t close = authority.find(']');
    if (close == std::string_view::npos || close < 2) return false;
    std::string_view after = authority.substr(close + 1);
    if (after.empty()) return true;
    return after.front() == ':' && parse_port_number(after.substr(1));
  }
  size_t colon = authority.find(':');
  if (colon == std::string_view::npos) return true;
  return colon > 0 && parse_port_number(authority.substr(colon + 1));
}

std::expected<void, SettingsError> validate_settings_fields(const AppSettings& s) {
  if (auto ok = check_settings_text("UiFontFamily", s.ui_font_family, 256, false); !ok) return ok;
  if (s.temp_directory_path.find('\0') != std::string::npos) return fail("TempDirectoryPath");
  if (s.max_total_temp_size_bytes > kMaxTotalTempSizeBytes) return fail("MaxTotalTempSizeBytes");
  if (s.clipboard_max_memory_size_threshold_in_bytes > kMaxClipboardMemoryThresholdBytes) {
    return fail("ClipboardMaxMemorySizeThresholdInBytes");
  }
  const std::pair<std::string_view, const std::string*> model_ids[] = {
      {"GeminiModelId", &s.gemini_model_id},
      {"OpenAIModelId", &s.open_ai_model_id},
      {"AnthropicModelId", &s.anthropic_model_id},
      {"OllamaModelId", &s.ollama_model_id},
  };
  for (const auto& [name, value] : model_ids) {
    if (auto ok = check_settings_text(name, *value, 256, false); !ok) return ok;
  }
  if (auto ok = check_settings_text("SmartActionsConsentIdentity", s.smart_actions_consent_identity, 2048, true);
      !ok) {
    return ok;
  }
  if (auto ok = check_settings_text("OllamaBaseUrl", s.ollama_base_url, 2048, false); !ok) return ok;
  if (!is_valid_http_base_url(s.ollama_base_url)) return fail("OllamaBaseUrl");
  if (!in_range(s.window_width, 320, 16384) || !in_range(s.window_height, 240, 16384)) return fail("WindowSize");
  if (!in_range(s.floating_widget_width, 64, 4096) || !in_range(s.floating_widget_height, 48, 4096) ||
      !in_range(s.floating_widget_display_duration_ms, 100, 600000)) {
    return fail("FloatingWidget");
  }
  const std::pair<std::string_view, const std::string*> hotkeys[] = {
      {"UiHotKey", &s.ui_hot_key},
      {"UiHotKey2", &s.ui_hot_key2},
      {"SnippetHotKey", &s.snippet_hot_key},
      {"CommandPaletteHotKey", &s.command_palette_hot_key},
  };
  for (const auto& [name, value] : hotkeys) {
    if (auto ok = check_settings_text(name, *value, 128, true); !ok) return ok;
  }
  return {};
}

}  // namespace rararodar
