#include "settings/hotkey_slots.h"

namespace rararodar {

namespace {

template <typename Matches>
std::optional<HotkeySlot> first_slot_where(Matches matches) {
  for (const HotkeySlotEntry& entry : kHotkeySlots) {
    if (matches(entry)) return entry.slot;
  }
  return std::nullopt;
}

}  // namespace

const std::string& hotkey_slot_text(const AppSettings& settings, HotkeySlot slot) {
  return settings.*hotkey_slot_entry(slot).text;
}

std::string& hotkey_slot_text(AppSettings& settings, HotkeySlot slot) { return settings.*hotkey_slot_entry(slot).text; }

std::string hotkey_slot_default(HotkeySlot slot) { return hotkey_slot_text(default_settings(), slot); }

PerHotkeySlot<std::string> hotkey_slot_texts(const AppSettings& settings) {
  PerHotkeySlot<std::string> texts;
  for (const HotkeySlotEntry& entry : kHotkeySlots) texts[slot_index(entry.slot)] = settings.*entry.text;
  return texts;
}

std::optional<HotkeySlot> hotkey_slot_of_number(size_t number) {
  if (number >= kHotkeySlotCount) return std::nullopt;
  return kHotkeySlots[number].slot;
}

std::optional<HotkeySlot> hotkey_slot_of_key(std::string_view key) {
  return first_slot_where([key](const HotkeySlotEntry& entry) { return hotkey_slot_key(entry.slot) == key; });
}

std::optional<HotkeySlot> hotkey_slot_of_capture_field(std::string_view field) {
  return first_slot_where([field](const HotkeySlotEntry& entry) { return entry.capture_field == field; });
}

}  // namespace rararodar
