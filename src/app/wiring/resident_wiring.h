#pragma once

// The resident side of the running program: the hotkeys, the tray icon, the close hook and the bridge
// thread that turns their commands into showing and hiding the main window.

#include <QPointer>
#include <QQuickWindow>

#include <atomic>
#include <exception>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "ai/smart_action_state.h"
#include "app/wiring/exit_request.h"
#include "resident/resident_bridge.h"
#include "resident/hotkey_table.h"
#include "resident/resident_command.h"
#include "resident/startup_notice.h"
#include "runtime/lifecycle_gate.h"
#include "settings/app_settings.h"
#include "ui/main_window.h"

namespace rararodar {

class ResidentHost;
class ResidentTray;
class MainWindowCloseHook;
class ResidentControl;
class DesktopNotifications;

struct ResidentWiringParts {
  std::shared_ptr<LifecycleGate> gate;
  AppSettings settings;
  QPointer<QQuickWindow> window;
  MainWindow facade;
  std::shared_ptr<const std::atomic<bool>> auto_paste_enabled;
  std::shared_ptr<HotkeyPasteTarget> paste_target;  // may be empty
  // What the exit stops at once (app/wiring/exit_request.h); each may be none.
  std::shared_ptr<SmartActionState> recommendation = {};
  std::shared_ptr<ShellDialogPort> dialogs = {};
  std::shared_ptr<MacroMessageSlot> messages = {};
};

// The page name a show command asks for.
std::string resident_page_name(uint8_t page);

class ResidentWiring {
 public:
  // On the UI thread, after the application object exists. The error says which hotkey slot was refused;
  // `receiver` is taken only by a start that succeeds, so a refused start can still answer with it.
  [[nodiscard]] static std::expected<std::unique_ptr<ResidentWiring>, HotkeyGrabFailure> start(
      ResidentCommandSender sender, ResidentCommandReceiver& receiver, ResidentWiringParts parts);
  ~ResidentWiring();
  ResidentWiring(const ResidentWiring&) = delete;
  ResidentWiring& operator=(const ResidentWiring&) = delete;

  // A show on the settings page opens it with `open` (app/wiring/settings_page_open.h). On the UI thread,
  // once the page's handlers exist and before window_ready; until then the page is only shown.
  void set_settings_page_open(std::function<void(MainWindow&)> open);

  // The window has started hidden: the bridge may now show it, and the tray says how to bring it up (or the
  // window, shown once, on its status line).
  void window_ready(const StartupNoticeHotkeys& hotkeys);

  // Shows a history notice on the tray (`standing`; "": it is over) in its tooltip while it stands, and a notice
  // or a message once while the window is hidden: in a balloon, else (no tray host) as a desktop notification.
  // On the UI thread; does nothing once the tray is gone.
  std::function<void(const std::string& text, bool standing)> history_notice_tray() const;

  // Asks the bridge to show the window on `page`, as the tray does.
  void request_show(uint8_t page);
  // Asks the bridge to end the program, as the tray's exit does.
  void request_exit();
  // Lets go of the global hotkeys while a hotkey field records (true), takes them back after (false).
  void suspend_hotkeys(bool suspended);

  std::shared_ptr<ResidentControl> control() const;
  void remove_close_hook();
  [[nodiscard]] ResidentResult stop_host();
  void drop_senders();
  std::exception_ptr join_bridge();

 private:
  ResidentWiring() = default;
  std::optional<ResidentCommandSender> own_sender_;
  std::shared_ptr<HotkeyGeneration> generation_;
  // Read on the UI thread by the bridge's shows, which hold it weakly: it goes with the wiring.
  std::shared_ptr<std::function<void(MainWindow&)>> open_settings_page_ = std::make_shared<std::function<void(MainWindow&)>>();
  std::unique_ptr<ResidentHost> host_;
  std::shared_ptr<ResidentTray> tray_;
  // The road of the start-up notice and of the history's notices on a desktop without a tray host.
  std::shared_ptr<DesktopNotifications> notifications_;
  // The hotkey those notifications name as the way back to the window.
  std::shared_ptr<std::string> notice_hotkey_ = std::make_shared<std::string>();
  QPointer<QQuickWindow> window_;
  MainWindow facade_;
  std::unique_ptr<MainWindowCloseHook> close_hook_;
  std::shared_ptr<std::exception_ptr> bridge_fault_;
  std::thread bridge_;
  bool host_stopped_ = false;
};

}  // namespace rararodar
