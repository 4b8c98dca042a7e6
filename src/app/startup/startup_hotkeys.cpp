#include "app/startup/startup_hotkeys.h"

#include <string>

namespace rararodar {

std::expected<StartupHotkeyTable, StartupFailure> build_startup_hotkey_table(const AppSettings& settings,
                                                                             std::string_view main_hotkey_text) {
  StartupHotkeyTable table;
  for (const HotkeySlotEntry& entry : kHotkeySlots) {
    const std::string_view text = entry.slot == HotkeySlot::Main && main_hotkey_text != "Unavailable"
                                      ? main_hotkey_text
                                      : std::string_view(settings.*entry.text);
    HotkeyTrigger& trigger = table[slot_index(entry.slot)];
    trigger = parse_double_tap_trigger(text);
    if (trigger.kind == HotkeyTriggerKind::Invalid) {
      const bool reserved = trigger.detail == static_cast<uint8_t>(HotkeyErrorCode::Reserved);
      return std::unexpected(
          startup_failure(std::string(hotkey_slot_key(entry.slot)) + " \"" + std::string(text) +
                              (reserved ? "\" names a reserved key combination" : "\" is not a hotkey"),
                          reserved ? 3 : 2));
    }
  }
  for (const HotkeySlotEntry& a : kHotkeySlots) {
    for (const HotkeySlotEntry& b : kHotkeySlots) {
      if (slot_index(b.slot) <= slot_index(a.slot)) continue;
      const HotkeyTrigger& first = table[slot_index(a.slot)];
      if (first.kind != HotkeyTriggerKind::None && first == table[slot_index(b.slot)]) {
        return std::unexpected(startup_failure(std::string(hotkey_slot_key(a.slot)) + " and " +
                                                   std::string(hotkey_slot_key(b.slot)) + " are the same hotkey",
                                               2));
      }
    }
  }
  return table;
}

}  // namespace rararodar
