#include "settings/settings_field_validation.h"

#include <gtest/gtest.h>

namespace rararodar {
namespace {

TEST(HttpBaseUrl, FormTable) {
  struct Case {
    const char* url;
    bool valid;
  };
  const Case cases[] = {
      {"http://127.0.0.1:11434", true},
      {"http://localhost:11434/", true},
      {"https://ollama.example/api/base", true},
      {"http://host", true},
      {"http://host:00080", true},
      {"http://host:65535", true},
      {"http://[::1]", true},
      {"http://[::1]:11434/x", true},
      {"http://host:0", false},
      {"http://host:65536", false},
      {"http://host:99999999999999999999", false},
      {"http://host:+80", true},
      {"http://127.0.0.1:+80", true},
      {"http://[::1]:+65535", true},
      {"http://host:+", false},
      {"http://host:-", false},
      {"http://host:++80", false},
      {"http://host:-80", false},
      {"http://host:+0", false},
      {"http://host:8+0", false},
      {"http://host:", false},
      {"http://:80", false},
      {"http://[]", false},
      {"http://[::1", false},
      {"http://[::1]x", false},
      {"http://[::1]:", false},
      {"http://", false},
      {"https://", false},
      {"http:///path", false},
      {"localhost:11434", false},
      {"ftp://host", false},
      {"HTTP://host", false},
      {"http://host/a b", false},
      {"http://host/a\xC2\xA0" "b", false},
      {"http://host/\xE3\x80\x80", false},
      {"http://host/#frag", false},
      {"http://host/?q=1", false},
      {"http://user@host", false},
      {"http://host\\path", false},
      {"http://host:80:90", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_valid_http_base_url(c.url), c.valid) << c.url;
  }
}

TEST(SettingsText, LimitsBlankAndControlCharacters) {
  EXPECT_TRUE(check_settings_text("F", std::string(256, 'a'), 256, false).has_value());
  EXPECT_EQ(check_settings_text("F", std::string(257, 'a'), 256, false).error(), SettingsError::invalid_value("F"));
  EXPECT_FALSE(check_settings_text("F", " \xE3\x80\x80 ", 256, false).has_value());
  EXPECT_TRUE(check_settings_text("F", "", 256, true).has_value());
  EXPECT_FALSE(check_settings_text("F", "a\x7F", 256, true).has_value());
  EXPECT_FALSE(check_settings_text("F", "a\xC2\x9F", 256, true).has_value());
  EXPECT_TRUE(check_settings_text("F", "a\xC2\xA0" "b", 256, true).has_value());
  EXPECT_FALSE(check_settings_text("F", "\xFF", 256, true).has_value());
  // Bytes are counted before trimming.
  EXPECT_FALSE(check_settings_text("UiHotKey2", "V" + std::string(128, ' '), 128, true).has_value());
}

TEST(SettingsFields, EachFieldFailsWithItsNameAndOnlyTheFirstIsReported) {
  struct Case {
    void (*change)(AppSettings&);
    const char* name;
  };
  const Case cases[] = {
      {[](AppSettings& s) { s.ui_font_family = std::string(257, 'f'); }, "UiFontFamily"},
      {[](AppSettings& s) { s.temp_directory_path = std::string("a\0b", 3); }, "TempDirectoryPath"},
      {[](AppSettings& s) { s.max_total_temp_size_bytes = 1'099'511'627'777; }, "MaxTotalTempSizeBytes"},
      {[](AppSettings& s) { s.clipboard_max_memory_size_threshold_in_bytes = 1'073'741'825; },
       "ClipboardMaxMemorySizeThresholdInBytes"},
      {[](AppSettings& s) { s.gemini_model_id = " "; }, "GeminiModelId"},
      {[](AppSettings& s) { s.open_ai_model_id = "a\nb"; }, "OpenAIModelId"},
      {[](AppSettings& s) { s.anthropic_model_id = std::string(257, 'm'); }, "AnthropicModelId"},
      {[](AppSettings& s) { s.ollama_model_id = ""; }, "OllamaModelId"},
      {[](AppSettings& s) { s.smart_actions_consent_identity = std::string(2049, 'i'); },
       "SmartActionsConsentIdentity"},
      {[](AppSettings& s) { s.ollama_base_url = "http://host?x"; }, "OllamaBaseUrl"},
      {[](AppSettings& s) { s.ollama_base_url = "   "; }, "OllamaBaseUrl"},
      {[](AppSettings& s) { s.window_width = 319; }, "WindowSize"},
      {[](AppSettings& s) { s.window_height = 16385; }, "WindowSize"},
      {[](AppSettings& s) { s.floating_widget_width = 63; }, "FloatingWidget"},
      {[](AppSettings& s) { s.floating_widget_display_duration_ms = 600001; }, "FloatingWidget"},
      {[](AppSettings& s) { s.ui_hot_key = std::string(129, ' '); }, "UiHotKey"},
      {[](AppSettings& s) { s.ui_hot_key2 = "\x01"; }, "UiHotKey2"},
      {[](AppSettings& s) { s.snippet_hot_key = std::string(129, 'S'); }, "SnippetHotKey"},
      {[](AppSettings& s) { s.command_palette_hot_key = "P\x7F"; }, "CommandPaletteHotKey"},
  };
  EXPECT_TRUE(validate_settings_fields(default_settings()).has_value());
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    AppSettings settings = default_settings();
    cases[i].change(settings);
    EXPECT_EQ(validate_settings_fields(settings).error(), SettingsError::invalid_value(cases[i].name));
    // With every later fault present too, this one is still the one reported.
    for (size_t later = i + 1; later < std::size(cases); ++later) cases[later].change(settings);
    EXPECT_EQ(validate_settings_fields(settings).error(), SettingsError::invalid_value(cases[i].name));
  }
}

}  // namespace
}  // namespace rararodar
