#pragma once

// What the status line says when a save could not take a hotkey: the slot as the page names it and the
// combination. A combination moved from another slot is still held by that slot until the save commits,
// so the text says which slot holds it and how to move it in two saves.

#include <string>

#include "settings/app_settings.h"
#include "settings/settings_transaction.h"

namespace rararodar {

// `stored` is the record before the save, `updated` the one refused.
std::string hotkey_save_refusal_text(const RuntimeRefusal::HotkeyGrab& refusal, const AppSettings& stored,
                                     const AppSettings& updated);

}  // namespace rararodar
