/*
 * Checks how settings and start-up inputs become the snapshot of texts, indexes and flags that a
 * window first shows. One test spells out the snapshot for the defaults; the other takes the
 * computed default snapshot as its baseline, applies one change per row and compares the whole
 * result, so an effect on an unrelated property fails too. Both begin with the same helper for the
 * inputs, which must stay at the defaults for the rows to differ from the baseline only by their
 * own change.
 */
#include <gtest/gtest.h>

#include <functional>

#include "app/startup/initial_window_state.h"

namespace rararodar {
namespace {

// Only the two texts are filled in. The flags keep their own defaults, and the tests rely on
// those: auto-paste available, but no AI service, no update service and no consent.
InitialStateInputs inputs_for(std::string summary = "Theme: System") {
  InitialStateInputs in;
  in.settings_path_text = "/home/u/.local/share/Rararodar/settings.json";
  in.general_summary = std::move(summary);
  return in;
}

// The comparison covers the whole struct, so a field not assigned here is expected to keep its
// initial value. A new field needs a line here once its computed default differs from that value.
TEST(InitialWindowState, DefaultsGiveTheWholeSnapshot) {
  InitialWindowState expected;
  expected.settings_file_path_text = "/home/u/.local/share/Rararodar/settings.json";
  expected.settings_summary_text = "Theme: System";
  // Limits are shown as plain byte counts: 10 * 1024 * 1024 * 1024 = 10737418240, and below it 5 *
  // 1024 * 1024 = 5242880.
  expected.temp_size_limit_text = "10737418240";
  expected.memory_size_limit_text = "5242880";
  // The theme is held in three places that have to agree; the dark theme row changes all three
  // together.
  expected.theme_mode = expected.settings_edit_value = expected.form.theme = "System";
  expected.form.max_history = "100";
  expected.form.auto_paste_mode = "Off";
  expected.form.main_hotkey = "Ctrl + Shift + V";
  expected.form.history_hotkey = "Ctrl + Shift + Alt + V";
  expected.form.snippet_hotkey = "Ctrl + Shift + S";
  expected.form.palette_hotkey = "Ctrl + Shift + P";
  expected.form.widget_for_image = true;
  expected.form.widget_width = "180";
  expected.form.widget_height = "72";
  // The setting is in milliseconds and the form shows seconds without needless decimals: 5000
  // gives "5", while 999 gives "0.999" and 1999 gives "1.999" in the rows below.
  expected.form.widget_duration = "5";
  // The window size appears twice, as text for the form here and as numbers below.
  expected.form.window_width = "1000";
  expected.form.window_height = "800";
  expected.window_width = 1000;
  expected.window_height = 800;
  expected.ai_text_provider_name = "Gemini";
  expected.gemini_backend = "DeveloperApi";
  expected.ai_image_provider_name = "None";
  // The general model id repeats that of the selected text provider, here Gemini. The other
  // providers' ids are filled in as well, whichever provider is selected.
  expected.ai_model_id = expected.gemini_model_id = "gemini-3.8-flash";
  expected.ai_endpoint = "https://generativelanguage.googleapis.com";
  expected.openai_model_id = "gpt-4o";
  expected.anthropic_model_id = "claude-sonnet-5-5";
  expected.ollama_model_id = "llama3";
  expected.ollama_endpoint = "http://127.0.0.1:11434";
  expected.auto_select_top_recommendation = true;
  expected.clipboard_monitoring_status = "Monitoring text clipboard changes.";
  expected.runtime_availability_text = "Auto-paste: available | AI: ai_transport_unavailable";
  expected.ai_status_text = "AI execution is unavailable for the current settings.";
  expected.update_status_text = "The installer update could not be verified or started.";
  expected.font_family_input = "Cascadia Mono";
  expected.version_text = "1.0.7";
  EXPECT_EQ(compute_initial_window_state(default_settings(), inputs_for(), true), expected);
}

// In each row the first function edits the settings or the inputs, and the second edits a copy of
// the baseline in the same way the result should differ. An empty second function states that
// nothing may change.
TEST(InitialWindowState, SettingsMapToTheirProperties) {
  struct Case {
    const char* name;
    std::function<void(AppSettings&, InitialStateInputs&)> change;
    std::function<void(InitialWindowState&)> expect;
  } cases[] = {
      {"dark theme", [](AppSettings& s, auto&) { s.theme_mode = ThemeMode::Dark; },
       [](auto& st) { st.theme_mode = st.settings_edit_value = st.form.theme = "Dark"; }},
      {"duration 999 ms", [](AppSettings& s, auto&) { s.floating_widget_display_duration_ms = 999; },
       [](auto& st) { st.form.widget_duration = "0.999"; }},
      {"duration 1999 ms", [](AppSettings& s, auto&) { s.floating_widget_display_duration_ms = 1999; },
       [](auto& st) { st.form.widget_duration = "1.999"; }},
      {"auto-paste on", [](AppSettings& s, auto&) { s.auto_paste_enabled = true; },
       [](auto& st) { st.form.auto_paste_mode = "On"; }},
      {"image provider Ollama", [](AppSettings& s, auto&) { s.image_generation_provider = AiProviderKind::Ollama; },
       [](auto& st) {
         st.ai_image_provider_name = "Ollama";
         // Ollama has index 4 among the image providers but 3 among the text providers, so an
         // index from one list must not be used in the other.
         st.ai_image_provider_index = 4;
       }},
      {"text provider Ollama",
       [](AppSettings& s, auto&) {
         s.selected_ai_provider = AiProviderKind::Ollama;
         s.ollama_base_url = "http://127.0.0.1:9999";
         s.ollama_model_id = "tiny";
       },
       [](auto& st) {
         st.ai_text_provider_name = "Ollama";
         st.ai_text_provider_index = 3;
         // The general endpoint and model follow the selected provider, and the provider's own
         // fields carry the same values, so a change of the Ollama settings shows in both.
         st.ai_endpoint = st.ollama_endpoint = "http://127.0.0.1:9999";
         st.ai_model_id = st.ollama_model_id = "tiny";
       }},
      {"text provider Anthropic", [](AppSettings& s, auto&) { s.selected_ai_provider = AiProviderKind::Anthropic; },
       [](auto& st) {
         st.ai_text_provider_name = "Anthropic";
         st.ai_text_provider_index = 2;
         st.ai_endpoint = "https://api.anthropic.com";
         // The provider's own model field is not listed because the baseline already holds this
         // id; only the general field switches over.
         st.ai_model_id = "claude-sonnet-5-5";
       }},
      {"Vertex AI back-end", [](AppSettings& s, auto&) { s.gemini_api_backend = GeminiApiBackend::VertexAi; },
       [](auto& st) {
         st.gemini_backend = "VertexAi";
         st.gemini_backend_index = 1;
         // The provider stays Gemini and the model id does not move; the back-end alone changes
         // the endpoint.
         st.ai_endpoint = "https://aiplatform.googleapis.com";
       }},
      {"smart actions on without an AI service", [](AppSettings& s, auto&) { s.smart_actions_enabled = true; },
       [](auto&) {}},
      {"smart actions with a valid consent",
       [](AppSettings& s, InitialStateInputs& in) {
         s.smart_actions_enabled = true;
         // The setting alone has no effect, as the row before shows. Here it is joined by a
         // service and a valid consent, and smart actions come on.
         in.ai_service_present = in.smart_actions_consent_valid = true;
       },
       [](auto& st) {
         st.smart_actions_enabled = st.smart_actions_consent_checked = true;
         // Consent for smart actions is separate from the consent for transforms, which is still
         // absent, so this text keeps asking for it.
         st.ai_status_text = "Consent is required for the current provider, model, endpoint, and purpose.";
         st.runtime_availability_text = "Auto-paste: available | AI: available";
       }},
      {"consent granted for transform", [](auto&, InitialStateInputs& in) { in.ai_service_present = in.ai_consent_granted = true; },
       [](auto& st) {
         st.ai_consent_granted = true;
         st.ai_status_text = "Consent is active for the current binding.";
         st.runtime_availability_text = "Auto-paste: available | AI: available";
       }},
      {"no paste into other windows and no AI transport",
       [](auto&, InitialStateInputs& in) { in.auto_paste_available = false; },
       [](auto& st) { st.runtime_availability_text = "Auto-paste: auto_paste_unavailable | AI: ai_transport_unavailable"; }},
      {"consent answer failed",
       [](auto&, InitialStateInputs& in) { in.ai_service_present = in.ai_consent_granted = in.ai_consent_failed = true; },
       [](auto& st) {
         // A failed consent answer outweighs a granted one: both inputs are set, yet the granted
         // flag stays as in the baseline and the text asks for consent.
         st.ai_status_text = "Consent is required for the current provider, model, endpoint, and purpose.";
         st.runtime_availability_text = "Auto-paste: available | AI: available";
       }},
      {"no settings file, update service, test root",
       [](auto&, InitialStateInputs& in) {
         in.settings_path_text.reset();
         in.update_service_present = in.test_owned_root = true;
       },
       [](auto& st) {
         // Without a path the field shows a fixed notice instead of staying empty.
         st.settings_file_path_text = "設定ファイルを利用できません";
         st.update_status_text = "Ready to check for an installer update.";
         st.test_owned_root_active = true;
       }},
  };
  // Computed and not written out, so these rows test differences only; whether the defaults
  // themselves are right is left to the test above.
  const auto baseline = compute_initial_window_state(default_settings(), inputs_for(), true);
  for (const auto& c : cases) {
    AppSettings settings = default_settings();
    InitialStateInputs in = inputs_for();
    c.change(settings, in);
    // Copied anew for each row, so no row sees the changes of an earlier one.
    InitialWindowState expected = baseline;
    c.expect(expected);
    EXPECT_EQ(compute_initial_window_state(settings, in, true), expected) << c.name;
  }
  // The last argument tells whether clipboard monitoring runs; only its status text is checked for
  // false.
  EXPECT_EQ(compute_initial_window_state(default_settings(), inputs_for(), false).clipboard_monitoring_status,
            "Clipboard history monitoring unavailable.");
}

}  // namespace
}  // namespace rararodar
