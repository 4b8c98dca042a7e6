/*
 * Checks how a settings record or the general preferences are validated and merged into a stored
 * document, and which bytes the result is rendered to. The tests load small JSON texts, in which
 * absent keys take their defaults, apply a change and compare either the exact error or the
 * resulting document. They pin two views of a document that must agree: the raw JSON root, which
 * also carries keys the settings record does not know, and the typed general part. The last tests
 * fix the default file byte for byte.
 */
#include "settings/settings_reader.h"
#include "settings/settings_save.h"
#include "settings/settings_update.h"
#include "settings_test_support.h"

#include <gtest/gtest.h>

namespace rararodar {
namespace {

using test::document_of;

// Hotkeys are checked only when they differ from the stored ones. Otherwise a file with an old
// conflict, such as these two spellings of one trigger, would block every later save, even one
// that has nothing to do with hotkeys.
TEST(SettingsUpdate, UnchangedHotkeysAreNeitherParsedNorCompared) {
  // Two stored slots with the same trigger, and one outside the grammar: the record is saved unchanged.
  auto stored = document_of(R"({"UiHotKey": "Ctrl+Shift+V", "UiHotKey2": "ctrl + shift + v", "SnippetHotKey": "?"})");
  auto record = parse_and_validate_settings(stored);
  ASSERT_TRUE(record.has_value());
  EXPECT_TRUE(validate_settings_update(stored, *record).has_value());
}

TEST(SettingsUpdate, ChangedHotkeysMustParseAndBeUnique) {
  // An empty object reads as the defaults, so a case differs from the stored record only in what
  // its change function edits.
  auto stored = document_of("{}");
  struct Case {
    void (*change)(AppSettings&);
    std::optional<SettingsError> error;
  };
  // The duplicate cases collide with the default first hotkey, "Ctrl + Shift + V". "shift+ctrl+v"
  // counts as the same trigger, so case, spacing and the order of modifiers do not matter. The
  // history limit is accepted up to 2147483647, the largest signed 32-bit value, and refused one
  // above it. Height is reported under the shared code WindowSize.
  const Case cases[] = {
      {[](AppSettings& s) { s.ui_hot_key2 = "Ctrl + Shift + V"; }, SettingsError::invalid_value("HotkeyDuplicate")},
      {[](AppSettings& s) { s.ui_hot_key2 = "shift+ctrl+v"; }, SettingsError::invalid_value("HotkeyDuplicate")},
      {[](AppSettings& s) { s.snippet_hot_key = "Ctrl+Nope"; }, SettingsError::invalid_value("SnippetHotKey")},
      {[](AppSettings& s) { s.command_palette_hot_key = "Alt+F4"; },
       SettingsError::invalid_value("CommandPaletteHotKey")},
      {[](AppSettings& s) { s.snippet_hot_key = ""; }, std::nullopt},
      {[](AppSettings& s) {
         // Two slots without a hotkey are not duplicates of each other, and a single space counts
         // as blank just like the empty text.
         s.snippet_hot_key = "";
         s.command_palette_hot_key = " ";
       },
       std::nullopt},
      {[](AppSettings& s) { s.ui_hot_key = "Ctrl*2"; }, std::nullopt},
      {[](AppSettings& s) { s.max_history_items = 2'147'483'647; }, std::nullopt},
      {[](AppSettings& s) { s.max_history_items = 2'147'483'648; }, SettingsError::invalid_value("MaxHistoryItems")},
      {[](AppSettings& s) { s.window_height = 100; }, SettingsError::invalid_value("WindowSize")},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    AppSettings settings = default_settings();
    cases[i].change(settings);
    auto result = validate_settings_update(stored, settings);
    if (cases[i].error) {
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(result.error(), *cases[i].error);
    } else {
      // The streamed text is evaluated only when the check fails, so error() is not called on a
      // successful result.
      EXPECT_TRUE(result.has_value()) << describe(result.error());
    }
  }
  // A stored document that does not read is refused first.
  EXPECT_EQ(validate_settings_update(document_of(R"({"WindowWidth": 5})"), default_settings()).error(),
            SettingsError::invalid_value("WindowSize"));
}

TEST(SettingsUpdate, WriteSettingsJsonSetsAllKeysAndKeepsEveryOtherKey) {
  // The stored text mixes three sorts of keys: WindowWidth, which the record overwrites;
  // GeminiApiKey, a protected field that is passed through as it stands; and keys outside the
  // record, one of them unknown to the program.
  auto stored = document_of(R"({"PinnedTransformationIds": ["text.upper"], "GeminiApiKey": "sealed",
      "ApprovedCommandPolicies": [{"Name": "n"}], "SomeFutureKey": {"b": 1, "a": [1, 2]}, "WindowWidth": 1200})");
  AppSettings settings = default_settings();
  settings.window_width = 1280;
  settings.theme_mode = ThemeMode::Light;
  auto written = write_settings_json(stored, settings);
  ASSERT_TRUE(written.has_value()) << describe(written.error());
  const auto& root = written->root;
  // The record writes 35 keys. Four of the five stored keys are not among them, while WindowWidth
  // is and so is not counted twice: 39 in all.
  EXPECT_EQ(root.size(), 35u + 4u);
  for (const auto& info : app_settings_keys()) EXPECT_TRUE(root.contains(info.key)) << info.key;
  EXPECT_EQ(root["PinnedTransformationIds"], stored.root["PinnedTransformationIds"]);
  EXPECT_EQ(root["GeminiApiKey"], "sealed");
  EXPECT_EQ(root["ApprovedCommandPolicies"], stored.root["ApprovedCommandPolicies"]);
  EXPECT_EQ(root["SomeFutureKey"], stored.root["SomeFutureKey"]);
  EXPECT_EQ(root["WindowWidth"], 1280);
  // No provider chosen is stored as an empty text, so the key is present even then.
  EXPECT_EQ(root["ImageGenerationProvider"], "");
  EXPECT_EQ(root["ThemeMode"], "Light");
  EXPECT_EQ(root["GeminiApiBackend"], "DeveloperApi");
  EXPECT_EQ(root["SelectedAIProvider"], "Gemini");
  // The typed part must follow the new root; a stale one would still say "System".
  EXPECT_EQ(written->general.theme_mode, "Light");
  // What is written reads back as the same record.
  EXPECT_EQ(parse_and_validate_settings(*written).value(), settings);
  // The input is left as it was.
  EXPECT_EQ(stored.root["WindowWidth"], 1200);
}

TEST(SettingsUpdate, ApplyGeneralPreferencesChecksAndSetsTheFourKeys) {
  // The two extra keys have different roles: the palette hotkey takes part in the duplicate check,
  // and "Other" must come through unchanged.
  auto stored = document_of(R"({"CommandPaletteHotKey": "Ctrl+Shift+P", "Other": 1})");
  GeneralPreferences general{"Dark", "Alt+Shift+K", 500, true};
  auto applied = apply_general_preferences(stored, general);
  ASSERT_TRUE(applied.has_value());
  EXPECT_EQ(applied->general, general);
  EXPECT_EQ(applied->root["ThemeMode"], "Dark");
  EXPECT_EQ(applied->root["UiHotKey"], "Alt+Shift+K");  // as received, not normalised
  EXPECT_EQ(applied->root["MaxHistoryItems"], 500);
  EXPECT_EQ(applied->root["AutoPasteEnabled"], true);
  EXPECT_EQ(applied->root["Other"], 1);

  struct Case {
    const char* stored;
    GeneralPreferences general;
    SettingsError error;
  };
  // Theme names are case-sensitive, so "dark" is refused. A key without a modifier, such as "V",
  // is an invalid hotkey, while "Win+V" gets a code of its own for reserved ones. The duplicate
  // check compares triggers and not spelling: "Shift + Ctrl + P" collides with the stored
  // "ctrl+shift+p". The last case fails on SnippetHotKey, which is not being set, because the
  // other hotkeys have to be read for that comparison.
  const Case cases[] = {
      {"{}", {"System", "Ctrl+V", 2'147'483'648, false}, SettingsError::invalid_value("MaxHistoryItems")},
      {"{}", {"dark", "Ctrl+V", 1, false}, SettingsError::invalid_value("ThemeMode")},
      {"{}", {"System", "Win+V", 1, false}, SettingsError::invalid_value("UiHotKeyReserved")},
      {"{}", {"System", "V", 1, false}, SettingsError::invalid_value("UiHotKey")},
      {R"({"CommandPaletteHotKey": "ctrl+shift+p"})", {"System", "Shift + Ctrl + P", 1, false},
       SettingsError::invalid_value("UiHotKeyDuplicate")},
      {R"({"SnippetHotKey": 4})", {"System", "Ctrl+V", 1, false}, SettingsError::wrong_type("SnippetHotKey")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    EXPECT_EQ(apply_general_preferences(document_of(c.stored), c.general).error(), c.error);
  }
}

// The key is set, and the result is rendered and loaded again, so it passes the same checks as a
// file from disk. That is why the typed theme follows the raw key, and why "dark" is refused here
// too.
TEST(SettingsUpdate, SetKeyAndRenderReloadsTheDocument) {
  auto document = document_of(R"({"ThemeMode": "Light"})");
  auto updated = set_settings_key_and_render(document, "ApprovedNetworkPolicies", nlohmann::json::array());
  ASSERT_TRUE(updated.has_value());
  EXPECT_TRUE(updated->root["ApprovedNetworkPolicies"].is_array());
  EXPECT_EQ(updated->general.theme_mode, "Light");

  auto general = set_settings_key_and_render(document, "ThemeMode", "Dark");
  ASSERT_TRUE(general.has_value());
  EXPECT_EQ(general->general.theme_mode, "Dark");

  // The value alone fills the whole size limit, so the quotes, the key and the braces push the
  // rendered text over it.
  auto too_large = set_settings_key_and_render(document, "Big", std::string(kMaxSettingsBytes, 'x'));
  EXPECT_EQ(too_large.error().kind, SettingsErrorKind::TooLarge);
  EXPECT_EQ(set_settings_key_and_render(document, "ThemeMode", "dark").error(),
            SettingsError::invalid_value("ThemeMode"));
}

TEST(SettingsUpdate, SummaryOfTheDefaults) {
  EXPECT_EQ(general_preferences_summary(default_theme_and_hotkey()),
            "Theme: System | History limit: 100 | Auto-paste: Off | Hotkey: Ctrl + Shift + V");
  // With no hotkey the label stays and the line ends in a space.
  EXPECT_EQ(general_preferences_summary({"Dark", "", 7, true}),
            "Theme: Dark | History limit: 7 | Auto-paste: On | Hotkey: ");
}

// The default document, the default general part and the default record come from three separate
// functions; this keeps them in agreement.
TEST(SettingsUpdate, DefaultDocumentHoldsTheThirtyFiveDefaults) {
  auto document = build_default_settings_document();
  ASSERT_TRUE(document.has_value());
  EXPECT_EQ(document->root.size(), 35u);
  EXPECT_EQ(document->general, default_theme_and_hotkey());
  EXPECT_EQ(parse_and_validate_settings(*document).value(), default_settings());
}

// The bytes settings.json holds, exactly: keys in byte order, two-space indents, a final line feed.
constexpr const char* kDefaultSettingsFile =
      "{\n"
      "  \"AdvancedMacroProcessExecutionEnabled\": false,\n"
      "  \"AnthropicModelId\": \"claude-sonnet-5-5\",\n"
      "  \"AutoPasteEnabled\": false,\n"
      "  \"AutoSelectTopRecommendation\": true,\n"
      "  \"AutoStart\": false,\n"
      "  \"ClipboardMaxMemorySizeThresholdInBytes\": 5242880,\n"
      "  \"CommandPaletteHotKey\": \"Ctrl + Shift + P\",\n"
      "  \"EnableCompactMode\": false,\n"
      "  \"EnableFloatingWidget\": false,\n"
      "  \"FloatingWidgetDisplayDurationMs\": 5000,\n"
      "  \"FloatingWidgetHeight\": 72,\n"
      "  \"FloatingWidgetWidth\": 180,\n"
      "  \"GeminiApiBackend\": \"DeveloperApi\",\n"
      "  \"GeminiModelId\": \"gemini-3.8-flash\",\n"
      "  \"ImageGenerationProvider\": \"\",\n"
      "  \"MaxHistoryItems\": 100,\n"
      "  \"MaxTotalTempSizeBytes\": 10737418240,\n"
      "  \"OllamaBaseUrl\": \"http://127.0.0.1:11434\",\n"
      "  \"OllamaModelId\": \"llama3\",\n"
      "  \"OpenAIModelId\": \"gpt-4o\",\n"
      "  \"SelectedAIProvider\": \"Gemini\",\n"
      "  \"ShowFloatingWidgetForFilePaths\": false,\n"
      "  \"ShowFloatingWidgetForImage\": true,\n"
      "  \"ShowFloatingWidgetForText\": false,\n"
      "  \"SmartActionsConsentIdentity\": \"\",\n"
      "  \"SmartActionsDataTransmissionConsent\": false,\n"
      "  \"SmartActionsEnabled\": false,\n"
      "  \"SnippetHotKey\": \"Ctrl + Shift + S\",\n"
      "  \"TempDirectoryPath\": \"\",\n"
      "  \"ThemeMode\": \"System\",\n"
      "  \"UiFontFamily\": \"Cascadia Mono\",\n"
      "  \"UiHotKey\": \"Ctrl + Shift + V\",\n"
      "  \"UiHotKey2\": \"Ctrl + Shift + Alt + V\",\n"
      "  \"WindowHeight\": 800,\n"
      "  \"WindowWidth\": 1000\n"
      "}\n";

// Works on its own copy and replaces the first match only. Text that is not found is returned
// unchanged without a sign, so callers check for the match first.
std::string with_line(std::string text, const std::string& line, const std::string& replacement) {
  const size_t at = text.find(line);
  if (at != std::string::npos) text.replace(at, line.size(), replacement);
  return text;
}

TEST(SettingsUpdate, TheWrittenFileKeepsItsBytes) {
  const auto defaults = build_default_settings_document();
  ASSERT_TRUE(defaults.has_value());
  EXPECT_EQ(render_settings_json(*defaults).value(), kDefaultSettingsFile);

  // Every stored kind: a provider, the three choices, a flag, an integer and a text.
  AppSettings changed = default_settings();
  changed.image_generation_provider = AiProviderKind::OpenAI;
  changed.theme_mode = ThemeMode::Dark;
  changed.gemini_api_backend = GeminiApiBackend::VertexAi;
  changed.selected_ai_provider = AiProviderKind::Ollama;
  changed.auto_start = true;
  changed.window_width = 1234;
  // Quotes must be escaped in the file, while the non-ASCII character is written as itself and not
  // as an escape sequence.
  changed.temp_directory_path = "/tmp/\"quoted\" \u65e5";
  const auto written = write_settings_json(*defaults, changed);
  ASSERT_TRUE(written.has_value()) << testing::PrintToString(written.error().kind);
  std::string expected = kDefaultSettingsFile;
  // Each search text starts at the quote before the key and includes the old value, so
  // "WindowWidth" cannot match inside "FloatingWidgetWidth". The commas and line feeds lie outside
  // it and stay in place.
  for (const auto& [line, replacement] : std::initializer_list<std::pair<std::string, std::string>>{
           {"\"ImageGenerationProvider\": \"\"", "\"ImageGenerationProvider\": \"OpenAI\""},
           {"\"ThemeMode\": \"System\"", "\"ThemeMode\": \"Dark\""},
           {"\"GeminiApiBackend\": \"DeveloperApi\"", "\"GeminiApiBackend\": \"VertexAi\""},
           {"\"SelectedAIProvider\": \"Gemini\"", "\"SelectedAIProvider\": \"Ollama\""},
           {"\"AutoStart\": false", "\"AutoStart\": true"},
           {"\"WindowWidth\": 1000", "\"WindowWidth\": 1234"},
           {"\"TempDirectoryPath\": \"\"", "\"TempDirectoryPath\": \"/tmp/\\\"quoted\\\" \u65e5\""}}) {
    // Fails here with the missing text if the defaults above were edited, instead of later with a
    // long difference between two whole files.
    ASSERT_NE(expected.find(line), std::string::npos) << line;
    expected = with_line(expected, line, replacement);
  }
  EXPECT_EQ(render_settings_json(*written).value(), expected);
}

}  // namespace
}  // namespace rararodar
