#pragma once

// The recording of a global hotkey into a settings field. The list pages' keys are each page's own
// (home_keys.h, history_keys.h, snippet_keys.h); app/wiring routes a key to the page shown.

#include <functional>
#include <memory>
#include <string_view>
#include <thread>

#include "app/settings_form/settings_page_services.h"
#include "app/window/palette_handlers.h"
#include "runtime/lifecycle_gate.h"
#include "ui/hotkey_recording.h"
#include "ui/main_window.h"
#include "ui/settings_page.h"

namespace rararodar {

// One key press while a hotkey field records; a stored hotkey is a change of the general settings.
void handle_hotkey_key(SettingsPage& page, const SettingsPageServices& services, std::string_view raw_key,
                       const HotkeyModifiers& held, const std::function<void()>& note_general_change);
void install_hotkey_capture_handler(MainWindow& window, std::shared_ptr<LifecycleGate> gate, std::thread::id ui_thread,
                                    SettingsChangeNote note_change);

}  // namespace rararodar
