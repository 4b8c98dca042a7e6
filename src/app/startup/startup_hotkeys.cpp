#include "app/startup/startup_hotkeys.h"

#include <string>

namespace rararodar {

std::expected<StartupHotkeyTable, StartupFailure> build_startup_hotkey_table(const AppSettings& settings,
                                                                             std::string_view main_hotkey_text) {
  const std::array<std::string_view, 4> texts = {
      main_hotkey_text == "Unavailable" ? std::string_view(settings.ui_hot_key) : main_hotkey_text,
      settings.ui_hot_key2, settings.snippet_hot_key, settings.command_palette_hot_key};
  StartupHotkeyTable table;
  for (size_t slot = 0; slot < texts.size(); ++slot) {
    table[slot] = parse_double_tap_trigger(texts[slot]);
    if (table[slot].kind == HotkeyTriggerKind::Invalid) {
      const bool reserved = table[slot].detail == static_cast<uint8_t>(HotkeyErrorCode::Reserved);
      return std::unexpected(
          startup_failure(std::string(kHotkeySlotSettings[slot]) + " \"" + std::string(texts[slot]) +
                              (reserved ? "\" names a reserved key combination" : "\" is not a hotkey"),
                          reserved ? 3 : 2));
    }
  }
  for (size_t a = 0; a < table.size(); ++a) {
    for (size_t b = a + 1; b < table.size(); ++b) {
      if (table[a].kind != HotkeyTriggerKind::None && table[a] == table[b]) {
        return std::unexpected(startup_failure(
            std::string(kHotkeySlotSettings[a]) + " and " + kHotkeySlotSettings[b] + " are the same hotkey", 2));
      }
    }
  }
  return table;
}

}  // namespace rararodar
