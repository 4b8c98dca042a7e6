#pragma once

// The Smart Actions switches of the settings page: switching on asks for consent first, switching off
// stops a recommendation and withdraws the consent, and the two preferences are saved together.

#include <atomic>
#include <memory>
#include <string>
#include <string_view>

#include "app/ai_consent/smart_actions_consent_record.h"
#include "app/ai_settings/ai_settings_context.h"
#include "app/ai_settings/ai_settings_parts.h"
#include "app/ai_settings/ai_settings_services.h"
#include "settings/settings_file.h"
#include "settings/settings_transaction.h"
#include "ui/ai_settings_page.h"
#include "ui/main_window.h"

namespace rararodar {

class AiService;

inline constexpr std::string_view kSmartActionsConsentPayloadText =
    "送信対象: 有効化後に取得するクリップボードのテキスト本文。目的: おすすめ変換の選定。";
inline constexpr std::string_view kSaveAiSettingsFirstText = "AI設定を保存してから、送信への同意を確認してください。";
inline constexpr std::string_view kSmartActionsRevokeNotSavedText =
    "AI分析は停止しましたが、同意の撤回を保存できませんでした。再試行してください。";
inline constexpr std::string_view kSmartActionsNotSavedText = "Smart Actions settings were not saved.";
inline constexpr std::string_view kSmartActionsDisabledText = "AI Smart Actions are disabled.";

// How the Smart Actions consent keys of the settings change.
struct SmartActionsConsentChange {
  enum class Kind { Grant, Revoke, Restore } kind = Kind::Revoke;
  std::string binding;        // Grant: the binding the user consented to
  SettingsDocument previous;  // Restore: the document as it was
};

// Writes the change onto `snapshot` and saves it; true when it failed. The caller holds the store lock.
[[nodiscard]] bool save_smart_actions_consent(SettingsStore& store, const SettingsDocument& snapshot,
                                              const SmartActionsConsentChange& change);

// The user agreed to the smart-actions question: records the captured consent with the service and saves
// it with the settings as one step. When the save fails the consent is withdrawn again and the settings
// keep what they had, so the service and the file never disagree. True when both were written.
[[nodiscard]] bool commit_smart_actions_consent(AiSettingsContext& ai, NamedMutex<SettingsStore>* settings);

// The consent question's record of the Smart Actions consent: the one above, on these AI settings and this
// settings file (none of either: the consent fails).
class SmartActionsConsentCommit final : public SmartActionsConsentRecord {
 public:
  SmartActionsConsentCommit(std::shared_ptr<AiSettingsContext> ai, std::shared_ptr<NamedMutex<SettingsStore>> settings)
      : ai_(std::move(ai)), settings_(std::move(settings)) {}
  bool commit() const override { return ai_ && commit_smart_actions_consent(*ai_, settings_.get()); }

 private:
  std::shared_ptr<AiSettingsContext> ai_;
  std::shared_ptr<NamedMutex<SettingsStore>> settings_;
};

// Smart Actions may run: the setting is on, a service exists, its current consent target is the one the
// settings recorded and the service reports that consent as granted.
[[nodiscard]] bool smart_actions_allowed(AiService* service, const AppSettings& settings);

std::shared_ptr<RuntimeComponent> ai_preference_component(AiPreferenceFlags flags);

void smart_actions_enabled_changed(AiSettingsPage page, const AiSettingsWindowServices& window,
                                   const AiSettingsParts& parts, bool enabled);
void ai_preference_changed(AiSettingsPage page, const AiSettingsWindowServices& window, const AiSettingsParts& parts,
                           bool smart_actions_enabled, bool auto_select_top);

void install_smart_actions_enabled_handler(MainWindow& window, const AiSettingsParts& parts);
void install_ai_preference_handler(MainWindow& window, const AiSettingsParts& parts);

}  // namespace rararodar
