#pragma once

// What a start stopped by its hotkeys tells the user: the key, the setting that holds it, the settings file
// and what to change to start anyway. An autostarted program has no terminal, so the text also goes to a
// message window when there is a display.

#include <filesystem>
#include <string>

#include "platform/termination_signals.h"
#include "resident/hotkey_table.h"
#include "settings/app_settings.h"

namespace rararodar {

struct HotkeyRefusalText {
  std::string english;
  std::string japanese;
};

HotkeyRefusalText hotkey_refusal_text(const HotkeyGrabFailure& failure, const AppSettings& settings,
                                      const std::filesystem::path& settings_path);

// Shows the refusal in a small message window and waits until it is closed, or until `termination` (may be
// null) reports SIGTERM, SIGINT or SIGHUP, which closes it; nothing without a display.
void show_hotkey_refusal_window(const HotkeyRefusalText& text, TerminationSignals* termination);

}  // namespace rararodar
