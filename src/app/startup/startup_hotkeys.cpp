/*
 * Reads the saved hotkey texts into a table of triggers and refuses the start at the first one
 * that cannot be used. The first pass parses each slot and stops at an unreadable or reserved
 * text; the second compares the parsed triggers with each other. Both passes report through
 * refused_saved_hotkey, which adds the file and the setting to change.
 */
#include "app/startup/startup_hotkeys.h"

#include <string>

namespace rararodar {

namespace {

// The setting's name as it is placed into each language's sentence.
struct SettingToChange {
  std::string english;
  std::string japanese;
};

// Said in both languages and, for a start from the menu or the session, in a window: what to change in which file.
StartupFailure refused_saved_hotkey(const std::string& english_cause, const std::string& japanese_cause,
                                    const SettingToChange& setting, const std::filesystem::path& settings_path,
                                    uint8_t code) {
  const std::string file = settings_path.string();
  return {code,
          english_cause + "; set " + setting.english + " in " + file +
              " to another combination, or to \"\" for no hotkey, and start again",
          japanese_cause + "、起動できません。" + file + " の " + setting.japanese +
              "を別の組み合わせ（ホットキーなしは \"\"）に書き換えてから、もう一度起動してください。"};
}

}  // namespace

std::expected<StartupHotkeyTable, StartupFailure> build_startup_hotkey_table(const AppSettings& settings,
                                                                             std::string_view main_hotkey_text,
                                                                             const std::filesystem::path& settings_path) {
  StartupHotkeyTable table;
  for (const HotkeySlotEntry& entry : kHotkeySlots) {
    // The main slot is checked with the text passed in, not with its settings field, unless that
    // text is "Unavailable".
    const std::string_view text = entry.slot == HotkeySlot::Main && main_hotkey_text != "Unavailable"
                                      ? main_hotkey_text
                                      : std::string_view(settings.*entry.text);
    HotkeyTrigger& trigger = table[slot_index(entry.slot)];
    trigger = parse_double_tap_trigger(text);
    if (trigger.kind == HotkeyTriggerKind::Invalid) {
      const bool reserved = trigger.detail == static_cast<uint8_t>(HotkeyErrorCode::Reserved);
      const std::string key(hotkey_slot_key(entry.slot));
      // The Japanese form below gets a trailing space because the particle follows it directly in
      // the sentence.
      const std::string quoted = "\"" + key + "\"";
      return std::unexpected(refused_saved_hotkey(
          key + " \"" + std::string(text) + (reserved ? "\" names a reserved key combination" : "\" is not a hotkey"),
          "ホットキー " + std::string(text) + "（" + key + "）は" +
              (reserved ? "予約されている組み合わせのため" : "ホットキーとして読めないため"),
          {quoted, quoted + " "}, settings_path, reserved ? 3 : 2));
    }
  }
  for (const HotkeySlotEntry& a : kHotkeySlots) {
    for (const HotkeySlotEntry& b : kHotkeySlots) {
      // Tests each pair once and no slot against itself: slots 0 and 1 are compared as (0, 1),
      // while (1, 0) and (1, 1) are skipped.
      if (slot_index(b.slot) <= slot_index(a.slot)) continue;
      const HotkeyTrigger& first = table[slot_index(a.slot)];
      // Slots without a hotkey are equal to each other too, so None must be left out or two empty
      // slots would refuse the start. Comparing triggers instead of texts also finds two spellings
      // that parse to the same trigger.
      if (first.kind != HotkeyTriggerKind::None && first == table[slot_index(b.slot)]) {
        const std::string both = std::string(hotkey_slot_key(a.slot)) + " and " + std::string(hotkey_slot_key(b.slot));
        return std::unexpected(refused_saved_hotkey(
            both + " are the same hotkey",
            std::string(hotkey_slot_key(a.slot)) + " と " + std::string(hotkey_slot_key(b.slot)) + " が同じホットキーのため",
            {"one of them", "どちらか"}, settings_path, 2));
      }
    }
  }
  return table;
}

}  // namespace rararodar
