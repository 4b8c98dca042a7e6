/*
 * Pins down how a settings document becomes an AppSettings record: the defaults, the accepted
 * values, and which error and key a refused value gives. Most tests send JSON text through
 * parse(), which fills the document's root and calls parse_and_validate_settings, so they see the
 * record reader without the file loader. One test walks the field table with
 * for_each_settings_field and picks a changed value by overload on the member's type. The error
 * tests share expect_cases, which runs a list of texts against an expected kind and detail. The
 * last tests cover the reader of protected fields and the text forms of the enums.
 */
#include "settings/app_settings.h"
#include "settings/settings_reader.h"
#include "settings_test_support.h"

#include <gtest/gtest.h>

#include <set>

namespace rararodar {
namespace {

using test::document_of;

// The record reader on a root as given: the loader's own checks of the four general keys would otherwise
// answer first for those keys.
std::expected<AppSettings, SettingsError> parse(std::string_view json) {
  SettingsDocument document;
  // Malformed text makes nlohmann throw here, before the reader runs, so the texts passed in must
  // be well-formed JSON. An error in the returned value therefore comes from the reader and not
  // from the JSON parser.
  document.root = nlohmann::json::parse(json);
  return parse_and_validate_settings(document);
}

TEST(SettingsRecord, EmptyObjectGivesEveryDefault) {
  auto settings = parse("{}");
  ASSERT_TRUE(settings.has_value());
  const AppSettings& s = *settings;
  // This compares the reader with default_settings(), which would still hold if both changed
  // together. The literals below fix the values themselves, so a changed default has to be changed
  // here as well.
  EXPECT_EQ(s, default_settings());
  EXPECT_FALSE(s.image_generation_provider.has_value());
  EXPECT_EQ(s.ui_font_family, "Cascadia Mono");
  EXPECT_EQ(s.temp_directory_path, "");
  EXPECT_EQ(s.max_history_items, 100u);
  // 10 GiB, that is 10 * 1024 * 1024 * 1024; the clipboard threshold on the next line is 5 MiB, 5
  // * 1024 * 1024.
  EXPECT_EQ(s.max_total_temp_size_bytes, 10'737'418'240u);
  EXPECT_EQ(s.clipboard_max_memory_size_threshold_in_bytes, 5'242'880u);
  EXPECT_EQ(s.theme_mode, ThemeMode::System);
  EXPECT_FALSE(s.auto_paste_enabled);
  EXPECT_EQ(s.ui_hot_key, "Ctrl + Shift + V");
  EXPECT_EQ(s.ui_hot_key2, "Ctrl + Shift + Alt + V");
  EXPECT_EQ(s.snippet_hot_key, "Ctrl + Shift + S");
  EXPECT_EQ(s.command_palette_hot_key, "Ctrl + Shift + P");
  EXPECT_EQ(s.gemini_api_backend, GeminiApiBackend::DeveloperApi);
  EXPECT_EQ(s.gemini_model_id, "gemini-3.8-flash");
  EXPECT_EQ(s.open_ai_model_id, "gpt-4o");
  EXPECT_EQ(s.anthropic_model_id, "claude-sonnet-5-5");
  EXPECT_EQ(s.ollama_base_url, "http://127.0.0.1:11434");
  EXPECT_EQ(s.ollama_model_id, "llama3");
  EXPECT_EQ(s.selected_ai_provider, AiProviderKind::Gemini);
  EXPECT_FALSE(s.smart_actions_enabled);
  EXPECT_FALSE(s.smart_actions_data_transmission_consent);
  EXPECT_EQ(s.smart_actions_consent_identity, "");
  EXPECT_TRUE(s.auto_select_top_recommendation);
  EXPECT_FALSE(s.advanced_macro_process_execution_enabled);
  EXPECT_FALSE(s.auto_start);
  EXPECT_FALSE(s.enable_compact_mode);
  EXPECT_EQ(s.window_width, 1000u);
  EXPECT_EQ(s.window_height, 800u);
  EXPECT_FALSE(s.enable_floating_widget);
  EXPECT_FALSE(s.show_floating_widget_for_text);
  EXPECT_TRUE(s.show_floating_widget_for_image);
  EXPECT_FALSE(s.show_floating_widget_for_file_paths);
  EXPECT_EQ(s.floating_widget_width, 180u);
  EXPECT_EQ(s.floating_widget_height, 72u);
  EXPECT_EQ(s.floating_widget_display_duration_ms, 5000u);
}

TEST(SettingsRecord, KeyTableListsThirtyFiveDistinctKeysWithTheirGroups) {
  auto keys = app_settings_keys();
  // Stops the test on a wrong size, since front() and back() below need a table that is not empty.
  // A new key changes this count, the distinct count and the key count that the repair test
  // expects in a written default file.
  ASSERT_EQ(keys.size(), 35u);
  std::set<std::string_view> distinct;
  for (const auto& info : keys) distinct.insert(info.key);
  EXPECT_EQ(distinct.size(), 35u);
  EXPECT_EQ(keys.front().key, "ImageGenerationProvider");
  EXPECT_EQ(keys.back().key, "FloatingWidgetDisplayDurationMs");
  auto group_of = [&](std::string_view key) {
    for (const auto& info : keys) {
      if (info.key == key) return info.group;
    }
    ADD_FAILURE() << key;
    // The lambda has to return something after the failure is recorded. None of the expectations
    // below asks for History, so a missing key cannot pass by way of this value.
    return SettingsChange::History;
  };
  EXPECT_EQ(group_of("TempDirectoryPath"), SettingsChange::TempCache);
  EXPECT_EQ(group_of("SmartActionsConsentIdentity"), SettingsChange::Ai);
  EXPECT_EQ(group_of("EnableCompactMode"), SettingsChange::Window);
  EXPECT_EQ(group_of("AdvancedMacroProcessExecutionEnabled"), SettingsChange::MacroSafety);
  EXPECT_EQ(group_of("CommandPaletteHotKey"), SettingsChange::Hotkeys);
}

// A stored value of the key's kind other than its default, and one its check accepts.
nlohmann::json other_stored_value(const std::string& value, const SettingsCheck& check) {
  // Appending a letter would not do for a URL under every default, so a complete other address is
  // given. For other texts the appended "x" also turns an empty default into a text that is not
  // empty.
  if (check.rule == SettingsCheck::Rule::HttpBaseUrl) return "http://10.0.0.2:8080";
  return value + "x";
}
nlohmann::json other_stored_value(uint64_t value, const SettingsCheck& check) {
  // Takes the lower limit unless that is the default already, then the upper one. With a default
  // of 1000 and a lower limit of 320 the result is 320; with a default of 320 it would be the
  // upper limit.
  if (check.rule == SettingsCheck::Rule::InRange) return value == check.low ? check.high : check.low;
  return value + 1;
}
nlohmann::json other_stored_value(bool value, const SettingsCheck&) { return !value; }
// The enum overloads ignore the default they are given and return a fixed text. This works while
// the defaults are System, DeveloperApi, Gemini and no image provider; a default moved to one of
// these texts makes the EXPECT_NE of the test below fail.
nlohmann::json other_stored_value(ThemeMode, const SettingsCheck&) { return "Dark"; }
nlohmann::json other_stored_value(GeminiApiBackend, const SettingsCheck&) { return "VertexAi"; }
nlohmann::json other_stored_value(AiProviderKind, const SettingsCheck&) { return "Anthropic"; }
nlohmann::json other_stored_value(const std::optional<AiProviderKind>&, const SettingsCheck&) { return "Ollama"; }

// Each key alone, set to another value: the reader takes it into its own member and into no other.
TEST(SettingsRecord, EveryKeyIsReadIntoItsMember) {
  // The lambda is generic because the member's type differs from field to field, and that type
  // selects the other_stored_value overload. A failing ASSERT inside it leaves the lambda for that
  // field and not the whole walk.
  for_each_settings_field([](const auto& field) {
    SCOPED_TRACE(field.key);
    const AppSettings defaults = default_settings();
    nlohmann::json root = nlohmann::json::object();
    root[std::string(field.key)] = other_stored_value(defaults.*field.member, field.check);
    auto settings = parse(root.dump());
    ASSERT_TRUE(settings.has_value()) << testing::PrintToString(settings.error().kind) << " "
                                      << settings.error().detail;
    // Needed beside the comparison below: if the reader ignored the key, the member would keep its
    // default, only_this would equal the defaults too, and the last check would pass.
    EXPECT_NE((*settings).*field.member, defaults.*field.member);
    AppSettings only_this = defaults;
    // Takes over the value just read, so the comparison that follows can differ in the other
    // members alone. A key read into a neighbour's member shows up there.
    only_this.*field.member = (*settings).*field.member;
    EXPECT_EQ(*settings, only_this);
  });
}

struct ErrorCase {
  const char* json;
  SettingsErrorKind kind;
  const char* detail;
};

void expect_cases(const std::vector<ErrorCase>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    auto result = parse(c.json);
    // A text that is accepted ends the whole list here, because ASSERT returns from this function
    // and error() may not be read on a value. A wrong kind or detail lets the remaining cases run.
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind, c.kind);
    EXPECT_EQ(result.error().detail, c.detail);
  }
}

TEST(SettingsRecord, WrongJsonFormsAreWrongTypeOfTheirKey) {
  using enum SettingsErrorKind;
  // Numbers must be stored as JSON integers: 1e2 and 1000.0 parse as floating point and are
  // refused although they are whole. An integer above the signed 64-bit range also counts as a
  // wrong type: 9223372036854775808 is 2^63, one more than the largest value the boundary test
  // below accepts.
  expect_cases({
      {R"({"ImageGenerationProvider": 5})", WrongType, "ImageGenerationProvider"},
      {R"({"UiFontFamily": null})", WrongType, "UiFontFamily"},
      {R"({"TempDirectoryPath": ["a"]})", WrongType, "TempDirectoryPath"},
      {R"({"MaxHistoryItems": "100"})", WrongType, "MaxHistoryItems"},
      {R"({"MaxHistoryItems": 2.5})", WrongType, "MaxHistoryItems"},
      {R"({"MaxTotalTempSizeBytes": 1e2})", WrongType, "MaxTotalTempSizeBytes"},
      {R"({"ClipboardMaxMemorySizeThresholdInBytes": true})", WrongType, "ClipboardMaxMemorySizeThresholdInBytes"},
      {R"({"ThemeMode": 1})", WrongType, "ThemeMode"},
      {R"({"AutoPasteEnabled": 0})", WrongType, "AutoPasteEnabled"},
      {R"({"UiHotKey2": {}})", WrongType, "UiHotKey2"},
      {R"({"GeminiApiBackend": null})", WrongType, "GeminiApiBackend"},
      {R"({"OllamaBaseUrl": 11434})", WrongType, "OllamaBaseUrl"},
      {R"({"SelectedAIProvider": false})", WrongType, "SelectedAIProvider"},
      {R"({"SmartActionsEnabled": "true"})", WrongType, "SmartActionsEnabled"},
      {R"({"WindowWidth": 1000.0})", WrongType, "WindowWidth"},
      {R"({"FloatingWidgetDisplayDurationMs": 18446744073709551615})", WrongType, "FloatingWidgetDisplayDurationMs"},
      {R"({"MaxHistoryItems": 9223372036854775808})", WrongType, "MaxHistoryItems"},
  });
}

TEST(SettingsRecord, ValuesOutsideTheirRangeAreInvalidValue) {
  using enum SettingsErrorKind;
  // These values have the right JSON type, so negative integers belong here and not among the type
  // errors. Several sit one step past a limit: 1099511627777 is 2^40 + 1, 1073741825 is 2^30 + 1,
  // and 319 and 16385 lie just outside 320 to 16384. For the window and widget sizes the detail
  // names the group, such as WindowSize, and not the key that was wrong.
  expect_cases({
      {R"({"ImageGenerationProvider": "None"})", InvalidValue, "ImageGenerationProvider"},
      {R"({"ThemeMode": "dark"})", InvalidValue, "ThemeMode"},
      {R"({"GeminiApiBackend": "Vertex"})", InvalidValue, "GeminiApiBackend"},
      {R"({"SelectedAIProvider": " Gemini"})", InvalidValue, "SelectedAIProvider"},
      {R"({"MaxHistoryItems": -5})", InvalidValue, "MaxHistoryItems"},
      {R"({"UiFontFamily": "   "})", InvalidValue, "UiFontFamily"},
      {"{\"TempDirectoryPath\": \"a\\u0000b\"}", InvalidValue, "TempDirectoryPath"},
      {R"({"MaxTotalTempSizeBytes": 1099511627777})", InvalidValue, "MaxTotalTempSizeBytes"},
      {R"({"MaxTotalTempSizeBytes": -1})", InvalidValue, "MaxTotalTempSizeBytes"},
      {R"({"ClipboardMaxMemorySizeThresholdInBytes": 1073741825})", InvalidValue,
       "ClipboardMaxMemorySizeThresholdInBytes"},
      {R"({"OpenAIModelId": ""})", InvalidValue, "OpenAIModelId"},
      {"{\"SmartActionsConsentIdentity\": \"a\\u0085\"}", InvalidValue, "SmartActionsConsentIdentity"},
      {R"({"OllamaBaseUrl": "https://"})", InvalidValue, "OllamaBaseUrl"},
      {R"({"WindowWidth": 319})", InvalidValue, "WindowSize"},
      {R"({"WindowWidth": 16385})", InvalidValue, "WindowSize"},
      {R"({"WindowHeight": -1})", InvalidValue, "WindowSize"},
      {R"({"FloatingWidgetDisplayDurationMs": 99})", InvalidValue, "FloatingWidget"},
      {R"({"FloatingWidgetHeight": 47})", InvalidValue, "FloatingWidget"},
      {"{\"SnippetHotKey\": \"Ctrl\\t+ S\"}", InvalidValue, "SnippetHotKey"},
  });
}

TEST(SettingsRecord, TheFirstFailureInReadOrderIsReported) {
  using enum SettingsErrorKind;
  // Each text holds two bad values, so the key in the error shows which check ran first. The order
  // of the keys in the text has no say in it.
  expect_cases({
      // The image provider's type is checked before any other key.
      {R"({"ThemeMode": 3, "ImageGenerationProvider": 5})", WrongType, "ImageGenerationProvider"},
      // The sign of MaxHistoryItems is tested only after every key was read.
      {R"({"MaxHistoryItems": -5, "WindowWidth": "wide"})", WrongType, "WindowWidth"},
      // A bad choice text stops the read where the choice is read, before later type errors.
      {R"({"ThemeMode": "dark", "WindowWidth": "wide"})", InvalidValue, "ThemeMode"},
      // The image provider's text is parsed after SelectedAIProvider.
      {R"({"ImageGenerationProvider": "x", "SelectedAIProvider": "y"})", InvalidValue, "SelectedAIProvider"},
      {R"({"ImageGenerationProvider": "x", "AutoStart": 1})", InvalidValue, "ImageGenerationProvider"},
      // Field validation runs last, in its own order.
      {R"({"WindowWidth": 1, "UiFontFamily": ""})", InvalidValue, "UiFontFamily"},
      {R"({"WindowWidth": 1, "FloatingWidgetWidth": 1})", InvalidValue, "WindowSize"},
  });
}

TEST(SettingsRecord, BoundariesAndChoiceSpellingsAreAccepted) {
  // Holds the accepted side of the limits: 320 and 16384 for the window, 2^40 bytes for the temp
  // size, 2^63 - 1 for the history. Provider and backend names are matched without regard to case,
  // while the theme is not: "dark" is refused in the range test above.
  auto s = parse(R"({"WindowWidth": 320, "WindowHeight": 16384, "FloatingWidgetDisplayDurationMs": 600000,
      "MaxTotalTempSizeBytes": 1099511627776, "ClipboardMaxMemorySizeThresholdInBytes": 0,
      "ImageGenerationProvider": "ollama", "SelectedAIProvider": "OLLAMA", "GeminiApiBackend": "vertexai",
      "ThemeMode": "Dark", "UiHotKey": "", "MaxHistoryItems": 9223372036854775807})");
  ASSERT_TRUE(s.has_value()) << describe(s.error());
  EXPECT_EQ(s->window_width, 320u);
  EXPECT_EQ(s->image_generation_provider, AiProviderKind::Ollama);
  EXPECT_EQ(s->selected_ai_provider, AiProviderKind::Ollama);
  EXPECT_EQ(s->gemini_api_backend, GeminiApiBackend::VertexAi);
  EXPECT_EQ(s->theme_mode, ThemeMode::Dark);
  EXPECT_EQ(s->ui_hot_key, "");
  EXPECT_EQ(s->max_history_items, 9223372036854775807u);

  auto empty_provider = parse(R"({"ImageGenerationProvider": "", "GeminiApiBackend": "DEVELOPERAPI"})");
  ASSERT_TRUE(empty_provider.has_value());
  // An empty text means no image provider, the same as a missing key. The word "None" has no such
  // meaning and is an invalid value.
  EXPECT_FALSE(empty_provider->image_generation_provider.has_value());
  EXPECT_EQ(empty_provider->gemini_api_backend, GeminiApiBackend::DeveloperApi);
}

TEST(SettingsRecord, NonObjectRootIsNotObject) {
  SettingsDocument document;
  // An array is valid JSON, so this reaches the reader's own check of the root and does not fail
  // in the JSON parser.
  document.root = nlohmann::json::array();
  auto result = parse_and_validate_settings(document);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().kind, SettingsErrorKind::NotObject);
}

TEST(SettingsRecord, ProtectedFieldTextIsReadSealedAndUnopened) {
  auto document = document_of(R"({"GeminiApiKey": "sealed:abc", "OpenAIApiKey": "", "AnthropicApiKey": null,
      "OpenAIImageApiKey": true})");
  // The result has two layers: the outer one carries an error, the inner one says whether a text
  // is stored. The text comes back with its prefix, exactly as it stands in the document.
  EXPECT_EQ(read_protected_field_text(document, "GeminiApiKey").value(), std::optional<std::string>("sealed:abc"));
  // An empty text, null and a missing key, the three checks from here on, are one and the same to
  // the caller: nothing stored, and no error.
  EXPECT_EQ(read_protected_field_text(document, "OpenAIApiKey").value(), std::nullopt);
  EXPECT_EQ(read_protected_field_text(document, "AnthropicApiKey").value(), std::nullopt);
  EXPECT_EQ(read_protected_field_text(document, "AdvancedMacroProcessGlobalConsent").value(), std::nullopt);
  EXPECT_EQ(read_protected_field_text(document, "OpenAIImageApiKey").error(),
            SettingsError::wrong_type("OpenAIImageApiKey"));
  // The JSON above has no ThemeMode, yet the answer is an error and not nullopt. So the name asked
  // for is itself checked, and an ordinary settings key is refused as a protected field.
  EXPECT_EQ(read_protected_field_text(document, "ThemeMode").error(), SettingsError::invalid_value("SecretField"));
}

TEST(SettingsValueText, TextsRoundTripThroughTheirParsers) {
  // The enumerators are listed by hand here and in the two loops below, so a new one is not
  // covered until it is added.
  for (auto mode : {ThemeMode::System, ThemeMode::Light, ThemeMode::Dark}) {
    EXPECT_EQ(parse_theme_mode(theme_mode_text(mode)), mode);
  }
  for (auto backend : {GeminiApiBackend::DeveloperApi, GeminiApiBackend::VertexAi}) {
    EXPECT_EQ(parse_gemini_api_backend(gemini_api_backend_text(backend)), backend);
  }
  for (auto kind : {AiProviderKind::Gemini, AiProviderKind::OpenAI, AiProviderKind::Anthropic, AiProviderKind::Ollama}) {
    // The second argument is the key to name in an error, as the "Open AI" case below shows; it
    // has no part in a successful parse.
    EXPECT_EQ(parse_ai_provider_kind(ai_provider_kind_text(kind), "k"), kind);
  }
  EXPECT_EQ(ai_provider_kind_text(AiProviderKind::OpenAI), "OpenAI");
  EXPECT_EQ(parse_ai_provider_kind("openai", "k"), AiProviderKind::OpenAI);
  EXPECT_EQ(parse_ai_provider_kind("Open AI", "SelectedAIProvider").error(),
            SettingsError::invalid_value("SelectedAIProvider"));
  EXPECT_FALSE(parse_theme_mode("System ").has_value());
}

}  // namespace
}  // namespace rararodar
