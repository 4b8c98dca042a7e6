#pragma once

#include "platform/global_hotkeys.h"
#include "settings/settings_error.h"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace rararodar {


enum class HotkeyTriggerKind : uint8_t { None = 0, Combination = 1, DoublePress = 2, Invalid = 255 };
enum class HotkeyModifierIndex : uint8_t { Ctrl = 0, Shift = 1, Alt = 2 };
enum class HotkeyErrorCode : uint8_t { Invalid = 0, Reserved = 1 };

struct HotkeyTrigger {
  HotkeyTriggerKind kind = HotkeyTriggerKind::None;
  uint8_t detail = 0;        // DoublePress: HotkeyModifierIndex; Invalid: HotkeyErrorCode; else 0
  uint32_t modifiers = 0;    // Combination: kModNoRepeat plus the written modifiers
  uint32_t virtual_key = 0;  // Combination: the key's virtual-key code

  friend bool operator==(const HotkeyTrigger&, const HotkeyTrigger&) = default;
};

struct HotkeyCombination {
  uint32_t modifiers;
  uint32_t virtual_key;
};

// A copy of `text` without its U+0020 spaces.
std::string remove_spaces(std::string_view text);

// "CTRL*2", "SHIFT*2" or "ALT*2" when the text (upper-cased, spaces removed) is a double-press spelling.
std::optional<std::string> double_press_canonical_text(std::string_view text);

// The canonical text of a hotkey ("Shift+Alt+F12" gives "ALT+SHIFT+F12"; "" for blank text), or
// InvalidValue("UiHotKey") for text outside the grammar, InvalidValue("UiHotKeyReserved") for a reserved
// combination or a Windows-key modifier.
[[nodiscard]] std::expected<std::string, SettingsError> normalize_hotkey_text(std::string_view text);

// The form under which two hotkey texts denote the same trigger; nothing for blank or unreadable text.
std::optional<std::string> hotkey_comparison_key(std::string_view text);

// Modifiers and virtual key of a combination, or the error code (Invalid, Reserved).
[[nodiscard]] std::expected<HotkeyCombination, HotkeyErrorCode> parse_hotkey_combination(std::string_view text);

// The trigger a hotkey text asks for: nothing, a combination, or a double press of a modifier.
HotkeyTrigger parse_double_tap_trigger(std::string_view text);

}  // namespace rararodar
