#include "app/wiring/resident_wiring.h"

#include <QTimer>

#include <array>
#include <chrono>
#include <cstdio>

#include "app/window/window_placement.h"
#include "common/thread_name.h"
#include "common/try.h"
#include "platform/mapped_file_pages.h"
#include "resident/hotkey_table.h"
#include "resident/notice_route.h"
#include "resident/resident_host.h"
#include "resident/resident_tray.h"
#include "resident/startup_notice.h"
#include "platform/desktop_notifications.h"
#include "runtime/ui_thread_dispatch.h"
#include "ui/keys_holder.h"

namespace rararodar {

namespace {

// When the code and data pages that start-up ran once are let go: after the first idle moment, and again once
// late start-up work (the first checks, a slow first capture) is over.
constexpr std::array<std::chrono::milliseconds, 2> kStartUpSettledDelays{std::chrono::seconds(2),
                                                                         std::chrono::seconds(12)};

// Every call only posts: the work, the acknowledgement and the token's release happen on the UI thread.
class WindowResidentUi final : public ResidentUi {
 public:
  WindowResidentUi(QPointer<QQuickWindow> window, MainWindow facade, ExitRequestParts exit,
                   std::weak_ptr<const std::function<void(MainWindow&)>> open_settings_page)
      : window_(std::move(window)),
        facade_(std::move(facade)),
        exit_(std::move(exit)),
        open_settings_page_(std::move(open_settings_page)) {}

  void show(ResidentCommand command, LifecycleToken token) override {
    (void)post_to_ui_thread([window = window_, facade = facade_, open_settings_page = open_settings_page_,
                             command = std::move(command), token = std::move(token)]() mutable {
      if (!window) return;
      // A menu yields to a hotkey; a surface or window that holds the keys does not. The palette's opening
      // closes the row menus itself, and the compact menu comes back once the palette has gone.
      if (command.page != kPageCommandPalette) close_main_window_menus(*window);
      if (QWindow* holder = window_holding_keys(*window, facade)) {
        // It only comes up, with its focus as it was, over the main window and the page it is about.
        const bool shown = activate_window(*window);
        if (holder != window.data()) raise_and_activate(*holder);
        ack_resident_command(command, shown ? 1 : 0);
        return;
      }
      if (command.page == kPageCommandPalette) {
        // The palette hotkey opens the palette over the page in view, and closes it when pressed again.
        CommandPalette palette = facade.command_palette();
        palette.set_command_palette_visible(!palette.get_command_palette_visible());
      } else {
        const std::string page = resident_page_name(command.page);
        facade.command_palette().set_command_palette_visible(false);
        // Asked before the page changes, so that a list page built by the change takes the keys as it is made.
        facade.set_focus_list_on_show(page == "history" || page == "snippets");
        facade.set_current_page(page);
        if (page == "settings") {
          const auto open = open_settings_page.lock();
          if (open && *open) (*open)(facade);
        }
      }
      const bool shown = activate_window(*window);
      ack_resident_command(command, shown ? 1 : 0);
    });
  }

  void hide(ResidentCommand command, LifecycleToken token) override {
    (void)post_to_ui_thread([window = window_, command = std::move(command), token = std::move(token)]() mutable {
      const bool hidden = window && hide_main_window(*window);
      ack_resident_command(command, hidden ? 1 : 0);
    });
  }

  void exit() override {
    (void)post_to_ui_thread([exit = exit_] { request_program_exit(exit); });
  }

 private:
  QPointer<QQuickWindow> window_;
  MainWindow facade_;
  ExitRequestParts exit_;
  std::weak_ptr<const std::function<void(MainWindow&)>> open_settings_page_;
};

}  // namespace

std::string resident_page_name(uint8_t page) {
  switch (page) {
    case kPageHistory:
      return "history";
    case kPageSnippets:
      return "snippets";
    case kPageSettings:
      return "settings";
    default:
      return "home";
  }
}

std::expected<std::unique_ptr<ResidentWiring>, HotkeyGrabFailure> ResidentWiring::start(
    ResidentCommandSender sender, ResidentCommandReceiver& receiver, ResidentWiringParts parts) {
  std::unique_ptr<ResidentWiring> wiring(new ResidentWiring());
  wiring->generation_ = std::make_shared<HotkeyGeneration>();
  wiring->host_ = RARARODAR_TRY(ResidentHost::start(parse_hotkey_config(parts.settings), sender, wiring->generation_));
  wiring->tray_ = std::make_shared<ResidentTray>(sender);
  wiring->window_ = parts.window;
  wiring->facade_ = parts.facade;
  wiring->close_hook_ = MainWindowCloseHook::install(parts.window.data(), sender);
  wiring->notifications_ = open_session_notifications();

  ResidentBridgeParts bridge;
  bridge.gate = parts.gate;
  bridge.generation = wiring->generation_;
  bridge.state = std::make_shared<SharedResidentState>("resident state", ResidentState::NotReady);
  bridge.auto_paste_enabled = parts.auto_paste_enabled;
  bridge.paste_target = parts.paste_target;
  bridge.ui = std::make_shared<WindowResidentUi>(
      parts.window, parts.facade,
      ExitRequestParts{parts.gate, parts.recommendation, parts.dialogs, parts.messages}, wiring->open_settings_page_);
  wiring->bridge_fault_ = std::make_shared<std::exception_ptr>();
  wiring->bridge_ = std::thread([receiver = std::move(receiver), bridge = std::move(bridge),
                                 fault = wiring->bridge_fault_]() mutable {
    set_current_thread_name("rararodar-resident-bridge");
    try {
      run_resident_bridge(std::move(receiver), std::move(bridge));
    } catch (...) {
      *fault = std::current_exception();
    }
  });
  wiring->own_sender_.emplace(std::move(sender));
  return wiring;
}

// The ordered shutdown joins the bridge; a start-up that failed midway may still hold a sender elsewhere,
// so the bridge is left to end with the process rather than waited for.
ResidentWiring::~ResidentWiring() {
  drop_senders();
  if (bridge_.joinable()) bridge_.detach();
}

void ResidentWiring::set_settings_page_open(std::function<void(MainWindow&)> open) {
  *open_settings_page_ = std::move(open);
}

void ResidentWiring::window_ready(const StartupNoticeHotkeys& hotkeys) {
  if (own_sender_) (void)own_sender_->send(plain_resident_command(kResidentReady));
  bool balloon_shown = false;
  *notice_hotkey_ = notice_hotkey(hotkeys);
  tell_startup_notice(hotkeys, {.balloon =
                                        [this, &balloon_shown](const std::string& text) {
                                          balloon_shown = tray_ && tray_->visible() && tray_->show_balloon(text);
                                          return balloon_shown;
                                        },
                                    .notifications = *notifications_,
                                    .show_window =
                                        [this](const std::string& notice) {
                                          facade_.set_startup_notice_text(notice);
                                          request_show(kPageHome);
                                        }});
  // The balloon lets go of start-up's pages when it has been drawn; without one they go once start-up settled.
  if (balloon_shown) return;
  for (const auto delay : kStartUpSettledDelays) QTimer::singleShot(delay, [] { (void)release_idle_pages(); });
}

std::function<void(const std::string&, bool)> ResidentWiring::history_notice_tray() const {
  return [tray = std::weak_ptr<ResidentTray>(tray_), window = window_,
          notifications = std::weak_ptr<DesktopNotifications>(notifications_),
          hotkey = std::shared_ptr<const std::string>(notice_hotkey_)](const std::string& text, bool standing) {
    const auto shown = tray.lock();
    const auto notify = notifications.lock();
    if (!shown || !notify) return;
    // The tooltip names a standing notice also while the window is shown; it is told once, when it is new.
    if (standing && !shown->set_notice(text)) return;
    // A shown window says it on its own pages and status line.
    if (window && window->isVisible()) return;
    tell_notice(tray_notice_message(text, *hotkey).toStdString(),
                {.balloon = [&] { return shown->show_passing_notice(text); }, .notifications = *notify});
  };
}

void ResidentWiring::request_show(uint8_t page) {
  if (own_sender_) (void)own_sender_->send(plain_resident_command(kResidentShow, page));
}

void ResidentWiring::request_exit() {
  if (own_sender_) (void)own_sender_->send(plain_resident_command(kResidentExit));
}

void ResidentWiring::suspend_hotkeys(bool suspended) {
  if (host_ && !host_stopped_) host_->suspend_hotkeys(suspended);
}

std::shared_ptr<ResidentControl> ResidentWiring::control() const {
  return host_ ? host_->shared_control() : nullptr;
}

void ResidentWiring::remove_close_hook() { close_hook_.reset(); }

ResidentResult ResidentWiring::stop_host() {
  if (host_stopped_ || !host_) return {};
  host_stopped_ = true;
  return host_->stop();
}

void ResidentWiring::drop_senders() {
  close_hook_.reset();
  tray_.reset();
  (void)stop_host();
  host_.reset();
  own_sender_.reset();
}

std::exception_ptr ResidentWiring::join_bridge() {
  if (bridge_.joinable()) bridge_.join();
  return bridge_fault_ ? *bridge_fault_ : nullptr;
}

}  // namespace rararodar
