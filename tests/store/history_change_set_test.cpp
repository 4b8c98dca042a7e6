/*
 * Checks the steps, made of removed ids, inserted entries and changed entries, that carry a listed
 * history to its next state. Each test lists JSON items, gets a step by comparing that list with
 * later contents or by predicting a removal or an undo, and most then apply it and compare the
 * outcome with a fresh listing or with the merged items. A step is told against the list as it
 * stands before the change, so it has to be computed before apply_history_change_set alters that
 * list.
 */
#include "store/history_change_set.h"

#include "store/history_full_store_operations.h"

#include "store_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace rararodar {
namespace {

using nlohmann::json;
using test::stored_item;
using test::test_id;

// The strict listing is dereferenced without a check, so pass only items that can be listed; a
// test of unlistable items has to call history_change_set itself.
std::vector<HistoryEntry> listed_of(const std::vector<json>& items) {
  return *list_history_items_strict(test::held_items(items));
}

std::vector<std::string> ids_of(const std::vector<HistoryEntry>& entries) {
  std::vector<std::string> ids;
  for (const auto& entry : entries) ids.emplace_back(entry.id());
  return ids;
}

// Entries in id order, for lists whose order the step does not keep.
std::vector<HistoryEntry> by_id(std::vector<HistoryEntry> entries) {
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.id() < b.id(); });
  return entries;
}

// Sorts copies of both sides, so order plays no part. The ids are asserted first because the loop
// indexes both lists by the length of the left one. A failed assertion leaves only this helper,
// and the calling test goes on.
void expect_same_entries(const std::vector<HistoryEntry>& actual, const std::vector<HistoryEntry>& expected) {
  const auto left = by_id(actual);
  const auto right = by_id(expected);
  ASSERT_EQ(ids_of(left), ids_of(right));
  for (std::size_t i = 0; i < left.size(); ++i) EXPECT_TRUE(same_history_entry(left[i], right[i])) << left[i].id();
}

// The store's step from the entries listed before to its items after each kind of change: what it says, and that
// the entries it leaves are the ones a fresh listing gives.
TEST(HistoryChangeSetOfItems, TellsEachKindOfChangeAndLeavesTheEntriesAFreshListingGives) {
  // Item two is the one pinned item, which is why the clear below removes 1, 3 and 4 and leaves 2.
  const std::vector<json> before = {stored_item(test_id(1), "one"), stored_item(test_id(2), "two", true),
                                    stored_item(test_id(3), "three"), stored_item(test_id(4), "four")};
  struct Case {
    const char* name;
    std::function<void(std::vector<json>&)> change;
    std::vector<std::string> removed, inserted, changed;
  };
  const Case cases[] = {
      {"nothing", [](auto&) {}, {}, {}, {}},
      {"a delete", [](auto& items) { items.erase(items.begin() + 2); }, {test_id(3)}, {}, {}},
      {"a clear",
       [](auto& items) { std::erase_if(items, [](const json& i) { return !i["IsPinned"].get<bool>(); }); },
       {test_id(1), test_id(3), test_id(4)},
       {},
       {}},
      {"a copy, the oldest trimmed",
       [](auto& items) {
         // Four is last and falls out before five goes in at the front, so the step must tell one
         // removal and one insertion.
         items.pop_back();
         items.insert(items.begin(), stored_item(test_id(5), "five"));
       },
       {test_id(4)},
       {test_id(5)},
       {}},
      {"a pin", [](auto& items) { items[0]["IsPinned"] = true; }, {}, {}, {test_id(1)}},
      {"an equal copy moved to the top",
       [](auto& items) {
         // Copied out before the erase, which would leave a reference to the element dangling. The
         // Id stays and only the Timestamp is newer, so the step tells a change of item 4, not a
         // removal with an insertion.
         json moved = items[3];
         moved["Timestamp"] = "2024-06-01T00:00:00.000";
         items.erase(items.begin() + 3);
         items.insert(items.begin(), std::move(moved));
       },
       {},
       {},
       {test_id(4)}},
      {"another name", [](auto& items) { items[2]["TransformationName"] = "upper"; }, {}, {}, {test_id(3)}},
      // Another program edited history.json: the same Id and Timestamp, another content.
      {"another text",
       [](auto& items) { items[1]["OriginalClipboardData"]["TextData"] = "TWO"; },
       {},
       {},
       {test_id(2)}},
      {"a result added",
       [](auto& items) { items[3]["ResultClipboardData"] = items[3]["OriginalClipboardData"]; },
       {},
       {},
       {test_id(4)}},
      {"a key of its own", [](auto& items) { items[0]["Note"] = "kept"; }, {}, {}, {test_id(1)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Listed anew for each case, because applying the step below alters the list.
    auto listed = listed_of(before);
    auto after = before;
    c.change(after);
    const auto change = history_change_set(listed, test::held_items(after));
    ASSERT_TRUE(change.has_value());
    // The ids are compared in order too: the clear has to give 1, 3, 4, as they were listed.
    EXPECT_EQ(change->removed, c.removed);
    EXPECT_EQ(ids_of(change->inserted), c.inserted);
    EXPECT_EQ(ids_of(change->changed), c.changed);
    apply_history_change_set(listed, *change);
    expect_same_entries(listed, listed_of(after));
    // Taken again, the step is empty.
    EXPECT_TRUE(history_change_set(listed, test::held_items(after))->empty());
  }
}

// One new item with an unusable Id leaves the whole step without a value, rather than giving a
// step that silently omits that item.
TEST(HistoryChangeSetOfItems, ANewItemThatCannotBeListedFailsTheStep) {
  const std::vector<json> before = {stored_item(test_id(1))};
  auto after = before;
  after.push_back(stored_item("not a guid"));
  const auto listed = listed_of(before);
  EXPECT_FALSE(history_change_set(listed, test::held_items(after)).has_value());
}

TEST(HistoryChangeSetPredictions, RemovalsAndRestoresFollowTheStoresIdRules) {
  const std::string lower = "abcdef00-0000-4000-8000-000000000001";
  const std::string upper = "ABCDEF00-0000-4000-8000-000000000001";
  const std::vector<json> items = {stored_item(lower, "one"), stored_item(test_id(2), "two", true)};
  const auto listed = listed_of(items);
  // The delete's id matches in any ASCII case; the step names the id as listed.
  EXPECT_EQ(removal_change_set(listed, upper).removed, std::vector<std::string>{lower});
  // An id that is not listed gives an empty step, not an error.
  EXPECT_TRUE(removal_change_set(listed, test_id(9)).empty());
  EXPECT_EQ(unpinned_removal_change_set(listed).removed, std::vector<std::string>{lower});

  // An undo brings back only the items the store lacks, an Id in another case counting as present.
  const std::vector<json> current = {items[1]};
  // Against a store that still holds the first item, its Id in the other case counts as present
  // and only item 3 is missing. Against one that holds just item 2, both the first item and item 3
  // come back, the first spelled as in the undo's items.
  const std::vector<json> undo = {stored_item(upper), stored_item(test_id(3)), items[1]};
  auto restored = restored_change_set(test::held_items(items), test::held_items(undo));
  ASSERT_TRUE(restored.has_value());
  EXPECT_EQ(ids_of(restored->inserted), std::vector<std::string>{test_id(3)});
  restored = restored_change_set(test::held_items(current), test::held_items(undo));
  ASSERT_TRUE(restored.has_value());
  EXPECT_EQ(ids_of(restored->inserted), (std::vector<std::string>{upper, test_id(3)}));
  EXPECT_TRUE(restored->removed.empty());
}

// A delete or a clear and then its undo, as the list takes them: the step the store tells after the undo, and the
// one told ahead of it from the list itself, leave the entries in the order the undo stores.
TEST(HistoryChangeSetPredictions, AnUndoPutsTheEntriesBackInTheStoredOrder) {
  auto later = stored_item(test_id(6), "six");
  later["Timestamp"] = "2024-06-01T00:00:00.000";
  const std::vector<json> before = {stored_item(test_id(1), "one"), stored_item(test_id(2), "two", true),
                                    stored_item(test_id(3), "three"), stored_item(test_id(4), "four"),
                                    stored_item(test_id(5), "five", true)};
  // An item without an id yields an empty string instead of being skipped, so the positions stay
  // aligned and the comparison shows the gap.
  const auto ids_of_items = [](const std::vector<HistoryItem>& items) {
    std::vector<std::string> ids;
    for (const auto& item : items) ids.emplace_back(item.id().value_or(""));
    return ids;
  };
  struct Case {
    const char* name;
    std::function<HistoryChangeSet(std::span<const HistoryEntry>)> removal;
    bool copied_between;  // a new copy comes in between the removal and the undo
  };
  const Case cases[] = {
      {"the first deleted", [](auto listed) { return removal_change_set(listed, test_id(1)); }, false},
      {"one in the middle deleted", [](auto listed) { return removal_change_set(listed, test_id(3)); }, false},
      {"the last deleted", [](auto listed) { return removal_change_set(listed, test_id(5)); }, false},
      {"a clear", [](auto listed) { return unpinned_removal_change_set(listed); }, false},
      {"a clear, then a copy", [](auto listed) { return unpinned_removal_change_set(listed); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto listed = listed_of(before);
    const HistoryChangeSet removal = c.removal(listed);
    // Told before the removal is applied: the removal carries only ids, so the entries to bring
    // back have to be taken from the list while it still holds them.
    const HistoryChangeSet restoring = restoring_change_set(listed, removal);
    apply_history_change_set(listed, removal);
    std::vector<json> after;
    // Rebuilds the store's items from the entries that are left. Each of them was listed from the
    // items before, so the search finds a match and its result can be dereferenced.
    for (const auto& entry : listed) {
      after.push_back(*std::ranges::find(before, entry.id(), [](const json& item) { return item["Id"]; }));
    }
    if (c.copied_between) {
      // The new copy goes to the front of the items and into the list as well, so both describe
      // the same state when the undo is told.
      after.insert(after.begin(), later);
      apply_history_change_set(listed, HistoryChangeSet{{}, listed_of({later}), {}});
    }
    // The merged items are the yardstick for the order that both steps have to reproduce.
    const auto undone = merge_missing_items(test::held_items(after), test::held_items(before)).first;
    const auto restored = restored_change_set(test::held_items(after), test::held_items(before));
    ASSERT_TRUE(restored.has_value());
    // Applied to a copy, because the list itself is needed again for the step told ahead.
    auto from_store = listed;
    apply_history_change_set(from_store, *restored);
    EXPECT_EQ(ids_of(from_store), ids_of_items(undone));
    // Told from the list, the step places the entries alike.
    EXPECT_EQ(ids_of(restoring.inserted), ids_of(restored->inserted));
    // The step told ahead dates from before the copy came in and cannot allow for it, so its
    // places are compared and applied only where nothing came in between.
    if (!c.copied_between) {
      EXPECT_EQ(restoring.places, restored->places);
      apply_history_change_set(listed, restoring);
      EXPECT_EQ(ids_of(listed), ids_of_items(undone));
    }
  }
}

// This form compares two lists of entries and returns the step directly, with no failure to check.
// An edited description alone makes entry 1 changed, while the erased entry 2 is told as removed.
TEST(HistoryChangeSetOfEntries, ComparesEveryField) {
  std::vector<HistoryEntry> listed = listed_of({stored_item(test_id(1), "one"), stored_item(test_id(2), "two")});
  auto after = listed;
  after[0].set_description("edited");
  after.erase(after.begin() + 1);
  const auto change = history_change_set(listed, after);
  EXPECT_EQ(ids_of(change.changed), std::vector<std::string>{test_id(1)});
  EXPECT_EQ(change.removed, std::vector<std::string>{test_id(2)});
  apply_history_change_set(listed, change);
  expect_same_entries(listed, after);
}

}  // namespace
}  // namespace rararodar
