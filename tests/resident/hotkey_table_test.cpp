#include "resident/hotkey_table.h"

#include "platform/memory/memory_global_hotkeys.h"

#include <gtest/gtest.h>

namespace rararodar {
namespace {

HotkeyConfig config_of(const char* main, const char* second, const char* snippets, const char* palette) {
  return {parse_double_tap_trigger(main), parse_double_tap_trigger(second), parse_double_tap_trigger(snippets),
          parse_double_tap_trigger(palette)};
}

const HotkeyConfig kDefaults = config_of("Ctrl+Shift+V", "Ctrl+Shift+Alt+V", "Ctrl+Shift+S", "Ctrl+Shift+P");
const ResidentResult kFailed = std::unexpected(ResidentError::HotkeyRegistrationFailed);

using Grabs = std::map<uint32_t, MemoryGlobalHotkeys::Combination>;

struct TableRig {
  MemoryGlobalHotkeys keys;
  std::shared_ptr<HotkeyGeneration> generation = std::make_shared<HotkeyGeneration>();
  std::shared_ptr<DoublePressConfigCell> double_press = std::make_shared<DoublePressConfigCell>("double press");
  HotkeyTable table{keys, generation, double_press};

  HotkeyTable::Fields fields() { return *table.fields().lock(); }
};

TEST(HotkeyTable, StartsOnBankAAndMatchesOnlyCurrentIds) {
  TableRig rig;
  ASSERT_TRUE(rig.table.register_initial(config_of("Ctrl+Shift+V", "", "ctrl*2", "Alt+F1")).has_value());
  EXPECT_EQ(rig.keys.grabbed(), (Grabs{{17228, {kModControl | kModShift, 'V'}}, {17231, {kModAlt, 112}}}));
  EXPECT_EQ(rig.generation->current(), 1u);
  EXPECT_EQ(rig.fields().epoch, 1u);
  EXPECT_EQ(rig.table.slot_for_id(17228), HotkeySlot::Main);
  EXPECT_EQ(rig.table.slot_for_id(17231), HotkeySlot::CommandPalette);
  EXPECT_EQ(rig.table.slot_for_id(17232), std::nullopt);
}

// Refuses one key for a reason other than a holder, as a server does for a key missing from the keyboard.
class RefusingHotkeys final : public GlobalHotkeys {
 public:
  RefusingHotkeys(MemoryGlobalHotkeys& inner, uint32_t refused_key) : inner_(inner), refused_key_(refused_key) {}
  std::expected<void, HotkeyGrabError> grab(uint32_t id, uint32_t modifiers, uint32_t key) override {
    if (key == refused_key_) return std::unexpected(HotkeyGrabError::Failed);
    return inner_.grab(id, modifiers, key);
  }
  bool release(uint32_t id) override { return inner_.release(id); }

 private:
  MemoryGlobalHotkeys& inner_;
  uint32_t refused_key_;
};

TEST(HotkeyTable, AStartThatMeetsATakenCombinationKeepsNothing) {
  {
    TableRig rig;
    rig.keys.hold_elsewhere(kModControl | kModShift, 'S');
    auto result = rig.table.register_initial(kDefaults);
    ASSERT_FALSE(result.has_value());
    // The refusal names the slot that holds the taken combination (the snippets' one).
    EXPECT_EQ(result.error(), (HotkeyGrabFailure{ResidentError::HotkeyAlreadyRegistered, HotkeySlot::Snippets}));
    EXPECT_TRUE(rig.keys.grabbed().empty());
    EXPECT_EQ(rig.generation->current(), 0u);
  }
  {
    TableRig rig;
    RefusingHotkeys refusing(rig.keys, 'S');
    HotkeyTable table(refusing, rig.generation, rig.double_press);
    auto result = table.register_initial(kDefaults);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), (HotkeyGrabFailure{ResidentError::HotkeyRegistrationFailed, HotkeySlot::Snippets}));
    EXPECT_TRUE(rig.keys.grabbed().empty());
  }
}

TEST(HotkeyTable, AChangedCombinationMovesToTheOtherBankAndBack) {
  TableRig rig;
  ASSERT_TRUE(rig.table.register_initial(kDefaults).has_value());
  HotkeyConfig changed = kDefaults;
  changed[0] = parse_double_tap_trigger("Ctrl+Alt+V");

  auto record = rig.table.prepare(changed, 7);
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->changed_mask, 0b0001);
  EXPECT_EQ(record->new_ids, (HotkeyIds{17232, 17229, 17230, 17231}));
  // Both combinations are held; the new one matches no slot before the commit.
  EXPECT_TRUE(rig.keys.grabbed().contains(17228));
  EXPECT_TRUE(rig.keys.grabbed().contains(17232));
  EXPECT_EQ(rig.table.slot_for_id(17232), std::nullopt);
  EXPECT_EQ(rig.table.slot_for_id(17228), HotkeySlot::Main);
  // One change at a time.
  EXPECT_EQ(rig.table.prepare(kDefaults, 8).error(), HotkeyGrabFailure{});

  EXPECT_EQ(rig.table.commit(*record), ResidentResult{});
  EXPECT_FALSE(rig.keys.grabbed().contains(17228));
  EXPECT_EQ(rig.table.slot_for_id(17232), HotkeySlot::Main);
  EXPECT_EQ(rig.generation->current(), 2u);
  EXPECT_EQ(**rig.double_press->lock(), changed);
  // Rolling back a change that is in force answers success and lets nothing go.
  EXPECT_EQ(rig.table.rollback(*record), ResidentResult{});
  EXPECT_TRUE(rig.keys.grabbed().contains(17232));

  auto back = rig.table.prepare(kDefaults, 9);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->new_ids[0], 17228u);
  EXPECT_EQ(rig.table.commit(*back), ResidentResult{});
  EXPECT_EQ(rig.table.slot_for_id(17228), HotkeySlot::Main);
  EXPECT_EQ(rig.fields().epoch, 3u);
  EXPECT_EQ(rig.keys.grabbed().size(), 4u);
}

TEST(HotkeyTable, SwappingTwoSlotsIsRefusedAndChangesNothing) {
  TableRig rig;
  ASSERT_TRUE(rig.table.register_initial(kDefaults).has_value());
  HotkeyConfig swapped = kDefaults;
  std::swap(swapped[2], swapped[3]);
  const Grabs before = rig.keys.grabbed();
  auto record = rig.table.prepare(swapped, 5);
  ASSERT_FALSE(record.has_value());
  // The first slot to take the other's combination is refused, while the other still holds it.
  EXPECT_EQ(record.error(), (HotkeyGrabFailure{ResidentError::HotkeyAlreadyRegistered, HotkeySlot::Snippets}));
  EXPECT_EQ(rig.keys.grabbed(), before);
  EXPECT_FALSE(rig.fields().pending);
}

TEST(HotkeyTable, RollbackLetsTheNewGrabsGo) {
  TableRig rig;
  ASSERT_TRUE(rig.table.register_initial(kDefaults).has_value());
  HotkeyConfig changed = config_of("Ctrl+Alt+V", "", "Ctrl+Shift+S", "Ctrl+Alt+P");
  auto record = rig.table.prepare(changed, 3);
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->changed_mask, 0b1011);
  EXPECT_EQ(rig.keys.grabbed().size(), 6u);  // four old, two new; a cleared slot grabs nothing
  EXPECT_EQ(rig.table.rollback(*record), ResidentResult{});
  EXPECT_EQ(rig.keys.grabbed().size(), 4u);
  EXPECT_FALSE(rig.fields().pending);
  EXPECT_EQ(rig.fields().ids, (HotkeyIds{17228, 17229, 17230, 17231}));
  // The rolled-back record can no longer be committed; a new change goes through.
  EXPECT_EQ(rig.table.commit(*record), kFailed);
  EXPECT_TRUE(rig.table.prepare(changed, 4).has_value());
}

TEST(HotkeyTable, ADoublePressChangeGrabsNothingButReachesTheWatcher) {
  TableRig rig;
  ASSERT_TRUE(rig.table.register_initial(config_of("ctrl*2", "", "", "")).has_value());
  const HotkeyConfig shift = config_of("shift*2", "", "", "");
  auto record = rig.table.prepare(shift, 2);
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->changed_mask, 0);
  EXPECT_EQ(record->new_ids, record->old_ids);
  EXPECT_EQ(rig.keys.grab_calls(), 0);
  EXPECT_EQ(rig.table.commit(*record), ResidentResult{});
  EXPECT_EQ(**rig.double_press->lock(), shift);
  EXPECT_EQ(rig.generation->current(), 2u);
}

TEST(HotkeyTable, ACommitOfAnotherRequestIsRefusedAndRolledBack) {
  TableRig rig;
  ASSERT_TRUE(rig.table.register_initial(kDefaults).has_value());
  HotkeyConfig changed = kDefaults;
  changed[1] = parse_double_tap_trigger("Ctrl+Alt+H");
  auto record = rig.table.prepare(changed, 11);
  ASSERT_TRUE(record.has_value());
  HotkeyChangeRecord stale = *record;
  stale.request_id = 10;
  EXPECT_EQ(rig.table.commit(stale), kFailed);
  EXPECT_TRUE(rig.fields().pending);  // the rollback of a stale record leaves the real change alone
  EXPECT_EQ(rig.table.commit(*record), ResidentResult{});
}

TEST(HotkeyTable, AFailedCommitThatCannotBeUndoneSwitchesEveryHotkeyOff) {
  TableRig rig;
  ASSERT_TRUE(rig.table.register_initial(kDefaults).has_value());
  HotkeyConfig changed = kDefaults;
  changed[0] = parse_double_tap_trigger("Ctrl+Alt+V");
  auto record = rig.table.prepare(changed, 1);
  ASSERT_TRUE(record.has_value());
  // Letting go of the old grab fails, and so does letting go of the new one while undoing.
  rig.keys.fail_next_releases(2);
  EXPECT_EQ(rig.table.commit(*record), kFailed);
  EXPECT_TRUE(rig.fields().broken);
  EXPECT_FALSE(rig.fields().pending);
  EXPECT_TRUE(rig.keys.grabbed().empty());
  EXPECT_EQ(rig.table.slot_for_id(17229), std::nullopt);
  EXPECT_EQ(rig.table.prepare(kDefaults, 2).error(), HotkeyGrabFailure{});
}

TEST(HotkeyTable, AFailedCommitThatIsUndoneKeepsTheOldHotkeys) {
  TableRig rig;
  ASSERT_TRUE(rig.table.register_initial(kDefaults).has_value());
  HotkeyConfig changed = kDefaults;
  changed[0] = parse_double_tap_trigger("Ctrl+Alt+V");
  auto record = rig.table.prepare(changed, 1);
  ASSERT_TRUE(record.has_value());
  rig.keys.fail_next_releases(1);
  EXPECT_EQ(rig.table.commit(*record), kFailed);
  EXPECT_FALSE(rig.fields().broken);
  EXPECT_EQ(rig.table.slot_for_id(17228), HotkeySlot::Main);
  EXPECT_FALSE(rig.keys.grabbed().contains(17232));
  EXPECT_EQ(rig.generation->current(), 1u);
}

TEST(HotkeyTable, APrepareThatFailsHalfwayLetsItsEarlierGrabsGo) {
  TableRig rig;
  ASSERT_TRUE(rig.table.register_initial(kDefaults).has_value());
  rig.keys.hold_elsewhere(kModControl | kModAlt, 'S');
  const Grabs before = rig.keys.grabbed();
  auto record = rig.table.prepare(config_of("Ctrl+Alt+V", "Ctrl+Alt+H", "Ctrl+Alt+S", "Ctrl+Shift+P"), 1);
  ASSERT_FALSE(record.has_value());
  EXPECT_EQ(record.error(), (HotkeyGrabFailure{ResidentError::HotkeyAlreadyRegistered, HotkeySlot::Snippets}));
  EXPECT_EQ(rig.keys.grabbed(), before);
  EXPECT_FALSE(rig.fields().pending);
}

}  // namespace
}  // namespace rararodar
