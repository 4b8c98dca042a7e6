#pragma once

// The desktop layers the program opens, behind the platform's interfaces. Code outside src/platform starts them
// here and so never sees an X11 header; the implementations stay in platform/x11/.

#include "platform/clipboard_system.h"
#include "platform/clipboard_update_source.h"
#include "platform/global_hotkeys.h"
#include "platform/hotkey_thread.h"
#include "platform/paste_target.h"
#include "platform/pointer_buttons.h"

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>

namespace rararodar {

// Whether the display can be reached, asked before the UI toolkit opens it (the toolkit aborts when it
// cannot). The error is one line for the user.
[[nodiscard]] std::expected<void, std::string> probe_desktop_display();

// The desktop clipboard on its own connection and thread: both are the same clipboard.
struct DesktopClipboard {
  std::shared_ptr<ClipboardSystem> system;
  std::shared_ptr<ClipboardUpdateSource> updates;
};

// The error says what failed, in a few words.
[[nodiscard]] std::expected<DesktopClipboard, std::string> start_desktop_clipboard();

// Pasting into the window that had the focus; nothing when the display cannot be reached or lacks what
// pasting needs. Used on one thread.
std::unique_ptr<PasteDesktop> open_desktop_paste();

// The process of the window that has the focus, as the window manager tells it.
class ActiveWindowOwner {
 public:
  virtual ~ActiveWindowOwner() = default;
  // Nothing when no window is active or it names no process.
  virtual std::optional<std::uint32_t> active_window_process() = 0;
};

// Nothing when the display cannot be reached. Used on one thread.
std::unique_ptr<ActiveWindowOwner> open_active_window_owner();

// The modifier keys read on a connection of their own to `display_name` ($DISPLAY when empty); nothing when
// the display cannot be reached.
std::unique_ptr<ModifierKeyState> open_modifier_key_state(const std::string& display_name);

// The mouse buttons read on a connection of their own to $DISPLAY; nothing when the display cannot be reached.
// Used on one thread.
std::unique_ptr<PointerButtons> open_pointer_buttons();

// The hotkey thread on a connection of its own to `display_name` ($DISPLAY when empty), running under
// `thread_name`; nothing when the display cannot be reached or the thread does not start.
std::unique_ptr<HotkeyThread> start_hotkey_thread(const std::string& display_name, std::string thread_name);

}  // namespace rararodar
