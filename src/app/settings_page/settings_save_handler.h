#pragma once

// The general settings save: the form's values checked, written with the runtime components, and the
// form and its saved copies refreshed from what was stored.

#include <QPointer>
#include <QQuickWindow>

#include <memory>
#include <thread>

#include "app/settings_form/settings_page_services.h"
#include "app/window/runtime_components.h"
#include "common/named_mutex.h"
#include "platform/secret_sealing.h"
#include "runtime/lifecycle_gate.h"
#include "settings/settings_file.h"
#include "ui/main_window.h"
#include "ui/settings_page.h"

namespace rararodar {

inline constexpr std::string_view kSettingsSavedText = "保存済み";
inline constexpr std::string_view kSettingsSavedReadBackWarning = "保存済み（保存した設定を読み直せませんでした）";
inline constexpr std::string_view kSettingsNotSavedText =
    "保存できません。入力値、保存先の書込み権限、ホットキーの競合、設定ファイルの外部変更を確認してください。";
inline constexpr std::string_view kHotkeyFieldsNotSavedText =
    "Settings were not saved. Correct the hotkey fields shown below.";

// What the save reaches outside the page: the settings file and the sealer of its protected fields, and the
// live components it moves with the file. The start builds one, once every live component is there; the
// page's save, the palette's and the autosave share it.
struct SettingsSaveServices {
  SettingsSaveServices(QPointer<QQuickWindow> main_window, std::thread::id ui_thread,
                       std::shared_ptr<LifecycleGate> gate, std::shared_ptr<NamedMutex<SettingsStore>> settings,
                       std::shared_ptr<const SecretProtector> sealer, std::shared_ptr<const LiveSettingsTargets> live)
      : main_window(std::move(main_window)),
        ui_thread(ui_thread),
        gate(std::move(gate)),
        settings(std::move(settings)),
        sealer(std::move(sealer)),
        live(std::move(live)) {}

  QPointer<QQuickWindow> main_window;  // weak: a save after the window is gone does nothing
  std::thread::id ui_thread;
  std::shared_ptr<LifecycleGate> gate;
  std::shared_ptr<NamedMutex<SettingsStore>> settings;  // none: every save is refused
  std::shared_ptr<const SecretProtector> sealer;        // none: every save is refused
  std::shared_ptr<const LiveSettingsTargets> live;      // none: every save is refused
};

void handle_save_settings_requested(SettingsPage& page, const SettingsPageServices& services,
                                    const SaveSettingsRequest& request, const SettingsSaveServices& save);

// The save as the page's own button and the autosave run it, on the window's settings page.
void save_general_settings(MainWindow& window, const SaveSettingsRequest& request, const SettingsSaveServices& save);

// None: the page's save stays unbound.
void install_save_settings_handler(MainWindow& window, std::shared_ptr<const SettingsSaveServices> save);

}  // namespace rararodar
