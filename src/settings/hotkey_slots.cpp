/*
 * Reads and writes the hotkey texts of a settings record through the member pointers in
 * kHotkeySlots, so callers name a slot instead of a member.
 */
#include "settings/hotkey_slots.h"

namespace rararodar {

const std::string& hotkey_slot_text(const AppSettings& settings, HotkeySlot slot) {
  return settings.*hotkey_slot_entry(slot).text;
}

// The reference points into the given record, so assigning to it changes that setting.
std::string& hotkey_slot_text(AppSettings& settings, HotkeySlot slot) { return settings.*hotkey_slot_entry(slot).text; }

PerHotkeySlot<std::string> hotkey_slot_texts(const AppSettings& settings) {
  PerHotkeySlot<std::string> texts;
  for (const HotkeySlotEntry& entry : kHotkeySlots) texts[slot_index(entry.slot)] = settings.*entry.text;
  return texts;
}

std::optional<HotkeySlot> hotkey_slot_of_capture_field(std::string_view field) {
  for (const HotkeySlotEntry& entry : kHotkeySlots) {
    if (entry.capture_field == field) return entry.slot;
  }
  return std::nullopt;
}

}  // namespace rararodar
