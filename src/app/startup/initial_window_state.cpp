#include "app/startup/initial_window_state.h"

#include "ai/provider_endpoint.h"
#include "app/ai_settings/runtime_capabilities_text.h"
#include "app/settings_form/general_settings_form.h"
#include "common/program_version.h"
#include "ui/main_window.h"
#include "ui/saved_theme.h"

namespace rararodar {

namespace {

constexpr std::string_view kAiUnavailable = "AI execution is unavailable for the current settings.";
constexpr std::string_view kConsentRequired = "Consent is required for the current provider, model, endpoint, and purpose.";
constexpr std::string_view kConsentActive = "Consent is active for the current binding.";

std::string https_base(std::string_view host) { return "https://" + std::string(host); }

std::string provider_model_id(const AppSettings& s) {
  switch (s.selected_ai_provider) {
    case AiProviderKind::Gemini: return s.gemini_model_id;
    case AiProviderKind::OpenAI: return s.open_ai_model_id;
    case AiProviderKind::Anthropic: return s.anthropic_model_id;
    case AiProviderKind::Ollama: return s.ollama_model_id;
  }
  return {};
}

std::string provider_endpoint(const AppSettings& s) {
  switch (s.selected_ai_provider) {
    case AiProviderKind::Gemini:
      return https_base(s.gemini_api_backend == GeminiApiBackend::VertexAi ? kVertexAiHost : kGeminiDeveloperApiHost);
    case AiProviderKind::OpenAI: return https_base(kOpenAiApiHost);
    case AiProviderKind::Anthropic: return https_base(kAnthropicApiHost);
    case AiProviderKind::Ollama: return s.ollama_base_url;
  }
  return {};
}

std::string consent_text(bool service_present, std::optional<bool> granted) {
  if (!service_present) return std::string(kAiUnavailable);
  return std::string(granted.value_or(false) ? kConsentActive : kConsentRequired);
}

}  // namespace

InitialWindowState compute_initial_window_state(const AppSettings& s, const InitialStateInputs& in,
                                                bool history_available) {
  InitialWindowState st;
  st.settings_file_path_text = in.settings_path_text.value_or(std::string(kNoSettingsFileText));
  st.settings_summary_text = in.general_summary;
  st.temp_size_limit_text = std::to_string(s.max_total_temp_size_bytes);
  st.memory_size_limit_text = std::to_string(s.clipboard_max_memory_size_threshold_in_bytes);
  st.temp_directory_text = s.temp_directory_path;
  st.theme_mode = st.settings_edit_value = theme_mode_text(s.theme_mode);
  st.form = stored_settings_form(s);
  st.form.advanced_mode = in.advanced_macro_mode;  // the macro runtime's answer, not the file's
  st.window_width = static_cast<double>(s.window_width);
  st.window_height = static_cast<double>(s.window_height);
  st.ai_text_provider_name = ai_provider_kind_text(s.selected_ai_provider);
  st.ai_text_provider_index = static_cast<int>(s.selected_ai_provider);
  st.gemini_backend = gemini_api_backend_text(s.gemini_api_backend);
  st.ai_image_provider_name = s.image_generation_provider ? ai_provider_kind_text(*s.image_generation_provider) : "None";
  st.ai_model_id = provider_model_id(s);
  st.ai_endpoint = provider_endpoint(s);
  st.gemini_model_id = s.gemini_model_id;
  st.openai_model_id = s.open_ai_model_id;
  st.anthropic_model_id = s.anthropic_model_id;
  st.ollama_model_id = s.ollama_model_id;
  st.ollama_endpoint = s.ollama_base_url;
  st.gemini_backend_index = s.gemini_api_backend == GeminiApiBackend::VertexAi ? 1 : 0;
  st.ai_image_provider_index = s.image_generation_provider ? static_cast<int>(*s.image_generation_provider) + 1 : 0;
  st.smart_actions_consent_checked = in.ai_service_present && in.smart_actions_consent_valid;
  st.smart_actions_enabled = s.smart_actions_enabled && st.smart_actions_consent_checked;
  st.auto_select_top_recommendation = s.auto_select_top_recommendation;
  st.clipboard_monitoring_status =
      history_available ? "Monitoring text clipboard changes." : "Clipboard history monitoring unavailable.";
  st.runtime_availability_text = runtime_capabilities_text(in.auto_paste_available, in.ai_service_present);
  st.ai_consent_granted = in.ai_service_present && !in.ai_consent_failed && in.ai_consent_granted;
  st.ai_status_text = consent_text(in.ai_service_present, in.ai_consent_failed ? std::optional<bool>(false)
                                                                                : std::optional<bool>(in.ai_consent_granted));
  st.update_status_text = in.update_service_present ? "Ready to check for an installer update."
                                                    : "The installer update could not be verified or started.";
  st.font_family_input = s.ui_font_family;
  st.test_owned_root_active = in.test_owned_root;
  st.version_text = std::string(program_version());
  return st;
}

void apply_initial_window_state(MainWindow& w, const InitialWindowState& st) {
  SettingsPage page = w.settings_page();
  page.set_settings_file_path_text(st.settings_file_path_text);
  w.set_settings_summary_text(st.settings_summary_text);
  page.set_saved_settings_summary_text(st.settings_summary_text);
  page.set_temp_size_limit_text(st.temp_size_limit_text);
  page.set_memory_size_limit_text(st.memory_size_limit_text);
  page.set_temp_directory_text(st.temp_directory_text);

  // The saved font is the font field's text at the start; it is in force from the first frame, as after a save.
  apply_saved_theme(w, st.theme_mode, st.font_family_input);
  // The form starts as what the file holds, and so does its saved twin.
  write_saved_settings_form(page, st.form);
  write_settings_form(page, st.form);

  page.set_settings_edit_value(st.settings_edit_value);
  AiSettingsPage ai = w.ai_settings_page();
  ai.set_ai_text_provider_name(st.ai_text_provider_name);
  ai.set_ai_text_provider_index(st.ai_text_provider_index);
  ai.set_gemini_backend(st.gemini_backend);
  ai.set_ai_image_provider_name(st.ai_image_provider_name);
  ai.set_ai_model_id(st.ai_model_id);
  ai.set_ai_endpoint(st.ai_endpoint);
  ai.set_gemini_model_id(st.gemini_model_id);
  ai.set_openai_model_id(st.openai_model_id);
  ai.set_anthropic_model_id(st.anthropic_model_id);
  ai.set_ollama_model_id(st.ollama_model_id);
  ai.set_ollama_endpoint(st.ollama_endpoint);
  ai.set_gemini_backend_index(st.gemini_backend_index);
  ai.set_ai_image_provider_index(st.ai_image_provider_index);

  ai.set_saved_smart_actions_enabled(st.smart_actions_enabled);
  ai.set_saved_smart_actions_consent(st.smart_actions_consent_checked);
  ai.set_saved_auto_select_top_recommendation(st.auto_select_top_recommendation);
  ai.set_smart_actions_enabled(st.smart_actions_enabled);
  ai.set_smart_actions_consent_checked(st.smart_actions_consent_checked);
  ai.set_auto_select_top_recommendation(st.auto_select_top_recommendation);

  w.set_clipboard_monitoring_status(st.clipboard_monitoring_status);
  w.set_runtime_availability_text(st.runtime_availability_text);
  w.ai_consent_dialog().set_ai_consent_granted(st.ai_consent_granted);
  w.set_ai_status_text(st.ai_status_text);
  w.update_page().set_update_status_text(st.update_status_text);
  page.set_font_family_input(st.font_family_input);
  w.set_test_owned_root_active(st.test_owned_root_active);
  w.set_version_text(st.version_text);
}

}  // namespace rararodar
