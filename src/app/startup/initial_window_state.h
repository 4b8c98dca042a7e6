#pragma once

// What the main window shows before the event loop runs, computed from the loaded settings as one value
// (so it can be compared whole) and then written to the window in a fixed order.

#include <cstdint>
#include <optional>
#include <string>

#include "app/settings_form/general_settings_form.h"
#include "settings/app_settings.h"

namespace rararodar {

class MainWindow;

// The start-up answers that do not come from the settings file.
struct InitialStateInputs {
  std::optional<std::string> settings_path_text;  // none when no settings file is known
  std::string general_summary;                    // "Theme: ... | Hotkey: ..."
  bool advanced_macro_mode = false;
  bool smart_actions_consent_valid = false;  // false without an AI service
  bool ai_service_present = false;  // also what the transformations see of the AI transport
  bool auto_paste_available = true;  // the desktop lets the program paste into other windows
  bool ai_consent_granted = false;  // the service's answer for the "transform" purpose
  bool ai_consent_failed = false;   // the service could not answer
  bool update_service_present = false;
  bool test_owned_root = false;
};

struct InitialWindowState {
  std::string settings_file_path_text;
  std::string settings_summary_text;
  std::string temp_size_limit_text, memory_size_limit_text, temp_directory_text;
  std::string theme_mode;
  GeneralSettingsForm form;  // the general form and its saved twin start alike
  double window_width = 0, window_height = 0;
  std::string settings_edit_value;
  std::string ai_text_provider_name, gemini_backend, ai_image_provider_name, ai_model_id, ai_endpoint;
  int ai_text_provider_index = 0;
  std::string gemini_model_id, openai_model_id, anthropic_model_id, ollama_model_id, ollama_endpoint;
  int gemini_backend_index = 0, ai_image_provider_index = 0;
  bool smart_actions_enabled = false, smart_actions_consent_checked = false, auto_select_top_recommendation = false;
  std::string clipboard_monitoring_status;
  std::string runtime_availability_text;
  bool ai_consent_granted = false;
  std::string ai_status_text;
  std::string update_status_text;
  std::string font_family_input;
  bool test_owned_root_active = false;
  std::string version_text;

  friend bool operator==(const InitialWindowState&, const InitialWindowState&) = default;
};

inline constexpr std::string_view kNoSettingsFileText = "設定ファイルを利用できません";

InitialWindowState compute_initial_window_state(const AppSettings& settings, const InitialStateInputs& inputs,
                                                bool history_available);

// Saved twins first, then the editable fields, group by group.
void apply_initial_window_state(MainWindow& window, const InitialWindowState& state);

}  // namespace rararodar
