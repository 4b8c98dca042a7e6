#pragma once

// The four global hotkey slots, each described once: its settings key (a row of the table of keys), the
// caption the settings page shows it under and the id of its recording field there. Every list of the
// four follows this table's order.

#include "settings/app_settings.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rararodar {

// The number of a slot is its hotkey id's offset in each bank and the page its show command opens.
enum class HotkeySlot : uint8_t { Main = 0, History = 1, Snippets = 2, CommandPalette = 3 };

struct HotkeySlotEntry {
  HotkeySlot slot;
  std::string AppSettings::*text;  // the record member of the slot's settings key
  std::string_view caption;        // as the settings page names the slot
  std::string_view capture_field;  // the settings page's field that records the slot's keys
};

inline constexpr std::array<HotkeySlotEntry, 4> kHotkeySlots{{
    {HotkeySlot::Main, &AppSettings::ui_hot_key, "メインウィンドウ表示 (ホットキー 1: 変換)", "hotkey"},
    {HotkeySlot::History, &AppSettings::ui_hot_key2, "メインウィンドウ表示 (ホットキー 2: 履歴)", "hotkey-secondary"},
    {HotkeySlot::Snippets, &AppSettings::snippet_hot_key, "定型文メニュー (ホットキー)", "hotkey-snippets"},
    {HotkeySlot::CommandPalette, &AppSettings::command_palette_hot_key, "コマンドパレット (ホットキー)",
     "hotkey-command-palette"},
}};
inline constexpr size_t kHotkeySlotCount = kHotkeySlots.size();

// One value for each slot, in slot order.
template <typename T>
using PerHotkeySlot = std::array<T, kHotkeySlotCount>;

constexpr size_t slot_index(HotkeySlot slot) { return static_cast<size_t>(slot); }
constexpr uint8_t slot_bit(HotkeySlot slot) { return static_cast<uint8_t>(1u << slot_index(slot)); }
constexpr const HotkeySlotEntry& hotkey_slot_entry(HotkeySlot slot) { return kHotkeySlots[slot_index(slot)]; }

// The slot's key in settings.json, as the table of keys declares it.
constexpr std::string_view hotkey_slot_key(HotkeySlot slot) {
  return settings_field_of(hotkey_slot_entry(slot).text).key;
}

constexpr bool hotkey_slot_table_is_ordered_and_keyed() {
  for (size_t i = 0; i < kHotkeySlots.size(); ++i) {
    if (slot_index(kHotkeySlots[i].slot) != i || hotkey_slot_key(kHotkeySlots[i].slot).empty()) return false;
  }
  return true;
}
static_assert(hotkey_slot_table_is_ordered_and_keyed(), "each slot sits at its number and has a settings key");

const std::string& hotkey_slot_text(const AppSettings& settings, HotkeySlot slot);
std::string& hotkey_slot_text(AppSettings& settings, HotkeySlot slot);
// The four texts of a record, in slot order.
PerHotkeySlot<std::string> hotkey_slot_texts(const AppSettings& settings);

// The slot a recording field of the settings page records; nothing for another field.
std::optional<HotkeySlot> hotkey_slot_of_capture_field(std::string_view field);

}  // namespace rararodar
