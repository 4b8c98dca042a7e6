#pragma once

#include "platform/paste_target.h"

#include <memory>
#include <string>

namespace rararodar {

// The paste desktop on X11: the window manager's active window (_NET_ACTIVE_WINDOW) and its _NET_WM_PID,
// activation through the window manager, and Ctrl+V through the XTEST extension. Nothing when the
// display cannot be reached or lacks XTEST. Used on one thread.
std::unique_ptr<PasteDesktop> open_x11_paste_desktop(const std::string& display_name);

// Whether a window manager runs on the display (it holds the WM_S0 selection): activation asks it to
// hand the focus over.
bool x11_window_manager_running(const std::string& display_name);

// The start time of a process in clock ticks since boot (field 22 of /proc/<pid>/stat); nothing when the
// process is gone or the file cannot be read.
std::optional<std::uint64_t> process_start_ticks(std::int32_t process_id);

}  // namespace rararodar
