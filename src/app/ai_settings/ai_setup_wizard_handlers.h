#pragma once

// The AI setup wizard's logic: opening it over the disabled main window, the local server check,
// finishing through the AI settings apply, and closing it however the user leaves.

#include <QString>

#include <expected>
#include <functional>
#include <memory>
#include <optional>

#include "app/ai_settings/ai_settings_parts.h"
#include "app/ai_settings/ai_settings_services.h"
#include "ui/ai_settings_page.h"
#include "ui/ai_setup_wizard_window.h"
#include "ui/main_window.h"

namespace rararodar {

struct OllamaCheckResult;

inline constexpr std::string_view kOllamaCheckingText = "Ollamaを確認中...";
inline constexpr std::string_view kWizardNotSavedText = "設定を保存できませんでした。入力内容を確認してください。";
inline constexpr int kWizardAttachAttempts = 25;

struct OpenWizardRecord {
  std::unique_ptr<QQuickWindow> window;
  AiSetupWizard facade;
};

// One per program run; touched on the UI thread only.
struct AiSetupWizardState {
  std::optional<OpenWizardRecord> open;
  bool closing = false;  // set at exit: no wizard opens any more
  std::function<std::expected<LoadedAiSetupWizard, QString>()> new_wizard;
  // Starts the server check; tests replace it to see a start that fails. Throws what std::thread throws.
  std::function<void(std::string base_url, uint64_t serial, std::function<bool(OllamaCheckResult)> post)> start_check;
};

// The wizard writes what it saved into the AI settings page; the window gives it the content font.
void open_ai_setup_wizard(AiSettingsPage page, const AiSettingsWindowServices& window, const AiSettingsParts& parts);
// Empties the slot and closes what it held; with `restore_main` the main window is enabled and raised.
void close_open_ai_setup_wizard(AiSetupWizardState& state, QQuickWindow* main_window, bool restore_main);
// A check result for the wizard; dropped unless the wizard is on the local step and no newer check began.
void apply_ollama_check_result(AiSetupWizard& wizard, const OllamaCheckResult& result);

// Installs the open handler and the exit hook that closes an open wizard without touching the main window.
void install_open_ai_setup_wizard_handler(MainWindow& window, const AiSettingsParts& parts);

}  // namespace rararodar
