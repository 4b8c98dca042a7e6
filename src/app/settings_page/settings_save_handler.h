#pragma once

// The general settings save: the form's values checked, written with the runtime components, and the
// form and its saved copies refreshed from what was stored.

#include "app/settings_form/settings_page_services.h"
#include "app/window/handler_context.h"
#include "ui/main_window.h"
#include "ui/settings_page.h"

namespace rararodar {

inline constexpr std::string_view kSettingsSavedText = "保存済み";
inline constexpr std::string_view kSettingsSavedReadBackWarning = "保存済み（保存した設定を読み直せませんでした）";
inline constexpr std::string_view kSettingsNotSavedText =
    "保存できません。入力値、保存先の書込み権限、ホットキーの競合、設定ファイルの外部変更を確認してください。";
inline constexpr std::string_view kHotkeyFieldsNotSavedText =
    "Settings were not saved. Correct the hotkey fields shown below.";

void handle_save_settings_requested(SettingsPage& page, const SettingsPageServices& services,
                                    const SaveSettingsRequest& request, const HandlerContext& context);

void install_save_settings_handler(MainWindow& window, const HandlerContext& context);

}  // namespace rararodar
