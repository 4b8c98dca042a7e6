// The table of the four hotkey slots against the table of keys, the settings file and the defaults.
#include <gtest/gtest.h>

#include <set>

#include "settings/hotkey_slots.h"
#include "settings/hotkey_text.h"
#include "settings/settings_reader.h"
#include "settings/settings_update.h"

namespace rararodar {
namespace {

// Compares the slots' keys with the settings keys of the Hotkeys group in both directions. A
// hotkey setting added without a slot fails here, as does a slot whose key is not in that group.
TEST(HotkeySlots, EveryHotkeyKeyIsOneSlotsAndEachRecordingFieldFindsItsSlot) {
  std::set<std::string_view> slot_keys;
  for (const HotkeySlotEntry& entry : kHotkeySlots) {
    slot_keys.insert(hotkey_slot_key(entry.slot));
    EXPECT_EQ(hotkey_slot_of_capture_field(entry.capture_field), entry.slot) << entry.capture_field;
  }
  std::set<std::string_view> hotkey_keys;
  for (const SettingsKeyInfo& key : app_settings_keys()) {
    if (key.group == SettingsChange::Hotkeys) hotkey_keys.insert(key.key);
  }
  EXPECT_EQ(slot_keys, hotkey_keys);
  // A set drops duplicates, so its size matches the slot count only if no two slots share a key.
  EXPECT_EQ(slot_keys.size(), kHotkeySlotCount);
  EXPECT_EQ(hotkey_slot_of_capture_field("hotkey-main"), std::nullopt);
  EXPECT_EQ(hotkey_slot_of_capture_field(""), std::nullopt);
}

TEST(HotkeySlots, EachSlotsTextIsWrittenUnderItsKeyAloneAndReadBack) {
  const auto empty = load_settings_bytes("{}");
  ASSERT_TRUE(empty);
  const AppSettings defaults = default_settings();
  for (const HotkeySlotEntry& entry : kHotkeySlots) {
    SCOPED_TRACE(std::string(entry.caption));
    AppSettings settings;
    // The text depends on the slot: index 0 gives "Alt + F5", index 1 "Alt + F6". A text written
    // under another slot's key would show.
    hotkey_slot_text(settings, entry.slot) = "Alt + F" + std::to_string(5 + slot_index(entry.slot));
    const auto written = write_settings_json(*empty, settings);
    ASSERT_TRUE(written);
    for (const HotkeySlotEntry& other : kHotkeySlots) {
      // Only the changed slot is expected to hold the new text. The others are checked against
      // default_settings(), so a plain AppSettings has to carry the same hotkeys.
      const std::string& expected = hotkey_slot_text(other.slot == entry.slot ? settings : defaults, other.slot);
      EXPECT_EQ(written->root.at(std::string(hotkey_slot_key(other.slot))), expected);
    }
    const auto read = parse_and_validate_settings(*written);
    ASSERT_TRUE(read);
    EXPECT_EQ(hotkey_slot_texts(*read), hotkey_slot_texts(settings));
  }
}

TEST(HotkeySlots, TheDefaultsAreWhatAFirstStartWritesAndFourDistinctHotkeys) {
  const auto document = build_default_settings_document();
  ASSERT_TRUE(document);
  const AppSettings defaults = default_settings();
  std::set<std::string> triggers;
  for (const HotkeySlotEntry& entry : kHotkeySlots) {
    SCOPED_TRACE(std::string(entry.caption));
    const std::string& initial = hotkey_slot_text(defaults, entry.slot);
    EXPECT_EQ(document->root.at(std::string(hotkey_slot_key(entry.slot))), initial);
    // The comparison key makes different spellings of one hotkey equal, so two defaults that
    // differ only in writing would count once and fail the size check below.
    const auto trigger = hotkey_comparison_key(initial);
    // An empty or unreadable default has no comparison key and stops the test here.
    ASSERT_TRUE(trigger.has_value());
    triggers.insert(*trigger);
  }
  EXPECT_EQ(triggers.size(), kHotkeySlotCount);
}

}  // namespace
}  // namespace rararodar
