// The table of the four hotkey slots against the table of keys, the settings file and the defaults.
#include <gtest/gtest.h>

#include <set>

#include "settings/hotkey_slots.h"
#include "settings/hotkey_text.h"
#include "settings/settings_reader.h"
#include "settings/settings_update.h"

namespace rararodar {
namespace {

TEST(HotkeySlots, EachSlotIsFoundAgainByItsNumberKeyAndFieldAndEveryHotkeyKeyIsASlots) {
  for (const HotkeySlotEntry& entry : kHotkeySlots) {
    SCOPED_TRACE(std::string(entry.caption));
    EXPECT_EQ(hotkey_slot_of_number(slot_index(entry.slot)), entry.slot);
    EXPECT_EQ(hotkey_slot_of_key(hotkey_slot_key(entry.slot)), entry.slot);
    EXPECT_EQ(hotkey_slot_of_capture_field(entry.capture_field), entry.slot);
  }
  std::set<HotkeySlot> keyed;
  for (const SettingsKeyInfo& key : app_settings_keys()) {
    if (key.group != SettingsChange::Hotkeys) continue;
    const auto slot = hotkey_slot_of_key(key.key);
    ASSERT_TRUE(slot.has_value()) << key.key;
    keyed.insert(*slot);
  }
  EXPECT_EQ(keyed.size(), kHotkeySlotCount);
  EXPECT_EQ(hotkey_slot_of_number(kHotkeySlotCount), std::nullopt);
  EXPECT_EQ(hotkey_slot_of_key("uihotkey"), std::nullopt);
  EXPECT_EQ(hotkey_slot_of_key("ThemeMode"), std::nullopt);
  EXPECT_EQ(hotkey_slot_of_capture_field("hotkey-main"), std::nullopt);
}

TEST(HotkeySlots, EachSlotsTextIsWrittenUnderItsKeyAloneAndReadBack) {
  const auto empty = load_settings_bytes("{}");
  ASSERT_TRUE(empty);
  for (const HotkeySlotEntry& entry : kHotkeySlots) {
    SCOPED_TRACE(std::string(entry.caption));
    AppSettings settings;
    hotkey_slot_text(settings, entry.slot) = "Alt + F" + std::to_string(5 + slot_index(entry.slot));
    const auto written = write_settings_json(*empty, settings);
    ASSERT_TRUE(written);
    for (const HotkeySlotEntry& other : kHotkeySlots) {
      const std::string expected = other.slot == entry.slot ? hotkey_slot_text(settings, entry.slot)
                                                            : hotkey_slot_default(other.slot);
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
  std::set<std::string> triggers;
  for (const HotkeySlotEntry& entry : kHotkeySlots) {
    SCOPED_TRACE(std::string(entry.caption));
    const std::string initial = hotkey_slot_default(entry.slot);
    EXPECT_EQ(document->root.at(std::string(hotkey_slot_key(entry.slot))), initial);
    const auto trigger = hotkey_comparison_key(initial);
    ASSERT_TRUE(trigger.has_value());
    triggers.insert(*trigger);
  }
  EXPECT_EQ(triggers.size(), kHotkeySlotCount);
}

}  // namespace
}  // namespace rararodar
