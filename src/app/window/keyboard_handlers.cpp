#include "app/window/keyboard_handlers.h"

#include <string>
#include <vector>

#include "settings/hotkey_text.h"
#include "ui/hotkey_recording.h"

namespace rararodar {
namespace {

bool on_ui_thread(const HandlerContext& context) { return std::this_thread::get_id() == context.ui_thread; }

void store_hotkey(MainWindow& window, std::string_view field, std::string_view text) {
  if (field == "hotkey") window.set_hotkey_main_text(text);
  if (field == "hotkey-secondary") window.set_hotkey_history_text(text);
  if (field == "hotkey-snippets") window.set_hotkey_snippets_text(text);
  if (field == "hotkey-command-palette") window.set_hotkey_command_palette_text(text);
}

}  // namespace

void handle_hotkey_key(MainWindow& window, std::string_view raw_key, const HotkeyModifiers& held,
                       const SettingsChangeNote& note_change) {
  const std::string field = window.get_hotkey_capture_field();
  const HotkeyRecordingOutcome outcome = record_hotkey_key(raw_key, held, field, [](std::string_view text) {
    return parse_double_tap_trigger(text).kind != HotkeyTriggerKind::Invalid;
  });
  switch (outcome.step) {
    case HotkeyRecordingStep::keep_going:
      window.set_hotkey_capture_hint_text(outcome.preview);
      return;
    case HotkeyRecordingStep::no_field:
      return;
    case HotkeyRecordingStep::win_refused:
    case HotkeyRecordingStep::refused:
      window.set_hotkey_recording(false);
      window.set_hotkey_capture_hint_text("");
      window.set_settings_status_text(outcome.step == HotkeyRecordingStep::win_refused ? kWinHotkeyText
                                                                                       : kRefusedHotkeyText);
      return;
    case HotkeyRecordingStep::stored:
      store_hotkey(window, field, outcome.hotkey_text);
      window.set_hotkey_recording(false);
      window.set_hotkey_capture_hint_text("");
      note_change(window, "general");
      return;
  }
}

void install_hotkey_capture_handler(MainWindow& window, const HandlerContext& context, SettingsChangeNote note_change) {
  window.on_hotkey_key_captured([window, context, note_change = std::move(note_change)](
                                    const std::string& key, bool ctrl, bool shift, bool alt, bool win) mutable {
    auto token = lifecycle_gate_enter(context.gate);
    if (!token || !on_ui_thread(context) || !window.alive()) return;
    handle_hotkey_key(window, key, HotkeyModifiers{ctrl, shift, alt, win}, note_change);
  });
}

}  // namespace rararodar
