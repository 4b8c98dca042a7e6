/*
 * Turns captured key presses into a stored hotkey, a preview or a refusal. The installed callback
 * checks gate, thread and page, then passes the key to handle_hotkey_key, which lets
 * record_hotkey_key judge it and updates the page by the outcome. A stored hotkey is also noted as
 * a change of the "general" group.
 */
#include "app/window/keyboard_handlers.h"

#include <string>
#include <vector>

#include "settings/hotkey_text.h"
#include "ui/hotkey_recording.h"

namespace rararodar {
namespace {

// An id outside these four changes nothing. The same ids stand in kEditableFields in
// palette_handlers.cpp, so a renamed field must change in both places.
void store_hotkey(SettingsPage& page, std::string_view field, std::string_view text) {
  if (field == "hotkey") page.set_hotkey_main_text(text);
  if (field == "hotkey-secondary") page.set_hotkey_history_text(text);
  if (field == "hotkey-snippets") page.set_hotkey_snippets_text(text);
  if (field == "hotkey-command-palette") page.set_hotkey_command_palette_text(text);
}

}  // namespace

void handle_hotkey_key(SettingsPage& page, const SettingsPageServices& services, std::string_view raw_key,
                       const HotkeyModifiers& held, const std::function<void()>& note_general_change) {
  const std::string field = page.get_hotkey_capture_field();
  const HotkeyRecordingOutcome outcome = record_hotkey_key(raw_key, held, field, [](std::string_view text) {
    return parse_double_tap_trigger(text).kind != HotkeyTriggerKind::Invalid;
  });
  switch (outcome.step) {
    case HotkeyRecordingStep::keep_going:
      // Recording stays on, so the next press continues the same combination.
      page.set_hotkey_capture_preview(outcome.preview);
      return;
    case HotkeyRecordingStep::no_field:
      return;
    case HotkeyRecordingStep::win_refused:
    case HotkeyRecordingStep::refused:
      // Both refusals end the recording and leave the stored hotkey as it was; only the status
      // text differs.
      page.set_hotkey_recording(false);
      page.set_hotkey_capture_preview("");
      if (services.show_status) {
        services.show_status(outcome.step == HotkeyRecordingStep::win_refused ? kWinHotkeyText : kRefusedHotkeyText);
      }
      return;
    case HotkeyRecordingStep::stored:
      // Stored first: switching the recording off makes HotkeyRecordingWatch call its suspend
      // function with false, and by then the page already holds the new text.
      store_hotkey(page, field, outcome.hotkey_text);
      page.set_hotkey_recording(false);
      page.set_hotkey_capture_preview("");
      if (note_general_change) note_general_change();
      return;
  }
}

void install_hotkey_capture_handler(MainWindow& window, std::shared_ptr<LifecycleGate> gate, std::thread::id ui_thread,
                                    SettingsChangeNote note_change) {
  std::function<void()> note_general_change = [window, note_change = std::move(note_change)]() mutable {
    note_change(window, "general");
  };
  window.settings_page().on_hotkey_key_captured(
      [page = window.settings_page(), services = settings_page_services(window), gate = std::move(gate), ui_thread,
       note_general_change = std::move(note_general_change)](const std::string& key, bool ctrl, bool shift, bool alt,
                                                             bool win) mutable {
        // The token is held until the callback returns. A press that gets no token, arrives on
        // another thread or finds the page gone is dropped silently.
        auto token = lifecycle_gate_enter(gate);
        if (!token || std::this_thread::get_id() != ui_thread || !page.alive()) return;
        handle_hotkey_key(page, services, key, HotkeyModifiers{ctrl, shift, alt, win}, note_general_change);
      });
}

}  // namespace rararodar
