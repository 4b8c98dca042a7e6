#include "platform/desktop_factory.h"

#include "platform/x11/x11_clipboard_system.h"
#include "platform/x11/x11_desktop_windows.h"
#include "platform/x11/x11_display_probe.h"
#include "platform/x11/x11_hotkey_thread.h"
#include "platform/x11/x11_modifier_key_state.h"
#include "platform/x11/x11_paste_desktop.h"
#include "platform/x11/x11_pointer_buttons.h"

namespace rararodar {

namespace {

class X11ActiveWindowOwner final : public ActiveWindowOwner {
 public:
  explicit X11ActiveWindowOwner(std::unique_ptr<X11DesktopWindows> windows) : windows_(std::move(windows)) {}

  std::optional<std::uint32_t> active_window_process() override {
    const auto active = windows_->active_window();
    return active ? windows_->window_process(*active) : std::nullopt;
  }

 private:
  std::unique_ptr<X11DesktopWindows> windows_;
};

}  // namespace

std::expected<void, std::string> probe_desktop_display() { return probe_x11_display(); }

std::expected<DesktopClipboard, std::string> start_desktop_clipboard() {
  auto started = X11ClipboardSystem::start();
  if (!started) return std::unexpected(std::string(describe(started.error())));
  std::shared_ptr<X11ClipboardSystem> clipboard = std::move(*started);
  return DesktopClipboard{clipboard, clipboard};
}

std::unique_ptr<PasteDesktop> open_desktop_paste() { return open_x11_paste_desktop(""); }

std::unique_ptr<ActiveWindowOwner> open_active_window_owner() {
  auto windows = X11DesktopWindows::open();
  if (!windows) return nullptr;
  return std::make_unique<X11ActiveWindowOwner>(std::move(windows));
}

std::unique_ptr<ModifierKeyState> open_modifier_key_state(const std::string& display_name) {
  return X11ModifierKeyState::open(display_name);
}

std::unique_ptr<PointerButtons> open_pointer_buttons() { return X11PointerButtons::open(""); }

std::unique_ptr<HotkeyThread> start_hotkey_thread(const std::string& display_name, std::string thread_name) {
  return start_x11_hotkey_thread(display_name, std::move(thread_name));
}

}  // namespace rararodar
