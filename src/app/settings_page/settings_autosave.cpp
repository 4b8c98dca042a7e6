#include "app/settings_page/settings_autosave.h"

#include <chrono>
#include <utility>

#include "app/settings_form/general_settings_form.h"
#include "runtime/ui_thread_dispatch.h"

namespace rararodar {

void note_settings_change(MainWindow& window, std::string_view group, std::shared_ptr<std::uint8_t> pending,
                          SettingsChangeTick tick) {
  window.set_settings_status_text("保存中...");
  *pending |= group == "ai" ? kAiSettingsChanged : kGeneralSettingsChanged;
  restart_named_ui_timer(kSettingsChangeTimer, std::chrono::seconds(1),
                         [window, pending, tick = std::move(tick)]() mutable {
                           const std::uint8_t flags = std::exchange(*pending, 0);
                           if (!window.alive()) return;
                           if ((flags & kAiSettingsChanged) != 0 && tick.apply_ai) tick.apply_ai(window);
                           if ((flags & kGeneralSettingsChanged) != 0 && tick.save_general) {
                             const SettingsPage page = window.settings_page();
                             save_general_settings(window, read_settings_save_request(page), *tick.save_general);
                           }
                         });
}

}  // namespace rararodar
