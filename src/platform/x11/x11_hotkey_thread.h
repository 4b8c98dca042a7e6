#pragma once

// The hotkey thread on X11: an event loop on a connection of its own, key grabs on its root window.

#include "platform/hotkey_thread.h"

#include <memory>
#include <string>

namespace rararodar {

// Nothing when the display cannot be reached or the thread does not start.
std::unique_ptr<HotkeyThread> start_x11_hotkey_thread(const std::string& display_name, std::string thread_name);

}  // namespace rararodar
