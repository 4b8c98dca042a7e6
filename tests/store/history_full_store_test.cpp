#include "store/history_asset_ledger.h"
#include "store/history_copies_since.h"
#include "store/history_files.h"
#include "store/history_full_store.h"
#include "store/history_full_store_operations.h"
#include "store/history_removals_file.h"
#include "store/history_trimming.h"
#include "store/shared_history.h"
#include "store_test_support.h"
#include "support/small_disk.h"

#include "common/json.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <functional>
#include <map>
#include <thread>

namespace rararodar {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::kCapture;
using test::kTime;
using test::read_file;
using test::stored_item;
using test::test_id;
using test::write_file;


std::vector<std::string> test_ids(const std::vector<int>& numbers) {
  std::vector<std::string> ids;
  for (int number : numbers) ids.push_back(test_id(number));
  return ids;
}

std::vector<std::string> file_names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// What history.json.removed names, as the store kept it.
bool named_removed(const fs::path& folder, int id) {
  RemovedItemIds removed;
  EXPECT_TRUE(read_history_removals(folder / "history.json.removed", folder, removed));
  return removed.contains(test_id(id));
}

class HistoryFullStoreTest : public ::testing::Test {
 protected:
  void SetUp() override { reopen(); }

  // `max_items`: the MaxHistoryItems setting the program starts with.
  void reopen(uint64_t max_items = kHistoryMaxItems) {
    auto opened = open_history_full_store(history_path(), max_items);
    ASSERT_TRUE(opened) << describe(opened.error());
    store_ = std::move(*opened);
  }

  fs::path history_path() const { return folder_.path() / "history.json"; }

  // An empty data folder and a store opened on it, for each case of a table.
  void start_afresh() {
    fs::remove_all(folder_.path());
    fs::create_directories(folder_.path());
    reopen();
  }

  HistoryAppendOutcome capture(int id, const ClipboardData& data, uint64_t max_items = 100) {
    auto outcome = append_item(store_, test_id(id), kTime, data, nullptr, kCapture, max_items);
    EXPECT_TRUE(outcome) << describe(outcome.error());
    return outcome.value_or(HistoryAppendOutcome::AppendedMaintenanceFailed);
  }

  // A copy of text "copy <number>" at the Timestamp `time`.
  void capture_at(int number, const char* time) {
    ASSERT_TRUE(append_item(store_, test_id(number), time, test::text_data("copy " + std::to_string(number)), nullptr,
                            kCapture, 100));
  }

  std::vector<std::string> ids() const {
    std::vector<std::string> out;
    for (const auto& item : store_.items) out.emplace_back(*item.id());
    return out;
  }

  void pin(int id) { ASSERT_TRUE(toggle_pin(store_, test_id(id))); }

  // `older` written back as history.json while the program is stopped, taken in by the start, or while it runs,
  // taken in by the next copy.
  void write_back(const std::string& older, bool at_start) {
    if (at_start) store_ = HistoryFullStore();
    write_file(history_path(), older);
    if (at_start) {
      reopen();
    } else {
      capture(99, test::text_data("the copy after"));
    }
  }

  test::TempFolder folder_;
  HistoryFullStore store_;
};

TEST_F(HistoryFullStoreTest, FirstWriteCreatesTheSafetyCopyWithTheSameBytes) {
  EXPECT_TRUE(store_.items.empty());
  EXPECT_FALSE(store_.document);
  EXPECT_EQ(capture(1, test::text_data("first")), HistoryAppendOutcome::Appended);
  auto written = read_file(history_path());
  EXPECT_EQ(read_file(store_.backup_path()), written);
  EXPECT_EQ(written.back(), ']');
  EXPECT_NE(written.find("\n  {\n    \"ContentHash\": "), std::string::npos);  // sorted keys, two-space indent
  EXPECT_EQ(capture(2, test::text_data("second")), HistoryAppendOutcome::Appended);
  EXPECT_EQ(read_file(store_.backup_path()), written);
}

// Items another program wrote, with keys of its own at every level and known keys in shapes of their own, are written
// back byte for byte by a change to another item; a long text compact in memory is written whole.
TEST_F(HistoryFullStoreTest, AWriteKeepsEveryItemAsItWasWritten) {
  json foreign = stored_item(test_id(1), "from another program");
  foreign["Source"] = {{"App", "notes"}, {"Window", 7}};
  foreign["OriginalClipboardData"]["Rtf"] = "{\\rtf1 x}";
  foreign["OriginalClipboardData"]["DataType"] = "Text";
  foreign["OriginalClipboardData"]["UnknownFormats"] = {{{"format_id", 49}, {"name", "Notes"}, {"bytes", "AAA="}}};
  foreign["ResultDataType"] = 1;
  foreign["ResultClipboardData"] = {{"TextData", "FROM ANOTHER PROGRAM"}, {"Kept", true}};
  foreign["ContentHashVersion"] = 3;
  json long_text = stored_item(test_id(2), std::string(8 * 1024, 'x'));
  long_text.erase("IsPinned");
  const json plain = stored_item(test_id(3));
  write_file(history_path(), write_json_pretty(json{foreign, long_text, plain}));
  reopen();
  ASSERT_EQ(store_.items.size(), 3u);
  compact_store_texts(store_, 3);
  ASSERT_TRUE(store_.items[1].has_compact_texts());

  pin(3);
  json pinned = plain;
  pinned["IsPinned"] = true;
  EXPECT_EQ(read_file(history_path()), write_json_pretty(json{foreign, long_text, pinned}));
}

TEST_F(HistoryFullStoreTest, OpeningKeepsGoodItemsAndRestorableUndo) {
  auto bad = stored_item(test_id(9));
  bad["IsPinned"] = nullptr;
  write_file(history_path(), write_json_pretty(json{stored_item(test_id(1)), bad, stored_item(test_id(2))}));
  // Rows 3 and 4 were removed by the store; row 5 never was (an undo copy from elsewhere holds it).
  RemovedItemIds removed;
  for (int number : {3, 4}) removed.add(test_id(number));
  ASSERT_TRUE(write_history_removals(store_.removals_path(), folder_.path(), removed));
  write_file(store_.undo_path(), write_json_pretty(json{stored_item(test_id(1)), stored_item(test_id(3)),
                                                        stored_item(test_id(4)), stored_item(test_id(5))}));
  reopen();
  EXPECT_EQ(ids(), (std::vector<std::string>{test_id(1), test_id(2)}));
  EXPECT_EQ(store_.undo_count, 2u);
  ASSERT_TRUE(undo_removal(store_));
  auto after_undo = ids();
  std::ranges::sort(after_undo);
  EXPECT_EQ(after_undo, test_ids({1, 2, 3, 4})) << "row 5 is not this history's to bring back";

  write_file(store_.undo_path(), write_json_pretty(json{stored_item(test_id(2))}));
  reopen();
  EXPECT_FALSE(store_.undo_items);

  // A damaged undo copy is no undo; the history opens.
  write_file(history_path(), "[]");
  write_file(store_.undo_path(), "{");
  reopen();
  EXPECT_FALSE(store_.undo_items);
}

// Each is named in the error, so the user can be told which one it is.
TEST_F(HistoryFullStoreTest, LinksInTheDataFolderAreRefusedByName) {
  test::TempFolder other;
  write_file(other.path() / "target", "[]");
  const fs::path links[] = {store_.images_dir, history_path(), store_.backup_path(), store_.written_record_path()};
  for (const auto& link : links) {
    SCOPED_TRACE(link.filename().string());
    fs::remove_all(link);
    fs::create_symlink(link == store_.images_dir ? other.path() : other.path() / "target", link);
    auto refused = open_history_full_store(history_path());
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, HistoryFullStoreErrorKind::Invalid);
    EXPECT_EQ(refused.error().link, link);
    EXPECT_EQ(describe(refused.error()), "invalid: " + link.string() + " is a symbolic link");
    fs::remove(link);
  }
}

std::vector<std::string> ids_of(const std::string& document) {
  std::vector<std::string> out;
  for (const auto& item : json::parse(document)) out.push_back(item["Id"]);
  return out;
}

// Another program rewrote history.json while the store held it (a sync or backup tool, an editor): the
// next change takes the file in and keeps every item of both; what the file held stays in the safety copy.
TEST_F(HistoryFullStoreTest, OutsideChangesAreTakenInWithoutLosingAnItem) {
  struct Case {
    const char* name;
    std::function<std::vector<json>(const std::vector<json>& held)> file;  // what the other program leaves
    std::vector<std::string> expected;                                      // after capturing test_id(5)
    HistoryStoreEventKind event;
  };
  const Case cases[] = {
      {"the same items, other bytes", [](const auto& held) { return held; },
       {test_id(5), test_id(2), test_id(1)}, HistoryStoreEventKind::ChangedFileMerged},
      {"an older copy put back", [](const auto& held) { return std::vector<json>{held[1]}; },
       {test_id(5), test_id(2), test_id(1)}, HistoryStoreEventKind::ChangedFileMerged},
      {"an item added elsewhere", [](const auto& held) { return std::vector<json>{held[0], stored_item(test_id(7)), held[1]}; },
       {test_id(5), test_id(2), test_id(7), test_id(1)}, HistoryStoreEventKind::ChangedFileMerged},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    start_afresh();
    capture(1, test::text_data("one"));
    capture(2, test::text_data("two"));
    const std::string outside = json(c.file(test::item_values(store_.items))).dump();  // compact: other bytes
    write_file(history_path(), outside);
    fs::permissions(history_path(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                        fs::perms::others_read);

    EXPECT_EQ(capture(5, test::text_data("five")), HistoryAppendOutcome::Appended);
    EXPECT_EQ(ids(), c.expected);
    EXPECT_EQ(ids_of(read_file(history_path())), c.expected);
    EXPECT_EQ(read_file(store_.backup_path()), outside);
    // The safety copy of a file others may read is still private.
    EXPECT_EQ(fs::status(store_.backup_path()).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_EQ(store_.events.size(), 1u);
    EXPECT_EQ(store_.events[0].kind, c.event);
    store_.events.clear();
    // From now on the store is the writer again.
    EXPECT_EQ(capture(6, test::text_data("six")), HistoryAppendOutcome::Appended);
    EXPECT_TRUE(store_.events.empty());
    reopen();
    EXPECT_EQ(ids().size(), c.expected.size() + 1);
  }
}

// A delete or clear keeps the items another program added meanwhile, and does not bring back what it removes.
TEST_F(HistoryFullStoreTest, RemovalsOverAnOutsideChangeKeepWhatItAdded) {
  capture(1, test::text_data("one"));
  capture(2, test::text_data("two"));
  write_file(history_path(), json{stored_item(test_id(7)), store_.items[0].json(), store_.items[1].json()}.dump());
  ASSERT_TRUE(delete_item(store_, test_id(1)));
  EXPECT_EQ(ids(), (std::vector<std::string>{test_id(7), test_id(2)}));
  EXPECT_EQ(ids_of(read_file(history_path())), ids());

  write_file(history_path(),
             json{stored_item(test_id(8), "eight", true), store_.items[0].json(), store_.items[1].json()}.dump());
  ASSERT_TRUE(clear_unpinned(store_));
  EXPECT_EQ(ids(), (std::vector<std::string>{test_id(8)}));
  ASSERT_TRUE(undo_removal(store_));
  EXPECT_EQ(ids(), (std::vector<std::string>{test_id(8), test_id(7), test_id(2)}));
}

// Copies 1, 2, 3 are made and another program keeps history.json as it is then; the store removes items (a
// delete, a clear, the trimming); the other program writes its copy back, with item 7 it added. The next copy
// takes the file in: what the store removed stays removed, also after a restart and through the journal, and
// item 7 is kept. The merge is reported once.
TEST_F(HistoryFullStoreTest, WhatTheStoreRemovedStaysRemovedWhenAnOlderCopyIsWrittenBack) {
  struct Case {
    const char* name;
    std::function<void()> remove;
    uint64_t max_items;
    std::vector<int> expected;  // after copy 5
  };
  const auto restart = [this] { reopen(); };
  const Case cases[] = {
      {"a delete", [this] { ASSERT_TRUE(delete_item(store_, test_id(2))); }, 100, {5, 7, 3, 1}},
      {"a delete, then a restart", [&] { ASSERT_TRUE(delete_item(store_, test_id(2))); restart(); }, 100, {5, 7, 3, 1}},
      {"two deletes", [this] {
         ASSERT_TRUE(delete_item(store_, test_id(2)));
         ASSERT_TRUE(delete_item(store_, test_id(1)));
       }, 100, {5, 7, 3}},
      // Neither the safety copy nor the undo copy holds the first removal any more.
      {"two deletes, then a restart", [&] {
         ASSERT_TRUE(delete_item(store_, test_id(2)));
         ASSERT_TRUE(delete_item(store_, test_id(1)));
         restart();
       }, 100, {5, 7, 3}},
      {"a delete and a clear, then a restart", [&] {
         ASSERT_TRUE(delete_item(store_, test_id(2)));
         ASSERT_TRUE(clear_unpinned(store_));
         restart();
       }, 100, {5, 7}},
      {"the trimming and a delete, then a restart", [&] {
         capture(4, test::text_data("four"), 3);
         ASSERT_TRUE(delete_item(store_, test_id(4)));
         restart();
       }, 100, {5, 7, 3, 2}},
      {"a clear", [this] { ASSERT_TRUE(clear_unpinned(store_)); }, 100, {5, 7}},
      {"a clear, then a restart", [&] { ASSERT_TRUE(clear_unpinned(store_)); restart(); }, 100, {5, 7}},
      {"the trimming", [this] { capture(4, test::text_data("four"), 3); }, 3, {5, 4, 7}},
      {"the trimming, then a restart", [&] { capture(4, test::text_data("four"), 3); restart(); }, 3, {5, 4, 7}},
      {"the trimming through the journal", [this] {
         store_.journal_from_bytes = 0;
         capture(4, test::text_data("four"), 3);
         ASSERT_TRUE(fs::exists(store_.journal_path()));
       }, 3, {5, 4, 7}},
      {"the trimming through the journal, then a restart", [&] {
         store_.journal_from_bytes = 0;
         capture(4, test::text_data("four"), 3);
         ASSERT_TRUE(fs::exists(store_.journal_path()));
         restart();
       }, 3, {5, 4, 7}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    start_afresh();
    for (int number : {1, 2, 3}) capture(number, test::text_data("copy " + std::to_string(number)));
    std::vector<json> older = json::parse(read_file(history_path()));
    older.insert(older.begin(), stored_item(test_id(7), "added elsewhere"));
    c.remove();
    write_file(history_path(), write_json_pretty(json(older)));
    store_.max_items = c.max_items;
    store_.events.clear();

    capture(5, test::text_data("five"), c.max_items);
    const std::vector<std::string> expected = test_ids(c.expected);
    EXPECT_EQ(ids(), expected);
    EXPECT_EQ(ids_of(read_file(history_path())), expected);
    ASSERT_EQ(store_.events.size(), 1u);
    EXPECT_EQ(store_.events[0].kind, HistoryStoreEventKind::ChangedFileMerged);
    EXPECT_EQ(store_.events[0].taken_items, 1u);
    reopen();
    EXPECT_EQ(ids(), expected);
  }
}

// The program is stopped, and another program writes back an older copy of history.json (a restore, a sync tool
// at login) holding a row it added (7). The start takes it in as a merge while running does: the row the store
// deleted since stays deleted, the rows it saved since stay, row 7 is added, and the merge is told once. Without
// the record of the store's last write (none kept yet, or damaged), the file opens as it is, less the rows the
// store removed.
TEST_F(HistoryFullStoreTest, AnOlderCopyWrittenBackWhileStoppedIsTakenInAtTheStart) {
  struct Case {
    const char* name;
    bool journal;
    uint64_t max_items;
    std::function<void()> while_stopped;
    std::vector<int> expected;
    bool merged;
  };
  const auto record = [this] { return folder_.path() / "history.json.written"; };
  const auto none = [] {};
  const Case cases[] = {
      {"rows deleted and saved since", false, 100, none, {5, 4, 7, 3, 1}, true},
      {"rows deleted and saved since, those through the journal", true, 100, none, {5, 4, 7, 3, 1}, true},
      // The limit the program starts with: the oldest row goes, as a merge while running trims.
      {"at the item limit", false, 4, none, {5, 4, 7, 3}, true},
      {"without a record", false, 100, [&] { fs::remove(record()); }, {7, 3, 1}, false},
      {"with a damaged record", false, 100, [&] { write_file(record(), "{\"HistoryWritten\": 2"); }, {7, 3, 1}, false},
      {"with a record cut short", false, 100, [&] {
         const std::string bytes = read_file(record());
         write_file(record(), bytes.substr(0, bytes.size() - 10));
       }, {7, 3, 1}, false},
      {"with an empty record", false, 100, [&] { write_file(record(), ""); }, {7, 3, 1}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    start_afresh();
    if (c.journal) store_.journal_from_bytes = 0;
    for (int number : {1, 2, 3}) capture(number, test::text_data("copy " + std::to_string(number)), c.max_items);
    ASSERT_TRUE(fold_history_journal(store_));
    std::vector<json> older = json::parse(read_file(history_path()));
    older.insert(older.begin(), stored_item(test_id(7), "added elsewhere"));
    ASSERT_TRUE(delete_item(store_, test_id(2)));
    capture(4, test::text_data("four"), c.max_items);
    capture(5, test::text_data("five"), c.max_items);
    EXPECT_EQ(fs::exists(store_.journal_path()), c.journal);

    store_ = HistoryFullStore();  // stopped
    write_file(history_path(), write_json_pretty(json(older)));
    c.while_stopped();
    reopen(c.max_items);
    const std::vector<std::string> expected = test_ids(c.expected);
    EXPECT_EQ(ids(), expected);
    EXPECT_EQ(ids_of(read_file(history_path())), expected);
    ASSERT_EQ(store_.events.size(), c.merged ? 1u : 0u);
    if (c.merged) {
      EXPECT_EQ(store_.events[0].kind, HistoryStoreEventKind::ChangedFileMerged);
      EXPECT_EQ(store_.events[0].taken_items, 1u);
      EXPECT_EQ(store_.events[0].kept_items, 2u);
      EXPECT_FALSE(fs::exists(store_.journal_path()));
    }
    reopen(c.max_items);
    EXPECT_EQ(ids(), expected);
    EXPECT_TRUE(store_.events.empty()) << "told once";
  }
}

// history.json is found damaged at the start: the safety copy, which lacks the last copy, is opened in its place,
// and the record of the last write gives that copy back.
TEST_F(HistoryFullStoreTest, ADamagedHistoryOpenedFromItsSafetyCopyKeepsTheLastCopy) {
  capture(1, test::text_data("one"));
  capture(2, test::text_data("two"));
  store_ = HistoryFullStore();  // stopped
  write_file(history_path(), "[{\"Id\": ");
  reopen();
  EXPECT_EQ(ids(), test_ids({2, 1}));
  EXPECT_EQ(ids_of(read_file(history_path())), test_ids({2, 1}));
}

// The process dies at a step of a copy's write (the data folder as it is then, opened afresh): the rows saved
// before stay, the row deleted before stays deleted, and the copy is there once its document is in place.
TEST_F(HistoryFullStoreTest, AWriteKilledAtAnyStepKeepsWhatWasSavedAndRemoved) {
  const HistoryWriteStep steps[] = {HistoryWriteStep::BackupWritten, HistoryWriteStep::DocumentPrepared,
                                    HistoryWriteStep::DocumentChecked, HistoryWriteStep::DocumentWritten};
  for (const auto step : steps) {
    SCOPED_TRACE(static_cast<int>(step));
    start_afresh();
    for (int number : {1, 2, 3}) capture(number, test::text_data("copy " + std::to_string(number)));
    ASSERT_TRUE(delete_item(store_, test_id(2)));
    test::TempFolder killed;
    store_.step_observer = [&](HistoryWriteStep reached) {
      if (reached != step) return;
      fs::copy(folder_.path(), killed.path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    };
    capture(4, test::text_data("four"));
    store_.step_observer = nullptr;

    auto opened = open_history_full_store(killed.path() / "history.json");
    ASSERT_TRUE(opened) << describe(opened.error());
    std::vector<std::string> left;
    for (const auto& item : opened->items) left.emplace_back(*item.id());
    EXPECT_EQ(ids_of(read_file(killed.path() / "history.json")), left) << "history.json holds what opened";
    // Before its document is in place the copy was not told saved: it may be there or not.
    EXPECT_TRUE(std::ranges::none_of(opened->events, [](const HistoryStoreEvent& event) {
      return event.kind == HistoryStoreEventKind::ChangedFileMerged;
    })) << "a write that never landed is no change made elsewhere";
    const bool copy_there = std::erase(left, test_id(4)) == 1;
    EXPECT_TRUE(copy_there || step != HistoryWriteStep::DocumentWritten) << "the copy told saved is lost";
    EXPECT_EQ(left, test_ids({3, 1}));
  }
}

// Another program removes rows from history.json while the store holds it. A row the file lacks although it
// holds a row of the store's that is newer was removed there: it goes at the next copy and is told in the merge's
// one report, but it is no removal of the store's (a sync peer that keeps fewer rows drops them so): never named in
// history.json.removed, it comes back when an older copy is written back after a restart. A row newer than all
// the file holds may have come after the file was made, and a new copy of a removed row's content is a new copy:
// both are kept.
TEST_F(HistoryFullStoreTest, RowsAnotherProgramRemovedLeaveTheViewButAreNoRemovalOfTheStores) {
  struct Case {
    const char* name;
    std::vector<int> file;         // the store's rows 3, 2, 1 that the other program leaves
    const char* copy;              // the content copied next, at a later time
    std::vector<int> expected;     // after that copy
    size_t removed;
    std::vector<int> after_restart;  // after two more copies, the second over an older copy written back
  };
  const Case cases[] = {
      {"an older row removed", {3, 1}, "five", {5, 3, 1}, 1, {7, 6, 5, 3, 2, 1}},
      {"the two oldest removed", {3}, "five", {5, 3}, 2, {7, 6, 5, 3, 2, 1}},
      {"the newest missing", {2, 1}, "five", {5, 3, 2, 1}, 0, {7, 6, 5, 3, 2, 1}},
      {"the removed row's content copied again", {3, 1}, "copy 2", {2, 3, 1}, 0, {7, 6, 2, 3, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    start_afresh();
    for (int number : {1, 2, 3}) capture(number, test::text_data("copy " + std::to_string(number)));
    const std::string older = read_file(history_path());
    std::vector<json> left;
    for (int number : c.file) {
      left.push_back(
          std::ranges::find(store_.items, test_id(number), [](const HistoryItem& item) { return *item.id(); })->json());
    }
    write_file(history_path(), write_json_pretty(json(left)));
    store_.events.clear();

    auto copied = append_item(store_, test_id(5), "2024-05-01T12:00:01.000", test::text_data(c.copy), nullptr,
                              kCapture, 100);
    ASSERT_TRUE(copied) << describe(copied.error());
    const std::vector<std::string> expected = test_ids(c.expected);
    EXPECT_EQ(ids(), expected);
    EXPECT_EQ(ids_of(read_file(history_path())), expected);
    ASSERT_EQ(store_.events.size(), 1u);
    EXPECT_EQ(store_.events[0].kind, HistoryStoreEventKind::ChangedFileMerged);
    EXPECT_EQ(store_.events[0].removed_items, c.removed);
    store_.events.clear();
    capture(6, test::text_data("six"));
    EXPECT_TRUE(store_.events.empty()) << "told once";

    for (int number : {1, 2, 3}) EXPECT_FALSE(named_removed(folder_.path(), number)) << number;

    reopen();
    write_file(history_path(), older);
    capture(7, test::text_data("seven"));
    EXPECT_EQ(ids(), test_ids(c.after_restart)) << "the rows the file lacked are back from the older copy";
  }
}

// A delete or clear the user makes as the store takes in such a file names the rows it removes, also those the file
// lacks: an older copy written back after a restart brings back only the rows the other program removed.
TEST_F(HistoryFullStoreTest, ARemovalOverAFileLackingItsRowsNamesThemRemoved) {
  struct Case {
    const char* name;
    std::function<std::expected<HistoryChangeResult, HistoryFullStoreError>(HistoryFullStore&)> remove;
    std::vector<int> removed;        // named in history.json.removed
    std::vector<int> after_restart;  // after a copy over the older copy written back
  };
  const Case cases[] = {
      {"a delete of a row the file lacks", [](HistoryFullStore& store) { return delete_item(store, test_id(1)); }, {1},
       {7, 3, 2}},
      {"a clear of the rows the file lacks", [](HistoryFullStore& store) { return clear_unpinned(store); }, {2, 1},
       {7, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    start_afresh();
    for (int number : {1, 2, 3}) capture(number, test::text_data("copy " + std::to_string(number)));
    pin(3);
    const std::string older = read_file(history_path());
    std::vector<json> newest = json::parse(older);
    newest.resize(1);
    write_file(history_path(), write_json_pretty(json(newest)));

    auto removed = c.remove(store_);
    ASSERT_TRUE(removed) << describe(removed.error());
    EXPECT_EQ(ids(), test_ids({3}));
    for (int number : {1, 2}) {
      EXPECT_EQ(named_removed(folder_.path(), number), std::ranges::find(c.removed, number) != c.removed.end()) << number;
    }

    reopen();
    write_file(history_path(), older);
    capture(7, test::text_data("seven"));
    EXPECT_EQ(ids(), test_ids(c.after_restart));
  }
}

// At the limit, a copy meets a history.json of another program's that lacks an older pinned row: the merged list
// is trimmed once that row is gone, so the copy pushes out no row the limit no longer asks for.
TEST_F(HistoryFullStoreTest, ACopyOverAFileLackingRowsTrimsOnlyWhatTheLimitStillAsks) {
  capture(1, test::text_data("one"), 3);
  pin(1);
  for (int number : {2, 3}) capture(number, test::text_data("copy " + std::to_string(number)), 3);
  std::vector<json> newest = json::parse(read_file(history_path()));
  ASSERT_EQ(newest.size(), 3u);
  newest.pop_back();
  write_file(history_path(), write_json_pretty(json(newest)));
  capture(4, test::text_data("four"), 3);
  EXPECT_EQ(ids(), test_ids({4, 3, 2}));
  EXPECT_EQ(ids_of(read_file(history_path())), test_ids({4, 3, 2}));
}

// The same for an undo that brings back a pinned row at the limit: the file lacks the oldest, pinned row, so the
// newer copies stay beside the row brought back, and none is named removed.
TEST_F(HistoryFullStoreTest, AnUndoOverAFileLackingRowsTrimsOnlyWhatTheLimitStillAsks) {
  capture(1, test::text_data("one"), 3);
  pin(1);
  capture(2, test::text_data("two"), 3);
  pin(2);
  ASSERT_TRUE(delete_item(store_, test_id(2)));
  for (int number : {3, 4}) capture(number, test::text_data("copy " + std::to_string(number)), 3);
  std::vector<json> newest = json::parse(read_file(history_path()));
  ASSERT_EQ(newest.size(), 3u);
  newest.pop_back();
  write_file(history_path(), write_json_pretty(json(newest)));
  ASSERT_TRUE(undo_removal(store_));
  EXPECT_EQ(ids(), test_ids({4, 3, 2}));
  EXPECT_EQ(ids_of(read_file(history_path())), test_ids({4, 3, 2}));
  EXPECT_FALSE(named_removed(folder_.path(), 3));
  reopen(3);
  EXPECT_EQ(ids(), test_ids({4, 3, 2}));
}

// Another program edits a row of history.json (same Id, other text): the next change keeps the row as it wrote
// it, with the pin and the time the store gave the row since it last read or wrote it, whether that change
// went through the journal or not.
TEST_F(HistoryFullStoreTest, ARowAnotherProgramEditedKeepsItsEditAndTheStoresOwnChanges) {
  struct Case {
    const char* name;
    std::function<void()> before;  // the store's change before the edit
    bool pinned_there;             // the other program also pins the row
    std::function<void()> after;   // the store's change that meets the edit
    bool pinned;                   // the edited row's pin then
    bool at_top;                   // the row came to the top with a new time
  };
  const auto none = [] {};
  const auto copy_five = [this] { capture(5, test::text_data("five")); };
  const Case cases[] = {
      {"a copy follows", none, false, copy_five, false, false},
      {"pinned there, then a copy", none, true, copy_five, true, false},
      {"pinned here", none, false, [this] { pin(1); }, true, false},
      {"pinned here before the edit", [this] { pin(1); }, false, copy_five, true, false},
      {"its old text copied again", none, false,
       [this] {
         EXPECT_EQ(append_item(store_, test_id(6), "2024-05-01T12:00:09.000", test::text_data("secret pw 123"), nullptr,
                               kCapture, 100),
                   HistoryAppendOutcome::Refreshed);
       },
       false, true},
  };
  for (const bool journal : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (journal ? ", through the journal" : ""));
      start_afresh();
      if (journal) store_.journal_from_bytes = 0;
      capture(1, test::text_data("secret pw 123"));
      capture(2, test::text_data("two"));
      ASSERT_TRUE(fold_history_journal(store_));
      c.before();
      std::vector<json> file = json::parse(read_file(history_path()));
      ASSERT_EQ(file.back()["Id"], test_id(1));
      file.back()["OriginalClipboardData"]["TextData"] = "[redacted]";
      if (c.pinned_there) file.back()["IsPinned"] = true;
      write_file(history_path(), write_json_pretty(json(file)));

      c.after();
      ASSERT_TRUE(fold_history_journal(store_));
      for (const json& written : {json(test::item_values(store_.items)), json::parse(read_file(history_path()))}) {
        const auto row = std::ranges::find(written, json(test_id(1)), [](const json& item) { return item["Id"]; });
        ASSERT_NE(row, written.end());
        EXPECT_EQ((*row)["OriginalClipboardData"]["TextData"], "[redacted]");
        EXPECT_EQ((*row)["IsPinned"], c.pinned);
        EXPECT_EQ(row == written.begin(), c.at_top);
        EXPECT_EQ((*row)["Timestamp"], c.at_top ? "2024-05-01T12:00:09.000" : kTime);
      }
      EXPECT_EQ(read_file(history_path()).find("secret"), std::string::npos);
    }
  }
}

// The removals kept beside history.json: the latest ten thousand come back in their order; a damaged file
// holds none and does not stop the history from opening; a link is refused by name.
TEST(HistoryRemovalsFile, KeepsTheLatestRemovalsAndToleratesDamage) {
  test::TempFolder folder;
  const fs::path file = folder.path() / "history.json.removed";
  RemovedItemIds written;
  for (int number = 0; number < static_cast<int>(RemovedItemIds::kRemembered); ++number) written.add(test_id(number));
  written.add("0d0e6b55-9a1c-4c2e-8f3a-5d7e2b1a4c90");  // the oldest is forgotten
  ASSERT_TRUE(write_history_removals(file, folder.path(), written));
  EXPECT_FALSE(written.unsaved());
  RemovedItemIds read;
  ASSERT_TRUE(read_history_removals(file, folder.path(), read));
  EXPECT_EQ(read.keys(), written.keys());
  EXPECT_FALSE(read.contains(test_id(0)));
  EXPECT_TRUE(read.contains(test_id(1)));
  EXPECT_TRUE(read.contains("0D0E6B55-9A1C-4C2E-8F3A-5D7E2B1A4C90"));
  EXPECT_EQ(read_file(file).find(test_id(1)), std::string::npos) << "the Ids are kept as digests";

  for (const char* damaged : {"[\"0123\"]", "{", "[1]"}) {
    SCOPED_TRACE(damaged);
    write_file(file, damaged);
    RemovedItemIds none;
    ASSERT_TRUE(read_history_removals(file, folder.path(), none));
    EXPECT_EQ(none.size(), 0u);
    ASSERT_TRUE(open_history_full_store(folder.path() / "history.json"));
  }
  fs::remove(file);
  fs::create_symlink(folder.path() / "elsewhere", file);
  auto refused = open_history_full_store(folder.path() / "history.json");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().link, file);
}

// The user puts history.json.bak back after a delete: the deleted item is in it, and stays deleted.
TEST_F(HistoryFullStoreTest, ASafetyCopyPutBackBringsNothingBack) {
  for (int number : {1, 2, 3}) capture(number, test::text_data("copy " + std::to_string(number)));
  ASSERT_TRUE(delete_item(store_, test_id(3)));
  fs::copy_file(store_.backup_path(), history_path(), fs::copy_options::overwrite_existing);
  capture(4, test::text_data("four"));
  EXPECT_EQ(ids(), (std::vector<std::string>{test_id(4), test_id(2), test_id(1)}));
}

// With MaxHistoryItems 3 and three items, another program adds two to history.json: the list written after the
// next copy is trimmed to three by the usual rule (the oldest unpinned first), in the same write.
TEST_F(HistoryFullStoreTest, AListTakenInFromAnOutsideChangeIsTrimmedToTheItemLimit) {
  for (int number : {1, 2, 3}) capture(number, test::text_data("copy " + std::to_string(number)), 3);
  pin(1);
  std::vector<json> changed = json::parse(read_file(history_path()));
  changed.insert(changed.begin(), {stored_item(test_id(9), "nine"), stored_item(test_id(8), "eight")});
  write_file(history_path(), write_json_pretty(json(changed)));
  auto shared = new_shared_history(std::move(store_), 3);
  ASSERT_TRUE(append_history_locked(*shared, test_id(5), kTime, test::text_data("five"), nullptr, kCapture));
  const std::vector<std::string> expected = {test_id(5), test_id(9), test_id(1)};
  EXPECT_EQ(ids_of(read_file(history_path())), expected);
  const auto entries = list_history_entries_locked(*shared);
  ASSERT_TRUE(entries);
  std::vector<std::string> listed;
  for (const auto& entry : *entries) listed.emplace_back(entry.id());
  EXPECT_EQ(listed, expected);
}

// A file the readers refuse is set aside, never overwritten, and the store's items are written anew; a
// deleted file is written anew; a link is refused once, and writing resumes when it is gone.
TEST_F(HistoryFullStoreTest, DamagedDeletedOrLinkedDocumentsAreNeverOverwritten) {
  capture(1, test::text_data("one"));
  write_file(history_path(), "[{\"Id\": ");
  EXPECT_EQ(capture(2, test::text_data("two")), HistoryAppendOutcome::Appended);
  EXPECT_EQ(ids_of(read_file(history_path())), (std::vector<std::string>{test_id(2), test_id(1)}));
  ASSERT_EQ(store_.events.size(), 1u);
  EXPECT_EQ(store_.events[0].kind, HistoryStoreEventKind::DamagedFileSetAside);
  EXPECT_EQ(store_.events[0].damage, "syntax error at line 1, column 9");
  EXPECT_TRUE(store_.events[0].aside_name.starts_with("history.json.corrupt."));
  EXPECT_EQ(read_file(folder_.path() / store_.events[0].aside_name), "[{\"Id\": ");
  store_.events.clear();

  fs::remove(history_path());
  EXPECT_EQ(capture(3, test::text_data("three")), HistoryAppendOutcome::Appended);
  EXPECT_EQ(ids_of(read_file(history_path())), (std::vector<std::string>{test_id(3), test_id(2), test_id(1)}));
  store_.events.clear();

  test::TempFolder other;
  const std::string written = read_file(history_path());
  write_file(other.path() / "target", written);
  fs::remove(history_path());
  fs::create_symlink(other.path() / "target", history_path());
  for (int id : {4, 5}) {
    auto refused = append_item(store_, test_id(id), kTime, test::text_data("refused"), nullptr, kCapture, 100);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().link, history_path());
  }
  ASSERT_EQ(store_.events.size(), 1u);  // once, not for every copy
  EXPECT_EQ(store_.events[0].kind, HistoryStoreEventKind::LinkRefused);
  EXPECT_EQ(store_.events[0].path, history_path());
  EXPECT_TRUE(fs::is_symlink(history_path()));
  EXPECT_EQ(read_file(other.path() / "target"), written);
  EXPECT_TRUE(file_names(store_.images_dir).empty());
  store_.events.clear();

  fs::remove(history_path());
  write_file(history_path(), written);
  EXPECT_EQ(capture(6, test::text_data("six")), HistoryAppendOutcome::Appended);
  ASSERT_EQ(store_.events.size(), 1u);
  EXPECT_EQ(store_.events[0].kind, HistoryStoreEventKind::WritesResumed);
}

// The shared history hands what the store reported to its sink, after the operation.
TEST_F(HistoryFullStoreTest, SharedHistoryPassesTheStoresEventsOn) {
  capture(1, test::text_data("one"));
  write_file(history_path(), json(test::item_values(store_.items)).dump());
  auto shared = new_shared_history(std::move(store_), 100);
  std::vector<HistoryStoreEvent> seen;
  set_history_event_sink(*shared, [&](HistoryStoreEvent event) {
    EXPECT_TRUE(list_history_entries_locked(*shared)) << "called with the lock held";
    seen.push_back(std::move(event));
  });
  ASSERT_TRUE(append_history_locked(*shared, test_id(2), kTime, test::text_data("two"), nullptr, kCapture));
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].kind, HistoryStoreEventKind::ChangedFileMerged);
  EXPECT_EQ(seen[0].kept_items, 0u);
  EXPECT_EQ(list_history_entries_locked(*shared)->size(), 2u);
}

// Another program writes history.json while the store's write is under way, after the safety copy is made,
// once the new document is written beside it, or after the last check, just before its rename: the write takes
// the file in and goes again, so nothing the other program wrote is replaced unread. The change is told once.
TEST_F(HistoryFullStoreTest, AWriteMetDuringTheStoresWriteIsTakenInFirst) {
  std::string document_before;
  struct Case {
    const char* name;
    HistoryWriteStep step;
    std::function<void()> change;
    std::vector<int> expected;
  };
  const auto add_nine = [&] {
    std::vector<json> items = json::parse(document_before);
    items.insert(items.begin(), stored_item(test_id(9), "nine"));
    write_file(history_path(), write_json_pretty(json(items)));
  };
  const Case cases[] = {
      {"a row added after the safety copy", HistoryWriteStep::BackupWritten, add_nine, {9, 2, 1}},
      {"a row added before the rename", HistoryWriteStep::DocumentPrepared, add_nine, {9, 2, 1}},
      {"the same bytes written again before the rename", HistoryWriteStep::DocumentPrepared,
       [&] { write_file(history_path(), document_before); }, {2, 1}},
      {"deleted before the rename", HistoryWriteStep::DocumentPrepared, [&] { fs::remove(history_path()); }, {2, 1}},
      // After the last check, in the instant before the rename: the file it replaced tells.
      {"a row added in place after the last check", HistoryWriteStep::DocumentChecked, add_nine, {9, 2, 1}},
      {"a row added by a rename after the last check", HistoryWriteStep::DocumentChecked,
       [&] {
         const fs::path written = folder_.path() / "written-elsewhere";
         std::vector<json> items = json::parse(document_before);
         items.insert(items.begin(), stored_item(test_id(9), "nine"));
         write_file(written, write_json_pretty(json(items)));
         fs::rename(written, history_path());
       },
       {9, 2, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    start_afresh();
    capture(1, test::text_data("a"));
    capture(2, test::text_data("b"));
    document_before = read_file(history_path());
    bool changed = false;
    store_.step_observer = [&](HistoryWriteStep step) {
      if (step != c.step || changed) return;
      changed = true;
      c.change();
    };
    store_.events.clear();
    auto result = toggle_pin(store_, test_id(1));
    store_.step_observer = nullptr;
    ASSERT_TRUE(result) << describe(result.error());
    const std::vector<std::string> expected = test_ids(c.expected);
    EXPECT_EQ(ids(), expected);
    const json written = json::parse(read_file(history_path()));
    EXPECT_EQ(ids_of(written.dump()), expected);
    EXPECT_TRUE(written.back()["IsPinned"].get<bool>());
    EXPECT_LE(store_.events.size(), 1u);
    for (const auto& name : file_names(folder_.path())) EXPECT_FALSE(name.ends_with(".tmp")) << name;
  }
}

// A program that writes history.json at every attempt, or a history.json the store cannot read, ends the write
// with the old safety copy back in place and the other program's file untouched.
TEST_F(HistoryFullStoreTest, AWriteThatKeepsMeetingChangesGivesUpAndRestoresTheSafetyCopy) {
  capture(1, test::text_data("a"));
  capture(2, test::text_data("b"));
  const auto backup_before = read_file(store_.backup_path());
  const auto document_before = read_file(history_path());
  struct Case {
    const char* name;
    std::function<std::string(int attempt)> change;  // what history.json holds then; empty: not a file
    HistoryFullStoreErrorKind kind;
    uint8_t stage;
  };
  const Case cases[] = {
      {"rewritten at every attempt",
       [&](int attempt) {
         const std::string bytes = "[" + std::string(static_cast<size_t>(attempt), ' ') + "]";
         write_file(history_path(), bytes);
         return bytes;
       },
       HistoryFullStoreErrorKind::ConflictDuringWrite, 0},
      {"unreadable", [&](int) { fs::remove(history_path()); fs::create_directory(history_path()); return std::string(); },
       HistoryFullStoreErrorKind::WriteFailed, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int attempts = 0;
    std::string left;
    store_.step_observer = [&](HistoryWriteStep step) {
      if (step == HistoryWriteStep::BackupWritten) left = c.change(++attempts);
    };
    auto result = toggle_pin(store_, test_id(1));
    store_.step_observer = nullptr;
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, c.kind);
    EXPECT_EQ(result.error().stage, c.stage);
    EXPECT_TRUE(result.error().backup_restored);
    EXPECT_LE(attempts, 4);
    EXPECT_EQ(read_file(store_.backup_path()), backup_before);
    if (!left.empty()) {
      EXPECT_EQ(read_file(history_path()), left);
    }
    EXPECT_TRUE(store_.items[1].has_pin_flag());
    EXPECT_FALSE(store_.items[1].is_pinned());
    std::error_code ignored;
    fs::remove_all(history_path(), ignored);
    write_file(history_path(), document_before);
    reopen();
  }
}

TEST_F(HistoryFullStoreTest, CapturesOfEqualContentAreRefreshed) {
  capture(1, test::text_data("same"));
  capture(2, test::text_data("other"));
  pin(1);
  EXPECT_EQ(capture(3, test::text_data("same")), HistoryAppendOutcome::Refreshed);
  EXPECT_EQ(ids(), (std::vector<std::string>{test_id(1), test_id(2)}));
  EXPECT_TRUE(store_.items[0].is_pinned());

  // The same content as a transformation result is a new item.
  auto text = test::text_data("same");
  ASSERT_TRUE(append_item(store_, test_id(4), kTime, text, nullptr, "Upper", 100));
  EXPECT_EQ(store_.items.size(), 3u);
  // An item whose hash is of another version never counts as equal.
  test::edit_item(store_.items[1], [](json& item) { item["ContentHashVersion"] = 1; });
  ASSERT_TRUE(write_document(store_, store_.items));
  EXPECT_EQ(capture(5, test::text_data("same")), HistoryAppendOutcome::Appended);
}

TEST_F(HistoryFullStoreTest, BadArgumentsAndTakenIdsRollBackTheAssets) {
  capture(1, test::text_data("a"));
  auto image = test::image_data(2, 2, 5);
  struct Case {
    const char* name;
    std::string id, timestamp, transformation;
  };
  const Case cases[] = {
      {"id taken in other case", "00000000-0000-4000-8000-00000000000A", std::string(kTime), "T"},
      {"bad id", "not-an-id", std::string(kTime), "T"},
      {"bad timestamp", test_id(2), "2024-13-01T00:00:00", "T"},
      {"empty name", test_id(2), std::string(kTime), ""},
      {"control character in name", test_id(2), std::string(kTime), "a\x7F"},
  };
  test::edit_item(store_.items[0], [](json& item) { item["Id"] = "00000000-0000-4000-8000-00000000000a"; });
  ASSERT_TRUE(write_document(store_, store_.items));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = append_item(store_, c.id, c.timestamp, image, nullptr, c.transformation, 100);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, HistoryFullStoreErrorKind::Invalid);
    EXPECT_TRUE(file_names(store_.images_dir).empty());
    EXPECT_TRUE(file_names(store_.ledger_dir).empty());
  }
}

TEST_F(HistoryFullStoreTest, TrimmingSkipsPinnedItems) {
  for (int id : {5, 4, 3, 2}) capture(id, test::text_data("item " + std::to_string(id)));
  pin(2);
  pin(4);
  // Newest first: new, 2 (pinned), 3, 4 (pinned), 5.
  EXPECT_EQ(capture(1, test::text_data("new"), 3), HistoryAppendOutcome::Appended);
  EXPECT_EQ(ids(), (std::vector<std::string>{test_id(1), test_id(2), test_id(4)}));
  pin(2);
  pin(4);
  EXPECT_EQ(capture(6, test::text_data("zero"), 0), HistoryAppendOutcome::Appended);
  EXPECT_EQ(ids(), std::vector<std::string>{test_id(6)});
}

// A new item that the trimming drops at once is reported as not saved, and nothing changes.
TEST_F(HistoryFullStoreTest, NewItemTrimmedAtOnceIsNotSaved) {
  capture(1, test::text_data("pinned"));
  pin(1);
  const auto document = read_file(history_path());
  auto result = append_item(store_, test_id(2), kTime, test::image_data(2, 2, 1), nullptr, kCapture, 1);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, HistoryFullStoreErrorKind::ItemNotKept);
  EXPECT_EQ(read_file(history_path()), document);
  EXPECT_EQ(ids(), std::vector<std::string>{test_id(1)});
  EXPECT_TRUE(file_names(store_.images_dir).empty());
  EXPECT_TRUE(file_names(store_.ledger_dir).empty());
  ASSERT_EQ(store_.events.size(), 1u);
  EXPECT_EQ(store_.events[0].kind, HistoryStoreEventKind::PinnedItemsFull);
}

// The same after another program added a pinned row: the merged list, trimmed to the limit, drops the copy,
// which is answered and told as not kept, beside the merge's report. So is a repeated copy, which refreshed the
// one unpinned row: the trimming drops that row.
TEST_F(HistoryFullStoreTest, ACopyTheMergedListDropsIsNotSaved) {
  struct Case {
    const char* name;
    ClipboardData copy;
  };
  const Case cases[] = {{"a new copy", test::image_data(2, 2, 1)}, {"a repeated copy", test::text_data("three")}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    start_afresh();
    capture(1, test::text_data("one"), 3);
    capture(2, test::text_data("two"), 3);
    pin(1);
    pin(2);
    capture(3, test::text_data("three"), 3);
    std::vector<json> changed = json::parse(read_file(history_path()));
    changed.insert(changed.begin(), stored_item(test_id(9), "nine", true));
    write_file(history_path(), write_json_pretty(json(changed)));
    store_.events.clear();

    auto result = append_item(store_, test_id(5), "2024-05-01T12:00:01.000", c.copy, nullptr, kCapture, 3);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, HistoryFullStoreErrorKind::ItemNotKept);
    const std::vector<std::string> expected = {test_id(9), test_id(2), test_id(1)};
    EXPECT_EQ(ids(), expected);
    EXPECT_EQ(ids_of(read_file(history_path())), expected);
    EXPECT_TRUE(file_names(store_.images_dir).empty());
    EXPECT_TRUE(file_names(store_.ledger_dir).empty());
    std::vector<HistoryStoreEventKind> kinds;
    for (const auto& event : store_.events) kinds.push_back(event.kind);
    EXPECT_EQ(kinds, (std::vector{HistoryStoreEventKind::ChangedFileMerged, HistoryStoreEventKind::PinnedItemsFull}));
  }
}

// A group of appends ends as the same appends one by one would, with one document write, and each item keeps
// its own outcome: a refresh, a refused item, one that later items of the group pushed out, and one that its
// own append would have dropped.
TEST_F(HistoryFullStoreTest, GroupOfAppendsWritesOnceAndEndsAsAppendsOneByOne) {
  const auto a = test::text_data("a");
  const auto b = test::text_data("b");
  const auto c = test::text_data("c");
  const auto image = test::image_data(2, 2, 7);
  const std::vector<std::string> group_ids = {test_id(2), test_id(3), "not-an-id", test_id(4), test_id(5), test_id(6)};
  const std::vector<HistoryAppendRequest> group = {
      {group_ids[0], kTime, &a, nullptr, kCapture},
      {group_ids[1], kTime, &image, nullptr, kCapture},
      {group_ids[2], kTime, &b, nullptr, kCapture},
      {group_ids[3], kTime, &b, nullptr, kCapture},
      {group_ids[4], "2024-05-02T08:00:00.000", &a, nullptr, kCapture},  // equal to the first: refreshed
      {group_ids[5], kTime, &c, nullptr, kCapture},
  };
  capture(1, test::text_data("old"));

  test::TempFolder one_by_one_folder;
  auto one_by_one = open_history_full_store(one_by_one_folder.path() / "history.json");
  ASSERT_TRUE(one_by_one);
  ASSERT_TRUE(append_item(*one_by_one, test_id(1), kTime, test::text_data("old"), nullptr, kCapture, 3));
  std::vector<bool> succeeded;
  for (const auto& request : group) {
    succeeded.push_back(append_item(*one_by_one, request.id, request.timestamp, *request.original, nullptr,
                                    request.transformation_name, 3)
                            .has_value());
  }

  int document_writes = 0;
  store_.step_observer = [&](HistoryWriteStep step) { document_writes += step == HistoryWriteStep::DocumentWritten; };
  const auto results = append_items(store_, group, 3);
  ASSERT_EQ(results.size(), group.size());
  EXPECT_EQ(document_writes, 1);
  for (size_t index = 0; index < group.size(); ++index) EXPECT_EQ(results[index].has_value(), succeeded[index]) << index;
  EXPECT_EQ(results[2].error().kind, HistoryFullStoreErrorKind::Invalid);
  EXPECT_EQ(results[4], HistoryAppendOutcome::Refreshed);
  EXPECT_EQ(ids(), (std::vector<std::string>{test_id(6), test_id(2), test_id(4)}));
  EXPECT_EQ(*store_.items[1].timestamp(), "2024-05-02T08:00:00.000");
  EXPECT_EQ(read_file(history_path()), read_file(one_by_one->path));
  EXPECT_TRUE(file_names(store_.images_dir).empty());  // the pushed-out image left nothing behind
  EXPECT_TRUE(file_names(store_.ledger_dir).empty());

  // With every older item pinned, a new item past the limit is dropped by its own append, not by the next.
  for (const auto& pinned : ids()) pin(std::stoi(pinned.substr(pinned.size() - 12)));
  const auto document = read_file(history_path());
  const auto d = test::text_data("d");
  const auto e = test::text_data("e");
  const std::string id7 = test_id(7), id8 = test_id(8);
  const auto dropped = append_items(store_, {{id7, kTime, &d, nullptr, kCapture}, {id8, kTime, &e, nullptr, kCapture}}, 1);
  for (const auto& result : dropped) {
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, HistoryFullStoreErrorKind::ItemNotKept);
  }
  EXPECT_EQ(read_file(history_path()), document);
}

// The group's changes are made to the store's own items: a write that fails takes every one of them back
// (the refresh, the inserts, the trimming), so the store and what it writes next are as if it never ran.
TEST_F(HistoryFullStoreTest, FailedWriteOfAGroupLeavesTheStoreAsItWas) {
  const auto two = test::text_data("two");
  const auto six = test::text_data("six");
  const auto seven = test::text_data("seven");
  const std::string id5 = test_id(5), id6 = test_id(6), id7 = test_id(7);
  const std::vector<HistoryAppendRequest> group = {
      {id5, "2024-05-02T08:00:00.000", &two, nullptr, kCapture},  // refreshes item 2
      {id6, kTime, &six, nullptr, kCapture},
      {id7, kTime, &seven, nullptr, kCapture},  // with the limit of 4, the oldest unpinned items go
  };
  auto fill = [&](HistoryFullStore& store) {
    for (int id : {1, 2, 3, 4}) {
      ASSERT_TRUE(append_item(store, test_id(id), kTime, test::text_data(id == 2 ? "two" : std::to_string(id)),
                              nullptr, kCapture, 4));
    }
    ASSERT_TRUE(toggle_pin(store, test_id(1)));
  };
  test::TempFolder twin_folder;
  auto twin = open_history_full_store(twin_folder.path() / "history.json");
  ASSERT_TRUE(twin);
  fill(*twin);
  for (const auto& result : append_items(*twin, group, 4)) ASSERT_TRUE(result);

  struct Case {
    const char* name;
    std::function<void()> before_write;   // when the group starts
    std::function<void()> at_backup;      // when the safety copy is written
    HistoryFullStoreErrorKind kind;
  };
  const Case cases[] = {
      {"history.json cannot be replaced", [] {},
       [&] { fs::remove(history_path()); fs::create_directory(history_path()); }, HistoryFullStoreErrorKind::WriteFailed},
      {"history.json is a link", [&] {
         fs::rename(history_path(), folder_.path() / "target");
         fs::create_symlink(folder_.path() / "target", history_path());
       }, [] {}, HistoryFullStoreErrorKind::Invalid},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    start_afresh();
    fill(store_);
    const std::vector<HistoryItem> items_before = store_.items;
    const std::string document_before = read_file(history_path());
    c.before_write();
    store_.step_observer = [&](HistoryWriteStep step) {
      if (step == HistoryWriteStep::BackupWritten) c.at_backup();
    };
    for (const auto& result : append_items(store_, group, 4)) {
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error().kind, c.kind);
    }
    store_.step_observer = nullptr;
    EXPECT_EQ(store_.items, items_before);

    fs::remove_all(history_path());
    write_file(history_path(), document_before);
    fs::permissions(history_path(), fs::perms::owner_read | fs::perms::owner_write);
    for (const auto& result : append_items(store_, group, 4)) ASSERT_TRUE(result);
    EXPECT_EQ(store_.items, twin->items);
    EXPECT_EQ(read_file(history_path()), read_file(twin->path));
  }
}

// A maximum above what a document may hold must not make every append fail.
TEST_F(HistoryFullStoreTest, MaximumAboveTheDocumentLimitTrimsToTenThousand) {
  std::vector<json> items;
  for (int i = 1; i <= 10'000; ++i) items.push_back(stored_item(test_id(i), "t"));
  write_file(history_path(), write_json_pretty(json(items)));
  reopen();
  EXPECT_EQ(capture(20'000, test::text_data("new"), 50'000), HistoryAppendOutcome::Appended);
  EXPECT_EQ(store_.items.size(), 10'000u);
  EXPECT_EQ(*store_.items.front().id(), test_id(20'000));
  EXPECT_EQ(*store_.items.back().id(), test_id(9'999));
}

// history.json is known by the digests of its 1 MiB pieces: a change anywhere, of any size, is seen.
TEST(HistoryFileFingerprint, AnyChangedByteOrLengthIsSeen) {
  test::TempFolder folder;
  const fs::path file = folder.path() / "history.json";
  std::string bytes(2 * kFingerprintPieceBytes + 777, 'a');
  for (size_t index = 0; index < bytes.size(); index += 4093) bytes[index] = static_cast<char>('b' + index % 20);
  const auto known = fingerprint_of(bytes);
  struct Case {
    const char* name;
    std::function<std::string(std::string)> change;
    bool same;
  };
  const Case cases[] = {
      {"unchanged", [](std::string text) { return text; }, true},
      {"first byte", [](std::string text) { text[0] = 'z'; return text; }, false},
      {"last byte of a full piece", [](std::string text) { text[kFingerprintPieceBytes - 1] = 'z'; return text; }, false},
      {"last byte", [](std::string text) { text.back() = 'z'; return text; }, false},
      {"one byte more", [](std::string text) { return text + "a"; }, false},
      {"one byte less", [](std::string text) { text.pop_back(); return text; }, false},
      {"empty", [](std::string) { return std::string(); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(file, c.change(bytes));
    auto holds = history_file_holds(file, known);
    ASSERT_TRUE(holds);
    EXPECT_EQ(*holds, c.same);
  }
  EXPECT_FALSE(*history_file_holds(file, std::nullopt));  // a file where none was known
  write_file(file, "");
  EXPECT_TRUE(*history_file_holds(file, fingerprint_of("")));
  fs::remove(file);
  EXPECT_TRUE(*history_file_holds(file, std::nullopt));
  EXPECT_FALSE(*history_file_holds(file, known));
}

// A file found to hold the document is not read again while its settled stamp stays; any write shows in the change
// time, also one that keeps the size and puts the modification time back, or a file put in its place.
TEST(HistoryFileFingerprint, ARememberedStampNeverHidesAWrite) {
  using namespace std::chrono_literals;
  test::TempFolder folder;
  const fs::path file = folder.path() / "history.json";
  const std::string bytes(kFingerprintPieceBytes + 10, 'a');
  const auto known = fingerprint_of(bytes);
  struct Case {
    const char* name;
    std::function<void()> change;
  };
  const Case cases[] = {
      {"same size, time put back",
       [&] {
         struct stat before {};
         ASSERT_EQ(::stat(file.c_str(), &before), 0);
         write_file(file, std::string(bytes.size(), 'b'));
         const timespec times[2] = {before.st_atim, before.st_mtim};
         ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
       }},
      {"the same bytes in a file put in its place",
       [&] {
         write_file(folder.path() / "other", bytes);
         fs::rename(folder.path() / "other", file);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(file, bytes);
    std::optional<VerifiedFileStamp> verified;
    EXPECT_TRUE(*history_file_holds(file, known, {}, &verified, 1h));
    EXPECT_FALSE(verified) << "a stamp taken right after a write is not remembered";
    std::this_thread::sleep_for(50ms);  // the stamp's age is the behaviour: older than the 40 ms asked below
    EXPECT_TRUE(*history_file_holds(file, known, {}, &verified, 40ms));
    ASSERT_TRUE(verified);
    EXPECT_TRUE(*history_file_holds(file, known, {}, &verified, 40ms));
    c.change();
    const bool same_bytes = read_file(file) == bytes;
    // However slow the machine, the changed file's stamp cannot have settled for an hour.
    EXPECT_EQ(*history_file_holds(file, known, {}, &verified, 1h), same_bytes);
    EXPECT_EQ(verified.has_value(), false) << "the changed file's stamp has not settled";
  }
}

// A copy pushes the oldest unpinned items out until it fits the document, as the item limit does; only a copy
// that does not fit even beside the pinned items alone is not kept, and it pushes nothing out. Older items that
// alone are too large for a document (the readers would refuse every later write) lose their oldest too.
TEST(HistoryTrimming, TheDocumentLimitPushesOutTheOldestUnpinnedForANewItem) {
  // The measure of each item adds up to the written document exactly.
  const auto small = test::held_items({stored_item(test_id(1), "a\nb"), stored_item(test_id(2), "c", true)});
  EXPECT_EQ(2 + written_item_bytes(small[0]) + written_item_bytes(small[1]), serialize_history_items(small)->size());

  const std::string big(4'000'000, 'x');
  const size_t each = written_item_bytes(HistoryItem(stored_item(test_id(0), big)));
  struct Case {
    const char* name;
    int older;          // older items of 4 MB: 16 fit a document, 17 do not
    bool older_pinned;  // every older item is pinned, else only the oldest
    std::vector<int> kept;
    bool refused;
  };
  const auto range = [](int from, int to) {
    std::vector<int> numbers;
    for (int i = from; i <= to; ++i) numbers.push_back(i);
    return numbers;
  };
  const auto with = [](std::vector<int> numbers, std::vector<int> more) {
    numbers.insert(numbers.end(), more.begin(), more.end());
    return numbers;
  };
  const std::vector<Case> cases = {
      {"the new item pushes out the oldest unpinned", 16, false, with(range(0, 14), {16}), false},
      {"the older items alone are too large", 17, false, with(range(0, 14), {17}), false},
      {"the new item does not fit beside the pinned items", 16, true, range(1, 16), true},
  };
  // Whatever form the previous file had, or our own writing of the older items exactly.
  for (const Case& c : cases) {
    for (const bool written_here : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (written_here ? ", previous document written here" : ""));
      std::vector<HistoryItem> items;
      for (int i = 0; i <= c.older; ++i) {
        items.emplace_back(stored_item(test_id(i), big, i > 0 && (c.older_pinned || i == c.older)));
      }
      const size_t previous = written_here ? 2 + each * static_cast<size_t>(c.older) : kHistoryDocumentMaxBytes;
      const auto refused = trim_history_items(items, 100, previous, {test_id(0)}, written_here);
      std::vector<std::string> kept;
      for (const auto& item : items) kept.emplace_back(*item.id());
      std::vector<std::string> expected;
      for (int number : c.kept) expected.push_back(test_id(number));
      EXPECT_EQ(kept, expected);
      EXPECT_EQ(refused, c.refused ? std::vector<std::string>{test_id(0)} : std::vector<std::string>{});
      EXPECT_LE(2 + each * items.size(), kHistoryDocumentMaxBytes);
    }
  }
  EXPECT_EQ(effective_history_limit(0), 1u);
  EXPECT_EQ(effective_history_limit(10'001), 10'000u);
}

// Copies stored with one write into a full document: each is kept, pushing out the oldest unpinned items, as
// copies stored one by one would be. Beside pinned items that fill the document, a copy that does not fit is not
// kept, pushes nothing out, and is reported for the user.
TEST_F(HistoryFullStoreTest, CopiesAtTheDocumentLimitPushOutTheOldestOrAreRefusedBesidePinnedItems) {
  for (const bool pinned : {false, true}) {
    SCOPED_TRACE(pinned ? "the older items pinned" : "the older items unpinned");
    fs::remove_all(folder_.path());
    fs::create_directories(folder_.path());
    std::vector<json> items;
    for (int i = 1; i <= 16; ++i) items.push_back(stored_item(test_id(i), std::string(4'000'000, 'o'), pinned));
    write_file(history_path(), write_json_pretty(json(items)));
    reopen();
    const ClipboardData fits = test::text_data(std::string(2'000'000, 'f'));
    const ClipboardData large = test::text_data(std::string(4'000'000, 'l'));  // 16 x 4 + 2 + 4 MB > 64 MiB
    const ClipboardData small = test::text_data("small");
    const auto results = append_items(store_,
                                      {{test_id(20), kTime, &fits, nullptr, kCapture},
                                       {test_id(21), kTime, &large, nullptr, kCapture},
                                       {test_id(22), kTime, &small, nullptr, kCapture}},
                                      100);
    ASSERT_EQ(results.size(), 3u);
    EXPECT_TRUE(results[0]);
    EXPECT_TRUE(results[2]);
    std::vector<std::string> expected = {test_id(22)};
    if (pinned) {
      ASSERT_FALSE(results[1]);
      EXPECT_EQ(results[1].error().kind, HistoryFullStoreErrorKind::ItemNotKept);
      ASSERT_EQ(store_.events.size(), 1u);
      EXPECT_EQ(store_.events[0].kind, HistoryStoreEventKind::CopyTooLarge);
      expected.push_back(test_id(20));
      for (int i = 1; i <= 16; ++i) expected.push_back(test_id(i));
    } else {
      EXPECT_TRUE(results[1]);
      EXPECT_TRUE(store_.events.empty());
      expected.insert(expected.end(), {test_id(21), test_id(20)});
      for (int i = 1; i <= 15; ++i) expected.push_back(test_id(i));
    }
    EXPECT_EQ(ids(), expected);
    // Stored as well (through the journal, as the document is large).
    reopen();
    EXPECT_EQ(ids(), expected);
  }
}

TEST_F(HistoryFullStoreTest, PinDeleteClear) {
  capture(1, test::text_data("a"));
  capture(2, test::text_data("b"));
  test::edit_item(store_.items[0], [](json& item) { item.erase("IsPinned"); });
  ASSERT_TRUE(write_document(store_, store_.items));
  auto toggled = toggle_pin(store_, "00000000-0000-4000-8000-000000000002");
  EXPECT_EQ(*toggled, (HistoryChangeResult{1, true, false}));
  EXPECT_TRUE(store_.items[0].is_pinned());

  const auto document = read_file(history_path());
  EXPECT_EQ(*toggle_pin(store_, test_id(7)), HistoryChangeResult{});
  EXPECT_EQ(*delete_item(store_, test_id(7)), HistoryChangeResult{});
  EXPECT_EQ(read_file(history_path()), document);

  EXPECT_EQ(*clear_unpinned(store_), (HistoryChangeResult{1, true, false}));
  EXPECT_EQ(ids(), std::vector<std::string>{test_id(2)});
  EXPECT_EQ(store_.undo_count, 1u);
  // Only pinned items: nothing is written and the undo snapshot stays.
  EXPECT_EQ(*clear_unpinned(store_), HistoryChangeResult{});
  EXPECT_EQ(store_.undo_items->size(), 2u);
}

TEST_F(HistoryFullStoreTest, UndoBringsBackOnlyTheLastRemoval) {
  for (int id : {4, 3, 2, 1}) capture(id, test::text_data("item " + std::to_string(id)));
  ASSERT_TRUE(delete_item(store_, test_id(2)));
  ASSERT_TRUE(delete_item(store_, test_id(3)));
  EXPECT_EQ(*undo_removal(store_), (HistoryChangeResult{1, true, false}));
  EXPECT_EQ(ids(), (std::vector<std::string>{test_id(1), test_id(3), test_id(4)}));
  EXPECT_FALSE(fs::exists(store_.undo_path()));
  EXPECT_EQ(*undo_removal(store_), HistoryChangeResult{});
}

// Items captured after a delete or clear survive its undo; the removed items return to their old places.
TEST_F(HistoryFullStoreTest, UndoKeepsItemsAddedSinceTheRemoval) {
  for (int id : {5, 4, 3, 2, 1}) capture(id, test::text_data("item " + std::to_string(id)));
  pin(3);
  ASSERT_TRUE(clear_unpinned(store_));
  capture(6, test::text_data("later"));
  pin(3);  // a pin change made since stays too
  reopen();  // the snapshot survives a restart
  EXPECT_EQ(store_.undo_count, 4u);
  EXPECT_EQ(*undo_removal(store_), (HistoryChangeResult{4, true, false}));
  EXPECT_EQ(ids(), (std::vector<std::string>{test_id(6), test_id(1), test_id(2), test_id(3), test_id(4), test_id(5)}));
  EXPECT_FALSE(store_.items[3].is_pinned());
}

TEST_F(HistoryFullStoreTest, ReadsStoredDataAndImages) {
  auto result_image = test::image_data(3, 1, 77);
  auto original = test::image_data(2, 2, 9);
  ASSERT_TRUE(append_item(store_, test_id(1), kTime, original, &result_image, "Invert", 100));
  capture(2, test::text_data("no image"));

  auto loaded = read_item_clipboard_data(store_, "00000000-0000-4000-8000-000000000001", "ResultClipboardData");
  ASSERT_TRUE(loaded && *loaded);
  EXPECT_EQ(**loaded, result_image);
  EXPECT_FALSE(*read_item_clipboard_data(store_, test_id(2), "ResultClipboardData"));
  EXPECT_FALSE(*read_item_clipboard_data(store_, test_id(3), "OriginalClipboardData"));

  auto image = read_history_item_image(history_path(), test_id(1));
  ASSERT_TRUE(image && *image) << (image ? "none" : describe(image.error()));
  EXPECT_EQ(**image, *original.image());
  EXPECT_FALSE(*read_history_item_image(history_path(), test_id(2)));

  // A record pointing outside the images folder is refused.
  test::write_file(folder_.path() / "elsewhere.bmp", read_file(store_.images_dir / file_names(store_.images_dir)[0]));
  const std::string elsewhere = (folder_.path() / "elsewhere.bmp").string();
  test::edit_item(store_.items[1], [&](json& item) { item["OriginalClipboardData"]["ImageFilePath"] = elsewhere; });
  ASSERT_TRUE(write_document(store_, store_.items));
  EXPECT_EQ(read_history_item_image(history_path(), test_id(1)).error().kind, HistoryFullStoreErrorKind::Invalid);

  auto entries = list_entries(store_);
  ASSERT_TRUE(entries);
  EXPECT_EQ((*entries)[1].kind_label(), "画像");
}

// One damaged or removed image costs that item's image only; the rest of the history opens.
TEST_F(HistoryFullStoreTest, DamagedOrMissingImageCostsOnlyItsItemsImage) {
  for (bool remove : {false, true}) {
    SCOPED_TRACE(remove ? "removed" : "one byte changed");
    start_afresh();
    capture(1, test::image_data(2, 2, 1));
    capture(2, test::text_data("text"));
    const fs::path asset = store_.images_dir / file_names(store_.images_dir)[0];
    if (remove) {
      fs::remove(asset);
    } else {
      auto bytes = read_file(asset);
      bytes[bytes.size() / 2] ^= 1;
      write_file(asset, bytes);
    }
    reopen();
    EXPECT_EQ(ids(), (std::vector<std::string>{test_id(2), test_id(1)}));
    ASSERT_EQ(store_.notices.size(), 1u);
    EXPECT_NE(store_.notices[0].find(remove ? " is missing: its item is kept without its image"
                                            : " is damaged: its item is kept without its image"),
              std::string::npos);
    // A changed pixel still decodes; a removed file leaves the item without its image.
    if (remove) {
      EXPECT_FALSE(read_item_clipboard_data(store_, test_id(1), "OriginalClipboardData").value_or(std::nullopt));
    }
    EXPECT_TRUE(read_item_clipboard_data(store_, test_id(2), "OriginalClipboardData").value_or(std::nullopt));
    capture(3, test::text_data("still recording"));
  }
}

// An asset stays while the document, its safety copy or its undo copy refers to it.
TEST_F(HistoryFullStoreTest, AssetsLiveAsLongAsAnyCopyRefersToThem) {
  capture(1, test::image_data(2, 2, 1));
  ASSERT_EQ(file_names(store_.images_dir).size(), 1u);
  ASSERT_TRUE(delete_item(store_, test_id(1)));
  EXPECT_EQ(file_names(store_.images_dir).size(), 1u);  // the .bak and .undo still refer to it
  capture(2, test::text_data("a"));                   // replaces the .bak
  capture(3, test::text_data("b"));
  EXPECT_EQ(file_names(store_.images_dir).size(), 1u);  // the .undo still refers to it
  ASSERT_TRUE(delete_item(store_, test_id(2)));          // a new undo copy
  capture(4, test::text_data("c"));
  EXPECT_TRUE(file_names(store_.images_dir).empty());
  EXPECT_TRUE(file_names(store_.ledger_dir).empty());
}

// A kill during an image save leaves its ledger, whose asset no document names yet.
void leave_ledger_of_a_killed_image_save(const HistoryFullStore& store) {
  const std::string guid = "0A1B2C3D-0000-4000-8000-00000000ABCD";
  const AssetLedger ledger{std::string(kAssetLedgerSchema), guid + ".bmp", "." + guid + ".bmp." + guid + ".tmp",
                           std::string(64, '0'), AssetLedgerState::Prepared};
  ASSERT_TRUE(write_asset_ledger(store.ledger_dir / (guid + ".json"), ledger));
}

// Another program damages a side file (the .bak or the .undo, the only one that names an image, or the image's
// ledger) while the program is stopped, beside the ledger a kill during an image save left: the history opens and
// records, and the image is kept.
TEST_F(HistoryFullStoreTest, ADamagedSideFileBesideImageLedgersNeitherStopsTheHistoryNorCostsAnImage) {
  struct Damage {
    const char* name;
    std::function<std::string(const std::string&)> of;
  };
  const Damage damages[] = {
      {"cut short", [](const std::string& bytes) { return bytes.substr(0, bytes.size() / 2); }},
      {"emptied", [](const std::string&) { return std::string(); }},
      {"not JSON", [](const std::string&) { return std::string("not JSON"); }},
  };
  for (const char* file : {".bak", ".undo", "the ledger"}) {
    for (const auto& damage : damages) {
      SCOPED_TRACE(std::string(file) + " " + damage.name);
      start_afresh();
      capture(1, test::image_data(2, 2, 1));
      if (file == std::string(".bak")) {
        capture(2, test::text_data("two"));
        capture(3, test::text_data("three"), 2);  // trims the image's row: only the .bak names it
      } else if (file == std::string(".undo")) {
        ASSERT_TRUE(delete_item(store_, test_id(1)));
        capture(2, test::text_data("two"));  // a new .bak: only the .undo names the image
      }
      const auto images = file_names(store_.images_dir);
      ASSERT_EQ(images.size(), 1u);
      leave_ledger_of_a_killed_image_save(store_);
      store_ = HistoryFullStore();  // stopped
      const fs::path damaged = file == std::string("the ledger")
                                   ? folder_.path() / "HistoryAssetLedger" / (fs::path(images[0]).stem().string() + ".json")
                                   : fs::path(history_path().string() + file);
      write_file(damaged, damage.of(read_file(damaged)));
      reopen();
      EXPECT_EQ(file_names(store_.images_dir), images);
      if (file == std::string("the ledger")) {
        auto data = read_item_clipboard_data(store_, test_id(1), "OriginalClipboardData");
        ASSERT_TRUE(data && *data);
        EXPECT_TRUE((*data)->image());
      }
      EXPECT_EQ(capture(4, test::text_data("recorded")), HistoryAppendOutcome::Appended);
    }
  }
}

// A start reads the safety copy, as large as history.json, only when a ledger names an image that neither
// history.json nor the undo copy names; that image is kept.
TEST_F(HistoryFullStoreTest, AStartReadsTheSafetyCopyOnlyForAnImageNoOtherDocumentNames) {
  capture(1, test::image_data(2, 2, 1));
  capture(2, test::text_data("two"));
  reopen();
  EXPECT_FALSE(store_.reference_cache.contains(store_.backup_path())) << "history.json names every image";
  capture(3, test::text_data("three"), 2);  // trims the image's row: only the .bak names it
  reopen();
  EXPECT_TRUE(store_.reference_cache.contains(store_.backup_path()));
  EXPECT_EQ(file_names(store_.images_dir).size(), 1u);
}

TEST_F(HistoryFullStoreTest, IdenticalImagesGetTheirOwnAssets) {
  auto image = test::image_data(2, 2, 3);
  ASSERT_TRUE(append_item(store_, test_id(1), kTime, test::text_data("x"), &image, "A", 100));
  ASSERT_TRUE(append_item(store_, test_id(2), kTime, test::text_data("x"), &image, "B", 100));
  auto ledgers = file_names(store_.ledger_dir);
  ASSERT_EQ(ledgers.size(), 2u);
  auto first = read_asset_ledger(read_file(store_.ledger_dir / ledgers[0]));
  auto second = read_asset_ledger(read_file(store_.ledger_dir / ledgers[1]));
  EXPECT_NE(first->asset, second->asset);
  EXPECT_EQ(first->hash, second->hash);
  EXPECT_EQ(first->state, AssetLedgerState::DocumentCommitted);
}

TEST_F(HistoryFullStoreTest, SharedHandle) {
  auto shared = new_shared_history(std::move(store_), 0);
  EXPECT_TRUE(history_is_ready(*shared));
  auto text = test::text_data("a");
  ASSERT_TRUE(append_history_locked(*shared, test_id(1), kTime, text, nullptr, kCapture));
  ASSERT_TRUE(append_history_locked(*shared, test_id(2), kTime, test::text_data("b"), nullptr, kCapture));
  EXPECT_EQ(list_history_entries_locked(*shared)->size(), 1u);  // the maximum 0 counts as 1
  set_max_history_items(*shared, 5);
  ASSERT_TRUE(append_history_locked(*shared, test_id(3), kTime, test::text_data("c"), nullptr, kCapture));
  EXPECT_EQ(list_history_entries_locked(*shared)->size(), 2u);
  EXPECT_EQ(**load_history_original_data_locked(*shared, test_id(3)), test::text_data("c"));

  mark_history_state_poisoned_for_test(*shared);
  EXPECT_FALSE(history_is_ready(*shared));
  EXPECT_EQ(list_history_entries_locked(*shared).error().kind, HistoryFullStoreErrorKind::Invalid);
  EXPECT_EQ(load_history_original_data_locked(*shared, test_id(3)).error().kind, HistoryFullStoreErrorKind::Invalid);
  EXPECT_EQ(undo_history_locked(*shared).error().kind, HistoryFullStoreErrorKind::Invalid);
}

// A write the full disk refused says so: the error tells the system's reason beside the file it names, and is
// known as a want of space (a copied image's asset, a delete, a clear).
TEST(HistoryFullStoreOnAFullDisk, RefusedWritesNameTheReason) {
  test::SmallDisk disk;
  if (!disk.mounted()) GTEST_SKIP() << disk.why_not();
  auto opened = open_history_full_store(disk.path() / "history.json");
  ASSERT_TRUE(opened) << describe(opened.error());
  HistoryFullStore store = std::move(*opened);
  for (int id = 1; id <= 3; ++id) {
    ASSERT_TRUE(append_item(store, test_id(id), kTime, test::text_data("item " + std::to_string(id)), nullptr,
                            kCapture, 100));
  }
  ASSERT_TRUE(disk.fill());

  const auto image = append_item(store, test_id(4), kTime, test::image_data(64, 64, 9), nullptr, kCapture, 100);
  const auto deleted = delete_item(store, test_id(1));
  const auto cleared = clear_unpinned(store);
  ASSERT_FALSE(image);
  ASSERT_FALSE(deleted);
  ASSERT_FALSE(cleared);
  for (const auto* refused : {&image.error(), &deleted.error(), &cleared.error()}) {
    SCOPED_TRACE(describe(*refused));
    EXPECT_TRUE(is_out_of_space(refused->code));
    EXPECT_TRUE(describe(*refused).ends_with(": No space left on device"));
  }
  EXPECT_NE(describe(image.error()).find(disk.path().string()), std::string::npos) << "names the file too";
  EXPECT_EQ(list_entries(store)->size(), 3u);
}

std::vector<int> numbers_of(const std::vector<std::string>& ids) {
  std::vector<int> numbers;
  for (const auto& id : ids) numbers.push_back(std::stoi(id.substr(id.size() - 12)));
  return numbers;
}

bool holds_all(const std::vector<std::string>& ids, const std::vector<int>& numbers) {
  return std::ranges::all_of(numbers, [&](int number) { return std::ranges::find(ids, test_id(number)) != ids.end(); });
}

// The file as a write cut short at half its length leaves it.
void cut_in_half(const fs::path& file) {
  const std::string bytes = read_file(file);
  write_file(file, bytes.substr(0, bytes.size() / 2));
}

// The record of a copy of row 8 in another data folder, put in place as `record`.
void put_record_of_another_folder(const fs::path& record) {
  test::TempFolder elsewhere;
  auto other = open_history_full_store(elsewhere.path() / "history.json");
  ASSERT_TRUE(other);
  ASSERT_TRUE(append_item(*other, test_id(8), kTime, test::text_data("eight"), nullptr, kCapture, 100));
  fs::copy_file(elsewhere.path() / "history.json.written", record, fs::copy_options::overwrite_existing);
}

// history.json is changed while the program is stopped (one row edited by hand, or an older copy written back),
// and a cleaner, a sync or a restore leaves the .bak missing, cut short or older, or puts the record of another
// data folder in place. The start keeps every row of the file the user did not remove, takes none of them as
// removed, and a second start agrees.
TEST_F(HistoryFullStoreTest, ASideFileMissingCutOlderOrForeignLosesNoRowOfTheFile) {
  struct Change {
    const char* name;
    bool older;  // an older copy written back; else row 3 edited by hand
  };
  struct Side {
    const char* name;
    std::function<void(const std::string& first_document)> apply;
  };
  const fs::path backup = folder_.path() / "history.json.bak";
  const Side sides[] = {
      {".bak deleted", [&](const std::string&) { fs::remove(backup); }},
      {".bak cut short", [&](const std::string&) { cut_in_half(backup); }},
      {".bak older", [&](const std::string& first) { write_file(backup, first); }},
      {"the record of another data folder",
       [&](const std::string&) { put_record_of_another_folder(folder_.path() / "history.json.written"); }},
  };
  for (const Change change : {Change{"one row edited", false}, Change{"an older copy", true}}) {
    for (const auto& side : sides) {
      SCOPED_TRACE(std::string(change.name) + ", " + side.name);
      start_afresh();
      capture(1, test::text_data("copy 1"));
      const std::string first = read_file(history_path());
      for (int number : {2, 3}) capture(number, test::text_data("copy " + std::to_string(number)));
      const std::string older = read_file(history_path());
      for (int number : {4, 5}) capture(number, test::text_data("copy " + std::to_string(number)));
      ASSERT_TRUE(delete_item(store_, test_id(2)));
      std::vector<json> file = json::parse(change.older ? older : read_file(history_path()));
      if (!change.older) {
        ASSERT_EQ(file[2]["Id"], test_id(3));
        file[2]["OriginalClipboardData"]["TextData"] = "edited";
      }

      store_ = HistoryFullStore();  // stopped
      write_file(history_path(), write_json_pretty(json(file)));
      side.apply(first);
      reopen();
      // Every row of the file but the one removed, and nothing else taken as removed.
      const std::vector<int> kept = change.older ? std::vector<int>{3, 1} : std::vector<int>{5, 4, 3, 1};
      EXPECT_TRUE(holds_all(ids(), kept)) << testing::PrintToString(numbers_of(ids()));
      EXPECT_TRUE(holds_all(ids_of(read_file(history_path())), kept));
      EXPECT_EQ(std::ranges::count(ids(), test_id(2)), 0) << "the removed row stays removed";
      EXPECT_EQ(std::ranges::count(ids(), test_id(8)), 0) << "another folder's row is not taken in";
      for (int number : {1, 3, 4, 5}) EXPECT_FALSE(named_removed(folder_.path(), number)) << number;
      if (!change.older) {
        const auto row = std::ranges::find(store_.items, test_id(3), [](const HistoryItem& item) { return *item.id(); });
        ASSERT_NE(row, store_.items.end());
        EXPECT_EQ(row->json()["OriginalClipboardData"]["TextData"], "edited");
      }
      const auto first_start = ids();
      reopen();
      EXPECT_EQ(ids(), first_start) << "two starts agree";
    }
  }
}

// A full write, then a pin and a copy kept in the journal; while the program is stopped an older history.json is
// put back and the .bak cut short. The record's rows without the .bak are only part of the document the journal
// was begun on: the journal's pin and copy are still taken in, also at a second start.
TEST_F(HistoryFullStoreTest, AnOlderHistoryWithItsSafetyCopyLostKeepsWhatTheJournalHolds) {
  capture(1, test::text_data("copy 1"));
  const std::string older = read_file(history_path());
  for (int number : {2, 3}) capture(number, test::text_data("copy " + std::to_string(number)));
  store_.journal_from_bytes = 0;
  pin(1);
  capture(4, test::text_data("copy 4"));
  ASSERT_TRUE(fs::exists(store_.journal_path()));
  store_ = HistoryFullStore();  // stopped
  write_file(history_path(), older);
  cut_in_half(folder_.path() / "history.json.bak");
  for (int start = 0; start < 2; ++start) {
    reopen();
    const auto row = std::ranges::find(store_.items, test_id(1), [](const HistoryItem& item) { return *item.id(); });
    ASSERT_NE(row, store_.items.end()) << "start " << start;
    EXPECT_TRUE(row->is_pinned()) << "start " << start;
    // Row 2 was in the .bak alone, which is lost.
    EXPECT_EQ(ids(), test_ids({4, 3, 1})) << "start " << start;
  }
}

// Copies, a pin and a delete are saved, then an older history.json is put in place while the record that tells of
// the last write, or the .bak it leans on, is lost (deleted, cut short, put back from that older time, another
// folder's, a directory). The .bak or the undo copy the store wrote still holds the copies made since: the start
// takes them in with their pins, and leaves out the row the user deleted. A peer's file that dropped its oldest row
// keeps it out.
TEST_F(HistoryFullStoreTest, AnOlderHistoryWithoutItsRecordKeepsTheCopiesTheSafetyCopiesHold) {
  const fs::path record = folder_.path() / "history.json.written";
  const fs::path backup = folder_.path() / "history.json.bak";
  struct Older {
    std::string record;
    std::string backup;
  };
  struct Case {
    const char* name;
    std::function<void(const Older& older)> lose_side_file;
    bool peer = false;  // history.json is a peer's file that kept the newest rows
    bool copy_after_delete = false;
    bool unpin_after_delete = false;  // and history.json is put back as the unpin left it
  };
  const Case cases[] = {
      {".written deleted", [&](const Older&) { fs::remove(record); }},
      {".written cut short", [&](const Older&) { cut_in_half(record); }},
      {".written put back older", [&](const Older& older) { write_file(record, older.record); }},
      {".written of another data folder", [&](const Older&) { put_record_of_another_folder(record); }},
      {".written a directory", [&](const Older&) {
         fs::remove(record);
         fs::create_directory(record);
       }},
      // The record then lacks the rows it leans on the .bak for; the undo copy the delete left holds them.
      {".bak deleted", [&](const Older&) { fs::remove(backup); }},
      {".bak cut short", [&](const Older&) { cut_in_half(backup); }},
      {".bak put back older", [&](const Older& older) { write_file(backup, older.backup); }},
      {".bak of another data folder", [&](const Older&) {
         write_file(backup, write_json_pretty(json::array({stored_item(test_id(90), "elsewhere")})));
       }},
      // A copy after the delete is the record's own row, newer than every row the undo copy holds for the .bak.
      {".bak deleted after a copy since the delete", [&](const Older&) { fs::remove(backup); }, false, true},
      {".bak put back older after a copy since the delete",
       [&](const Older& older) { write_file(backup, older.backup); }, false, true},
      // The row history.json holds keeps its unpin there, not the pin of the undo copy's older row.
      {".bak deleted after an unpin and a copy since the delete", [&](const Older&) { fs::remove(backup); }, false,
       true, true},
      {"a peer's file without its oldest row, .written deleted", [&](const Older&) { fs::remove(record); }, true},
  };
  // Through the journal, the .bak is the document the journal began on, without the copies since: the undo copy the
  // delete left holds them.
  for (const bool journal : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (journal ? ", through the journal" : ""));
      start_afresh();
      capture(1, test::text_data("copy 1"));
      const std::string older = read_file(history_path());
      const Older older_files{read_file(record), read_file(backup)};
      if (journal) store_.journal_from_bytes = 0;
      capture(2, test::text_data("copy 2"));
      pin(2);
      for (int number : {3, 4}) capture(number, test::text_data("copy " + std::to_string(number)));
      ASSERT_TRUE(delete_item(store_, test_id(3)));
      std::string put_back = older;
      if (c.unpin_after_delete) {
        pin(2);
        if (journal) {
          ASSERT_TRUE(fold_history_journal(store_));
        }
        put_back = read_file(history_path());
      }
      if (c.copy_after_delete) capture(5, test::text_data("copy 5"));
      if (journal) {
        ASSERT_TRUE(fold_history_journal(store_));
      }
      json peer = json::parse(read_file(history_path()));
      peer.erase(peer.size() - 1);
      store_ = HistoryFullStore();  // stopped
      write_file(history_path(), c.peer ? write_json_pretty(peer) : put_back);
      c.lose_side_file(older_files);
      const auto expected = c.peer ? test_ids({4, 2}) : c.copy_after_delete ? test_ids({5, 4, 2, 1}) : test_ids({4, 2, 1});
      for (int start = 0; start < 2; ++start) {
        reopen();
        EXPECT_EQ(ids(), expected) << "start " << start;
        EXPECT_EQ(ids_of(read_file(history_path())), expected) << "start " << start;
        const auto row = std::ranges::find(store_.items, test_id(2), [](const HistoryItem& item) { return *item.id(); });
        EXPECT_TRUE(row != store_.items.end() && row->is_pinned() != c.unpin_after_delete) << "start " << start;
        for (int number : {1, 2, 4}) EXPECT_FALSE(named_removed(folder_.path(), number)) << number;
      }
      store_ = HistoryFullStore();
      std::error_code ignored;
      fs::remove_all(record, ignored);
    }
  }
}

// An older history.json put in place with the record and the journal lost and the .bak put back from before a pin:
// the undo copy the clear after it left holds the pin, and the .bak holding every row of that copy is from before
// the clear. A .bak written after an unpin since the clear lacks the rows it took, and its unpin stays.
TEST_F(HistoryFullStoreTest, AnOlderSafetyCopyPutBackBesideAnUndoCopyLosesNoPinMadeBeforeTheClear) {
  const fs::path folder = folder_.path();
  for (const bool journal : {false, true}) {
    for (const bool unpin_after_clear : {false, true}) {
      SCOPED_TRACE(std::string(journal ? "through the journal" : "history.json written whole") +
                   (unpin_after_clear ? ", unpinned after the clear" : ""));
      start_afresh();
      capture(1, test::text_data("copy 1"));
      pin(1);  // kept by the clear: the .bak of every write since shares it with the older history.json
      const std::string older = read_file(history_path());
      if (journal) store_.journal_from_bytes = 0;
      for (int number : {2, 3}) capture(number, test::text_data("copy " + std::to_string(number)));
      pin(2);
      std::string backup = read_file(folder / "history.json.bak");
      ASSERT_TRUE(clear_unpinned(store_));
      if (unpin_after_clear) {
        pin(2);
        capture(4, test::text_data("copy 4"));
        // The .bak is then the document the unpin was written in (through the journal, folded twice).
        for (int fold = 0; journal && fold < 2; ++fold) {
          ASSERT_TRUE(fold_history_journal(store_));
          capture(5 + fold, test::text_data("copy " + std::to_string(5 + fold)));
        }
        backup = read_file(folder / "history.json.bak");
      }
      store_ = HistoryFullStore();  // stopped
      write_file(history_path(), older);
      write_file(folder / "history.json.bak", backup);
      for (const char* lost : {"history.json.written", "history.json.journal", "history.json.removed"}) {
        std::error_code ignored;
        fs::remove(folder / lost, ignored);
      }
      for (int start = 0; start < 2; ++start) {
        reopen();
        const auto row = std::ranges::find(store_.items, test_id(2), [](const HistoryItem& item) { return *item.id(); });
        ASSERT_TRUE(row != store_.items.end()) << "start " << start;
        EXPECT_NE(row->is_pinned(), unpin_after_clear) << "start " << start;
        const auto shown = ids();
        EXPECT_NE(std::ranges::find(shown, test_id(1)), shown.end()) << "start " << start;
      }
    }
  }
}


// A pin kept in the journal holds a row the .bak also holds, ahead of an older copy: once an older history.json is
// put in place with the record lost, that row is the journal's and marks no place of history.json's rows in the
// .bak, so the copies the .bak holds since history.json are still taken in with their pins.
TEST_F(HistoryFullStoreTest, AJournalsRowInTheSafetyCopyKeepsTheCopiesSinceAnOlderHistory) {
  capture(1, test::text_data("copy 1"));
  const std::string older = read_file(history_path());
  capture(3, test::text_data("copy 3"));
  pin(3);
  capture(4, test::text_data("copy 4"));
  pin(1);  // the .bak now holds 4 ahead of 3
  store_.journal_from_bytes = 0;
  pin(4);
  ASSERT_TRUE(fs::exists(store_.journal_path()));
  store_ = HistoryFullStore();  // stopped
  write_file(history_path(), older);
  put_record_of_another_folder(folder_.path() / "history.json.written");
  for (int start = 0; start < 2; ++start) {
    reopen();
    EXPECT_EQ(ids(), test_ids({4, 3, 1})) << "start " << start;
    for (int number : {3, 4}) {
      const auto row =
          std::ranges::find(store_.items, test_id(number), [](const HistoryItem& item) { return *item.id(); });
      EXPECT_TRUE(row != store_.items.end() && row->is_pinned()) << number << ", start " << start;
    }
  }
}

// A pin through the journal, then a clear that writes history.json: the .bak is the document before the pin, and the
// undo copy holds the rows as the clear found them, pinned. An older history.json is put in place and the record is
// lost, or put back as it was before the pin (naming that document and an earlier undo copy); or the record put back
// is of the write that copied the row pinned, which it holds unpinned, and the .bak is removed or of another data
// folder: the pinned row comes back from the copies pinned, at each start.
TEST_F(HistoryFullStoreTest, APinBeforeAClearKeepsItsPinWhenTheSafetyCopyIsOlderThanTheUndoCopy) {
  const fs::path record = folder_.path() / "history.json.written";
  const fs::path backup = folder_.path() / "history.json.bak";
  struct Case {
    const char* name;
    bool record_put_back;
    int pinned;  // 5: copied by the write of the record put back
    std::function<void()> change_backup;
  };
  const Case cases[] = {
      {"record cut short", false, 2, [] {}},
      {"record of before the pin put back", true, 2, [] {}},
      {"record of the copy put back, .bak removed", true, 5, [&] { fs::remove(backup); }},
      {"record of the copy put back, .bak of another data folder", true, 5,
       [&] { write_file(backup, write_json_pretty(json::array({stored_item(test_id(90), "elsewhere")}))); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start_afresh();
    capture(1, test::text_data("copy 1"));
    const std::string older = read_file(history_path());
    for (int number : {2, 3, 4}) capture(number, test::text_data("copy " + std::to_string(number)));
    ASSERT_TRUE(delete_item(store_, test_id(4)));
    if (c.pinned == 5) capture(5, test::text_data("copy 5"));
    const std::string record_before_pin = read_file(record);
    store_.journal_from_bytes = 0;
    pin(c.pinned);
    ASSERT_TRUE(clear_unpinned(store_));
    store_ = HistoryFullStore();  // stopped
    write_file(history_path(), older);
    if (c.record_put_back) {
      write_file(record, record_before_pin);
    } else {
      cut_in_half(record);
    }
    c.change_backup();
    for (int start = 0; start < 2; ++start) {
      reopen();
      ASSERT_EQ(ids(), test_ids({c.pinned})) << "start " << start;
      EXPECT_TRUE(store_.items.front().is_pinned()) << "start " << start;
    }
  }
}

// A row of another data folder's is in the history (an undo brought it from that folder's undo copy, say), below
// the user's later copies; that folder's undo copy is then put in place again, holding it below a row of its own.
// It lacks the history's newest rows, so it is from no delete or clear of this history: each start, with the
// record kept or lost, leaves its other row out.
TEST_F(HistoryFullStoreTest, AnotherFoldersUndoCopySharingOneOfItsRowsBringsNoOtherRowIn) {
  const fs::path folder = folder_.path();
  const json elsewhere = json::array({stored_item(test_id(700'003), "elsewhere 3"),
                                      stored_item(test_id(700'002), "elsewhere 2"),
                                      stored_item(test_id(700'001), "elsewhere 1", true)});
  for (const bool record_lost : {false, true}) {
    SCOPED_TRACE(record_lost ? "record cut short" : "record kept");
    start_afresh();
    capture(700'002, test::text_data("elsewhere 2"));
    for (int number : {1, 2}) capture(number, test::text_data("copy " + std::to_string(number)));
    store_ = HistoryFullStore();  // stopped
    write_file(folder / "history.json.undo", write_json_pretty(elsewhere));
    if (record_lost) cut_in_half(folder / "history.json.written");
    for (int start = 0; start < 2; ++start) {
      reopen();
      EXPECT_EQ(ids(), test_ids({2, 1, 700'002})) << "start " << start;
    }
  }
}

// The store's own undo copy beside an older history.json that holds a row another program's file dropped before the
// delete: the undo copy lacks that row, below the one they share, and still holds the copy made since, which each
// start keeps.
TEST_F(HistoryFullStoreTest, TheUndoCopyLackingARowAPeerDroppedKeepsTheCopySinceAnOlderHistory) {
  const fs::path folder = folder_.path();
  for (int number : {1, 2}) capture(number, test::text_data("copy " + std::to_string(number)));
  const std::string older = read_file(history_path());
  json peer = json::parse(older);
  peer.erase(std::ranges::find_if(peer, [](const json& row) { return row["Id"] == test_id(1); }));
  write_file(history_path(), write_json_pretty(peer));
  capture(3, test::text_data("copy 3"));
  ASSERT_TRUE(delete_item(store_, test_id(2)));
  ASSERT_EQ(ids_of(read_file(folder / "history.json.undo")), test_ids({3, 2}));
  store_ = HistoryFullStore();  // stopped
  write_file(history_path(), older);
  fs::remove(folder / "history.json.bak");
  cut_in_half(folder / "history.json.written");
  for (int start = 0; start < 2; ++start) {
    reopen();
    EXPECT_EQ(ids(), test_ids({3, 1})) << "start " << start;
  }
}

// Another data folder's history.json is put in place while the record is put back from an earlier time: the rows
// that record leaned on its own safety copy for are older than the copy it holds, and the .bak in place, the
// store's own, still holds them. Each start keeps them with the copies since and the other folder's row.
TEST_F(HistoryFullStoreTest, AnotherFoldersHistoryBesideAnOlderRecordKeepsTheRowsTheSafetyCopyHolds) {
  const fs::path record = folder_.path() / "history.json.written";
  capture_at(1, "2024-05-01T12:00:00.000");
  capture_at(2, "2024-05-01T12:01:00.000");
  const std::string older_record = read_file(record);
  capture_at(3, "2024-05-01T12:02:00.000");
  capture_at(4, "2024-05-01T12:03:00.000");
  store_ = HistoryFullStore();  // stopped
  json elsewhere = json::array({stored_item(test_id(90), "elsewhere")});
  elsewhere[0]["Timestamp"] = "2024-05-01T11:00:00.000";
  write_file(history_path(), write_json_pretty(elsewhere));
  write_file(record, older_record);
  for (int start = 0; start < 2; ++start) {
    reopen();
    const auto held = ids();
    for (int number : {1, 2, 3, 90}) {
      EXPECT_TRUE(std::ranges::find(held, test_id(number)) != held.end()) << number << ", start " << start;
    }
    EXPECT_EQ(ids_of(read_file(history_path())), held) << "start " << start;
  }
}

// A row of a history restored from a clock ahead, deleted since, is in the record put back from an earlier time
// beside an older history.json: it is the store's own and says nothing of when that history.json was, so the copy
// the .bak holds above the history's row, made after it by the clock, still comes in at each start.
TEST_F(HistoryFullStoreTest, ARemovedRowAheadInAnOlderRecordLeavesTheSafetyCopysCopiesSince) {
  const fs::path record = folder_.path() / "history.json.written";
  capture_at(90, "2024-05-01T13:00:00.000");
  capture_at(1, "2024-05-01T12:00:00.000");
  const std::string older_record = read_file(record);
  ASSERT_TRUE(delete_item(store_, test_id(90)));
  const std::string older = read_file(history_path());
  capture_at(2, "2024-05-01T12:01:00.000");
  capture_at(3, "2024-05-01T12:02:00.000");
  store_ = HistoryFullStore();  // stopped
  write_file(history_path(), older);
  write_file(record, older_record);
  for (int start = 0; start < 2; ++start) {
    reopen();
    EXPECT_EQ(ids(), test_ids({2, 1})) << "start " << start;
    EXPECT_EQ(ids_of(read_file(history_path())), test_ids({2, 1})) << "start " << start;
  }
}

// Copies at one Timestamp; a peer's file drops a row, so that the .bak of the next copies lacks it; then an older
// history.json that holds it is put back with an older record that names it. The copy the .bak holds above the
// history's rows is newer than each of them, and comes in above them at each start: below the row the record and
// history.json share, the start's merge would take it for one another program removed.
TEST_F(HistoryFullStoreTest, ACopyTheSafetyCopyHoldsStaysAboveTheRowsAnOlderRecordTakesUpAgain) {
  const fs::path record = folder_.path() / "history.json.written";
  capture(1, test::text_data("copy 1"));
  capture(2, test::text_data("copy 2"));
  const std::string older_record = read_file(record);
  capture(3, test::text_data("copy 3"));
  const std::string older = read_file(history_path());
  json peer = json::parse(older);
  peer.erase(std::ranges::find_if(peer, [](const json& row) { return row["Id"] == test_id(2); }));
  write_file(history_path(), write_json_pretty(peer));
  capture(9, test::text_data("copy 9"));
  capture(10, test::text_data("copy 10"));
  ASSERT_EQ(ids_of(read_file(folder_.path() / "history.json.bak")), test_ids({9, 3, 1}));
  store_ = HistoryFullStore();  // stopped
  write_file(history_path(), older);
  write_file(record, older_record);
  for (int start = 0; start < 2; ++start) {
    reopen();
    const auto held = ids();
    EXPECT_TRUE(std::ranges::find(held, test_id(9)) != held.end()) << "start " << start;
    EXPECT_EQ(ids_of(read_file(history_path())), held) << "start " << start;
  }
}

// Copies at the times the clock gives, a delete, the journal folded into history.json and a later copy in the
// journal; then an older history.json is put in place and the record is lost. The journal's copy is the store's own,
// later than the copies the safety copies hold: it leaves them copies since the history in place, which each start
// keeps beside it.
TEST_F(HistoryFullStoreTest, ACopyInTheJournalLeavesTheCopiesBeforeItToAnOlderHistoryWithoutItsRecord) {
  const fs::path record = folder_.path() / "history.json.written";
  capture_at(1, "2024-05-01T12:00:00.000");
  const std::string older = read_file(history_path());
  store_.journal_from_bytes = 0;
  capture_at(2, "2024-05-01T12:01:00.000");
  capture_at(3, "2024-05-01T12:02:00.000");
  capture_at(4, "2024-05-01T12:03:00.000");
  ASSERT_TRUE(delete_item(store_, test_id(3)));
  ASSERT_TRUE(fold_history_journal(store_));
  capture_at(5, "2024-05-01T12:04:00.000");
  store_ = HistoryFullStore();  // stopped
  write_file(history_path(), older);
  fs::remove(record);
  for (int start = 0; start < 2; ++start) {
    reopen();
    EXPECT_EQ(ids(), test_ids({5, 4, 2, 1})) << "start " << start;
    EXPECT_EQ(ids_of(read_file(history_path())), test_ids({5, 4, 2, 1})) << "start " << start;
  }
}

// Copies at one Timestamp, folded into history.json twice, then a pin in the journal of the newest row the .bak
// holds; an older history.json is put in place and the record is lost. The row the journal puts in again is the
// store's own: the pinned copy below it in the .bak is still a copy since the history in place, kept with its pin.
TEST_F(HistoryFullStoreTest, ARowPinnedInTheJournalLeavesTheCopiesBelowItToAnOlderHistoryWithoutItsRecord) {
  capture(1, test::text_data("copy 1"));
  const std::string older = read_file(history_path());
  store_.journal_from_bytes = 0;
  capture(2, test::text_data("copy 2"));
  pin(2);
  capture(3, test::text_data("copy 3"));
  ASSERT_TRUE(fold_history_journal(store_));
  capture(4, test::text_data("copy 4"));
  ASSERT_TRUE(fold_history_journal(store_));
  pin(3);
  store_ = HistoryFullStore();  // stopped
  write_file(history_path(), older);
  fs::remove(folder_.path() / "history.json.written");
  for (int start = 0; start < 2; ++start) {
    reopen();
    EXPECT_EQ(ids(), test_ids({3, 2, 1})) << "start " << start;
    EXPECT_EQ(ids_of(read_file(history_path())), test_ids({3, 2, 1})) << "start " << start;
    for (int number : {2, 3}) {
      const auto row =
          std::ranges::find(store_.items, test_id(number), [](const HistoryItem& item) { return *item.id(); });
      EXPECT_TRUE(row != store_.items.end() && row->is_pinned()) << number << ", start " << start;
    }
  }
}

// Five copies at the limit of five, a pin, a clear and copies since; then the history of before the clear is put
// back with the record lost. The copy the .bak holds comes in while the cleared rows are still in the file: they go
// before the limit is kept, so that the pinned row keeps its place.
TEST_F(HistoryFullStoreTest, CopiesTakenInBesideRowsNamedRemovedKeepTheRowsWithinTheLimit) {
  for (int number = 1; number <= 5; ++number) capture(number, test::text_data("copy " + std::to_string(number)), 5);
  const std::string older = read_file(history_path());
  pin(1);
  ASSERT_TRUE(clear_unpinned(store_));
  capture(6, test::text_data("copy 6"), 5);
  capture(7, test::text_data("copy 7"), 5);
  store_ = HistoryFullStore();  // stopped
  write_file(history_path(), older);
  fs::remove(folder_.path() / "history.json.written");
  reopen(5);
  const auto held = ids();
  for (int number : {6, 1}) EXPECT_TRUE(std::ranges::find(held, test_id(number)) != held.end()) << number;
  for (int number = 2; number <= 5; ++number) {
    EXPECT_TRUE(std::ranges::find(held, test_id(number)) == held.end()) << number << " was cleared";
  }
}

// Which rows of a safety copy are copies made after the history in place: a place before every row the history
// holds (the copy's own order, whatever the Timestamps of the rows it holds say), and no older than a row of the
// history the copy lacks unless the store's journal added that row; or a later Timestamp after a row held. Never a
// row named removed, nor any of a safety copy that shares no row with the history (another one's).
TEST(HistoryCopiesSince, OnlyRowsNewerThanTheHistoryAreTaken) {
  auto row = [](int number, const char* time) {
    json item = stored_item(test_id(number));
    item["Timestamp"] = time;
    return HistoryItem(std::move(item));
  };
  constexpr const char* kEarly = "2024-05-01T10:00:00.000";
  constexpr const char* kLate = "2024-05-01T11:00:00.000";
  struct Case {
    const char* name;
    std::vector<HistoryItem> history;
    std::vector<HistoryItem> backup;
    std::vector<int> taken;
  };
  const Case cases[] = {
      {"the same time, before the rows held",
       {row(1, kEarly)},
       {row(3, kEarly), row(2, kEarly), row(1, kEarly)},
       {3, 2}},
      {"the same time, after a row held", {row(1, kEarly)}, {row(1, kEarly), row(2, kEarly)}, {}},
      {"a later time after a row copied again", {row(1, kEarly)}, {row(1, kLate), row(2, kLate)}, {2}},
      {"an earlier time before a row held, restored with a later time", {row(1, kLate)}, {row(2, kEarly), row(1, kLate)}, {2}},
      {"an earlier time than a row the copy lacks", {row(7, kLate), row(1, kEarly)}, {row(2, kEarly), row(1, kEarly)}, {}},
      {"an earlier time than a row the journal added", {row(8, kLate), row(1, kEarly)}, {row(2, kEarly), row(1, kEarly)}, {2}},
      {"an earlier time than a row named removed", {row(4, kLate), row(1, kEarly)}, {row(2, kEarly), row(1, kEarly)}, {2}},
      {"named removed", {row(1, kEarly)}, {row(4, kEarly), row(1, kEarly)}, {}},
      {"sharing no row", {row(1, kEarly)}, {row(5, kLate), row(6, kLate)}, {}},
  };
  RemovedItemIds removed;
  removed.add(test_id(4));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int> taken;
    for (const auto& item : backup_rows_newer_than(c.history, c.backup, removed, {test_id(8)})) {
      taken.push_back(std::stoi(std::string(*item.id()).substr(24)));
    }
    EXPECT_EQ(taken, c.taken);
  }
}

// settings.json (MaxHistoryItems 3000 or 100) and a 500-row history.json are put in place while the program is
// stopped, in a folder where it started once. The start keeps the file's rows within the settings' limit, and
// records none it cuts as removed: the same file written back again gives them all back at 3000.
TEST_F(HistoryFullStoreTest, AHistoryPutInPlaceWhileStoppedKeepsToTheSettingsLimit) {
  struct Case {
    uint64_t max_items;
    size_t kept;
  };
  std::vector<json> restored;
  for (int number = 1000; number < 1500; ++number) restored.push_back(stored_item(test_id(number), "r" + std::to_string(number)));
  const std::string restored_bytes = write_json_pretty(json(restored));
  for (const Case c : {Case{3000, 501}, Case{100, 100}}) {
    SCOPED_TRACE(c.max_items);
    start_afresh();
    capture(1, test::text_data("the first start's copy"));
    store_ = HistoryFullStore();  // stopped
    write_file(history_path(), restored_bytes);
    reopen(c.max_items);
    EXPECT_EQ(store_.items.size(), c.kept);
    EXPECT_EQ(ids_of(read_file(history_path())).size(), c.kept);
    for (int number : {1000, 1250, 1499}) EXPECT_FALSE(named_removed(folder_.path(), number)) << number;

    store_ = HistoryFullStore();
    write_file(history_path(), restored_bytes);
    reopen(3000);
    EXPECT_TRUE(holds_all(ids(), {1000, 1250, 1499}));
    EXPECT_GE(store_.items.size(), 500u);
  }
}

// The pin of a row as the store holds it, and as history.json holds it.
std::pair<bool, bool> pin_held_and_written(const HistoryFullStore& store, const fs::path& history, int number) {
  const auto held = std::ranges::find(store.items, test_id(number), [](const HistoryItem& item) { return *item.id(); });
  EXPECT_NE(held, store.items.end()) << number;
  const json written = json::parse(read_file(history));
  const auto row = std::ranges::find(written, json(test_id(number)), [](const json& item) { return item["Id"]; });
  EXPECT_NE(row, written.end()) << number;
  if (held == store.items.end() || row == written.end()) return {false, false};
  return {held->is_pinned(), (*row)["IsPinned"].get<bool>()};
}

// An older history.json is written back after the user pinned or unpinned a row (and deleted it and brought it
// back by an undo, also across a restart), while the program runs or while it is stopped: the row keeps the user's
// later pin, in the list and in the file, also after a restart.
TEST_F(HistoryFullStoreTest, AnOlderCopyWrittenBackKeepsThePinsMadeSince) {
  const char* const betweens[] = {"", ", deleted and undone", ", deleted, a restart, undone"};
  for (const bool pinned_first : {false, true}) {
    for (const std::string between : betweens) {
      for (const bool at_start : {false, true}) {
        SCOPED_TRACE(std::string(pinned_first ? "an unpin" : "a pin") + between +
                     (at_start ? ", at the start" : ", running"));
        start_afresh();
        for (int number : {1, 2, 3}) capture(number, test::text_data("copy " + std::to_string(number)));
        if (pinned_first) pin(1);
        const std::string older = read_file(history_path());
        pin(1);
        if (!between.empty()) {
          ASSERT_TRUE(delete_item(store_, test_id(1)));
          if (between.find("restart") != std::string::npos) reopen();
          ASSERT_TRUE(undo_removal(store_));
        }
        write_back(older, at_start);
        const bool expected = !pinned_first;
        EXPECT_EQ(pin_held_and_written(store_, history_path(), 1), std::make_pair(expected, expected));
        reopen();
        EXPECT_EQ(pin_held_and_written(store_, history_path(), 1).first, expected) << "after a restart";
      }
    }
  }
}

// A pin kept in the journal alone, then unpinned: a history.json holding the row pinned, as the journal had it (an
// older copy whose record is long gone), written back before the unpin or after it, leaves the row unpinned, also
// when the pin was replayed by a start.
TEST_F(HistoryFullStoreTest, ARowAsTheJournalHeldItWrittenBackLeavesTheUnpinMadeSince) {
  for (const bool restarted : {false, true}) {
    for (const bool before_the_unpin : {true, false}) {
      SCOPED_TRACE(std::string(restarted ? "a start after the pin, " : "") +
                   (before_the_unpin ? "taken in by the unpin" : "taken in by a later copy"));
      start_afresh();
      store_.journal_from_bytes = 0;
      capture(1, test::text_data("copy 1"));
      capture(2, test::text_data("copy 2"));
      json pinned = json::parse(read_file(history_path()));
      const auto row = std::ranges::find(pinned, json(test_id(1)), [](const json& item) { return item["Id"]; });
      ASSERT_NE(row, pinned.end());
      (*row)["IsPinned"] = true;
      pin(1);
      ASSERT_TRUE(fs::exists(folder_.path() / "history.json.journal"));
      if (restarted) {
        reopen();
        store_.journal_from_bytes = 0;
      }
      if (before_the_unpin) {
        write_file(history_path(), write_json_pretty(pinned));
        pin(1);
      } else {
        pin(1);
        write_file(history_path(), write_json_pretty(pinned));
        capture(3, test::text_data("copy 3"));
      }
      EXPECT_EQ(pin_held_and_written(store_, history_path(), 1), std::make_pair(false, false));
      reopen();
      EXPECT_EQ(pin_held_and_written(store_, history_path(), 1).first, false) << "after a restart";
    }
  }
}
// The data folder as it was when `folder` was copied: a process killed then leaves it so.
void put_folder_back(const fs::path& copy, const fs::path& folder) {
  fs::remove_all(folder);
  fs::copy(copy, folder, fs::copy_options::recursive);
}

// The process dies at a step of the merge of an older history.json, the start's own or one made while running
// (the folder as the kill leaves it, opened afresh, twice): every copy saved before is there, the removed row
// stays removed, and the two starts agree.
TEST_F(HistoryFullStoreTest, AKillDuringTheMergeOfAnOlderCopyLosesNoCopy) {
  const HistoryWriteStep steps[] = {HistoryWriteStep::BackupWritten, HistoryWriteStep::DocumentPrepared,
                                    HistoryWriteStep::DocumentChecked, HistoryWriteStep::DocumentWritten};
  for (const bool at_start : {false, true}) {
    for (const auto step : steps) {
      SCOPED_TRACE(std::string(at_start ? "at the start, " : "running, ") + std::to_string(static_cast<int>(step)));
      start_afresh();
      for (int number : {1, 2, 3}) capture(number, test::text_data("copy " + std::to_string(number)));
      const std::string older = read_file(history_path());
      for (int number : {4, 5}) capture(number, test::text_data("copy " + std::to_string(number)));
      ASSERT_TRUE(delete_item(store_, test_id(2)));
      test::TempFolder killed;
      bool copied = false;
      auto observer = [&](HistoryWriteStep reached) {
        if (reached != step || copied) return;
        copied = true;
        fs::copy(folder_.path(), killed.path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
      };
      if (at_start) {
        store_ = HistoryFullStore();
        write_file(history_path(), older);
        auto opened = open_history_full_store(history_path(), kHistoryMaxItems, observer);
        ASSERT_TRUE(opened) << describe(opened.error());
      } else {
        write_file(history_path(), older);
        store_.step_observer = observer;
        capture(6, test::text_data("six"));
      }
      ASSERT_TRUE(copied);
      store_ = HistoryFullStore();
      put_folder_back(killed.path(), folder_.path());
      std::vector<std::string> starts[2];
      for (auto& left : starts) {
        reopen();
        left = ids();
        EXPECT_EQ(ids_of(read_file(history_path())), left);
      }
      EXPECT_EQ(starts[0], starts[1]) << "two starts agree";
      std::erase(starts[0], test_id(6));  // not told saved before its document was in place
      EXPECT_EQ(starts[0], test_ids({5, 4, 3, 1}));
    }
  }
}

// The folder as it is, each file copied once and its other names linked to that copy, as a kill leaves it.
void copy_folder_keeping_links(const fs::path& from, const fs::path& to) {
  std::map<std::pair<dev_t, ino_t>, fs::path> copies;
  fs::create_directories(to);
  for (const auto& entry : fs::recursive_directory_iterator(from)) {
    const fs::path target = to / fs::relative(entry.path(), from);
    if (entry.is_directory()) {
      fs::create_directories(target);
      continue;
    }
    struct stat status {};
    ASSERT_EQ(::lstat(entry.path().c_str(), &status), 0);
    const auto [copy, first] = copies.emplace(std::pair{status.st_dev, status.st_ino}, target);
    if (first) {
      fs::copy_file(entry.path(), target);
    } else {
      fs::create_hard_link(copy->second, target);
    }
  }
}

// A write is killed just before history.json is exchanged for the new one, and then an older history.json is
// copied over it in place (cp, or a shell's >): the start keeps every copy and pin told saved before.
TEST_F(HistoryFullStoreTest, AnOlderCopyWrittenInPlaceAfterAKillBeforeTheExchangeLosesNothingSaved) {
  // The link broken after the write in place (the folder copied by a tool that keeps none): the prepared safety
  // copy then no longer holds the document the write was to replace.
  for (const bool link_broken : {false, true}) {
    SCOPED_TRACE(link_broken ? "the link broken since" : "the link kept");
    start_afresh();
    for (int number : {1, 2}) capture(number, test::text_data("copy " + std::to_string(number)));
    const std::string older = read_file(history_path());
    capture(3, test::text_data("three"));
    pin(1);
    test::TempFolder killed;
    const fs::path left = killed.path() / "data";
    bool copied = false;
    store_.step_observer = [&](HistoryWriteStep reached) {
      if (reached != HistoryWriteStep::DocumentChecked || copied) return;
      copied = true;
      copy_folder_keeping_links(folder_.path(), left);
    };
    capture(4, test::text_data("four"));
    ASSERT_TRUE(copied);
    store_ = HistoryFullStore();
    fs::remove_all(folder_.path());
    copy_folder_keeping_links(left, folder_.path());
    write_file(history_path(), older);
    if (link_broken) {
      const fs::path prepared = folder_.path() / "history.json.bak.prepared";
      ASSERT_TRUE(fs::exists(prepared));
      const std::string bytes = read_file(prepared);
      fs::remove(prepared);
      write_file(prepared, bytes);
    }
    for (int start = 0; start < 2; ++start) {
      reopen();
      EXPECT_EQ(ids(), test_ids({3, 2, 1})) << "start " << start;
      const auto row = std::ranges::find(store_.items, test_id(1), [](const HistoryItem& item) { return *item.id(); });
      ASSERT_NE(row, store_.items.end());
      EXPECT_TRUE(row->is_pinned()) << "start " << start;
    }
  }
}

// The data folder is moved or restored (copied) to another path while the program is stopped, and there an older
// history.json is written back or a row of it edited by hand: the record and the journal are the folder's own
// wherever it is, so the copies and the pin made since are kept, also at a second start.
TEST_F(HistoryFullStoreTest, AFolderMovedOrCopiedElsewhereKeepsWhatItsRecordAndJournalHold) {
  struct Case {
    const char* name;
    bool journal;  // the later changes kept in the journal
    bool edited;   // row 2 edited by hand; else an older copy written back
    bool without_record = false;
    // history.json another program's that holds none of the rows: only the folder renamed tells that the record
    // is its own, a copy's could be another folder's.
    bool sharing_no_row = false;
  };
  const Case cases[] = {{"an older copy", false, false},
                        {"an older copy, changes in the journal", true, false},
                        {"a row edited, changes in the journal", true, true},
                        {"a row edited, changes in the journal, the record gone", true, true, true},
                        {"another program's file", false, false, false, true},
                        {"another program's file, changes in the journal", true, false, false, true}};
  for (const bool moved : {true, false}) {
    for (const Case& c : cases) {
      if (c.sharing_no_row && !moved) continue;
      SCOPED_TRACE(std::string(moved ? "moved, " : "copied, ") + c.name);
      start_afresh();
      for (int number : {1, 2}) capture(number, test::text_data("copy " + std::to_string(number)));
      const std::string older = read_file(history_path());
      capture(3, test::text_data("three"));
      if (c.journal) store_.journal_from_bytes = 0;
      for (int number : {4, 5}) capture(number, test::text_data("copy " + std::to_string(number)));
      pin(1);
      ASSERT_EQ(fs::exists(folder_.path() / "history.json.journal"), c.journal);
      store_ = HistoryFullStore();  // stopped
      test::TempFolder elsewhere;
      const fs::path folder = elsewhere.path() / "data";
      if (moved) {
        fs::rename(folder_.path(), folder);
      } else {
        fs::copy(folder_.path(), folder, fs::copy_options::recursive);
      }
      json file = json::parse(c.edited ? read_file(folder / "history.json") : older);
      if (c.edited) {
        const auto row = std::ranges::find(file, json(test_id(2)), [](const json& item) { return item["Id"]; });
        ASSERT_NE(row, file.end());
        (*row)["OriginalClipboardData"]["TextData"] = "edited";
      }
      if (c.sharing_no_row) file = json{stored_item(test_id(20), "from another program")};
      write_file(folder / "history.json", write_json_pretty(file));
      if (c.without_record) fs::remove(folder / "history.json.written");
      for (int start = 0; start < 2; ++start) {
        auto opened = open_history_full_store(folder / "history.json");
        ASSERT_TRUE(opened) << describe(opened.error());
        store_ = std::move(*opened);
        EXPECT_EQ(ids(), c.sharing_no_row ? test_ids({5, 4, 3, 2, 1, 20}) : test_ids({5, 4, 3, 2, 1}))
            << "start " << start;
        const auto row = std::ranges::find(store_.items, test_id(1), [](const HistoryItem& item) { return *item.id(); });
        ASSERT_NE(row, store_.items.end());
        EXPECT_TRUE(row->is_pinned()) << "start " << start;
        if (c.edited) {
          const auto edited = std::ranges::find(store_.items, test_id(2), [](const HistoryItem& item) { return *item.id(); });
          ASSERT_NE(edited, store_.items.end());
          EXPECT_EQ(edited->json()["OriginalClipboardData"]["TextData"], "edited");
        }
      }
      store_ = HistoryFullStore();
    }
  }
}

// A write is killed after its record is written and before history.json is exchanged (a clear, on a history
// large enough for the journal). The next start opens the history as before the clear; the copies and the pin of
// that session, kept in the journal, are all there after a second abrupt end, and the clear never lands.
TEST_F(HistoryFullStoreTest, AWriteThatNeverLandedIsNeverTakenLaterForOne) {
  const std::string large(100'000, 'x');
  for (int number : {1, 2, 3}) capture(number, test::text_data(large + std::to_string(number)));
  ASSERT_GE(read_file(history_path()).size(), kHistoryJournalFromBytes);
  test::TempFolder killed;
  store_.step_observer = [&](HistoryWriteStep reached) {
    if (reached == HistoryWriteStep::DocumentChecked) {
      fs::copy(folder_.path(), killed.path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }
  };
  ASSERT_TRUE(clear_unpinned(store_));
  store_ = HistoryFullStore();
  put_folder_back(killed.path(), folder_.path());

  const fs::path history = history_path();
  auto first = open_history_full_store(history);
  ASSERT_TRUE(first) << describe(first.error());
  ASSERT_EQ(first->items.size(), 3u) << "the clear never landed";
  ASSERT_TRUE(append_item(*first, test_id(4), kTime, test::text_data("four"), nullptr, kCapture, 100));
  ASSERT_TRUE(toggle_pin(*first, test_id(2)));
  ASSERT_TRUE(fs::exists(folder_.path() / "history.json.journal")) << "the changes went to the journal";
  first = std::unexpected(HistoryFullStoreError::invalid());  // ended abruptly: the journal is not folded

  for (int start = 0; start < 2; ++start) {
    auto second = open_history_full_store(history);
    ASSERT_TRUE(second) << describe(second.error());
    std::vector<std::string> left;
    for (const auto& item : second->items) left.emplace_back(*item.id());
    EXPECT_EQ(left, test_ids({4, 3, 2, 1}));
    const auto row = std::ranges::find(second->items, test_id(2), [](const HistoryItem& item) { return *item.id(); });
    ASSERT_NE(row, second->items.end());
    EXPECT_TRUE(row->is_pinned());
  }
}

// Changes kept only in the journal, then one row of history.json edited by hand while stopped: the start's merge
// takes both in, and the process dies after history.json is written and before the journal is removed. The next
// starts keep the edit and every copy: the journal's records are in the write, not replayed onto it.
TEST_F(HistoryFullStoreTest, AJournalLeftBesideTheMergeThatTookItInIsNotReplayedOntoIt) {
  store_.journal_from_bytes = 0;
  capture(1, test::text_data("one"));
  capture(2, test::text_data("two"));
  pin(1);
  pin(1);
  ASSERT_TRUE(fs::exists(folder_.path() / "history.json.journal")) << "the changes went to the journal";
  store_ = HistoryFullStore();
  json edited = json::parse(read_file(history_path()));
  const auto row = std::ranges::find(edited, json(test_id(1)), [](const json& item) { return item["Id"]; });
  ASSERT_NE(row, edited.end());
  (*row)["OriginalClipboardData"]["TextData"] = "edited by hand";
  write_file(history_path(), edited.dump());

  test::TempFolder killed;
  bool copied = false;
  auto opened = open_history_full_store(history_path(), kHistoryMaxItems, [&](HistoryWriteStep reached) {
    if (reached != HistoryWriteStep::DocumentWritten || copied) return;
    copied = true;
    fs::copy(folder_.path(), killed.path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  });
  ASSERT_TRUE(opened) << describe(opened.error());
  ASSERT_TRUE(copied) << "the start merged";
  opened = std::unexpected(HistoryFullStoreError::invalid());
  put_folder_back(killed.path(), folder_.path());
  for (int start = 0; start < 2; ++start) {
    reopen();
    EXPECT_EQ(ids(), test_ids({2, 1}));
    const auto text = std::ranges::find(store_.items, test_id(1), [](const HistoryItem& item) { return *item.id(); });
    ASSERT_NE(text, store_.items.end());
    EXPECT_EQ(text->json()["OriginalClipboardData"]["TextData"].get<std::string>(), "edited by hand") << "start " << start;
    EXPECT_FALSE(text->is_pinned());
  }
}

// A journal of a pin and a copy (in either order), written into history.json since and the pin undone there; then
// that journal put back with the record lost. history.json holds the copy the journal added, so it was written after
// the journal: the journal's older pin stays out, also when it came after the copy.
TEST_F(HistoryFullStoreTest, AnOlderJournalPutBackBesideAHistoryHoldingItsCopyGivesNothing) {
  for (const bool pin_first : {true, false}) {
    SCOPED_TRACE(pin_first ? "pin, then copy" : "copy, then pin");
    start_afresh();
    store_.journal_from_bytes = 0;
    capture(1, test::text_data("one"));
    if (pin_first) pin(1);
    capture(2, test::text_data("two"));
    if (!pin_first) pin(1);
    const fs::path journal = folder_.path() / "history.json.journal";
    const std::string older_journal = read_file(journal);
    ASSERT_TRUE(fold_history_journal(store_));
    pin(1);
    ASSERT_TRUE(fold_history_journal(store_));
    store_ = HistoryFullStore();  // stopped
    write_file(journal, older_journal);
    fs::remove(folder_.path() / "history.json.written");
    for (int start = 0; start < 2; ++start) {
      reopen();
      EXPECT_EQ(ids(), test_ids({2, 1})) << "start " << start;
      ASSERT_EQ(store_.items.size(), 2U);
      EXPECT_FALSE(store_.items[1].is_pinned()) << "start " << start;
    }
  }
}

// A journal of a pin, removed by another program with the record while the program was stopped: the next start
// showed the row unpinned, and two writes followed. Then that journal put back beside the last write changed by
// another program (a row edited by hand, an earlier history.json of the store's written back). The record and the
// .bak of the last write are in place, so the journal, of another document, is older than that write: its pin stays
// out.
TEST_F(HistoryFullStoreTest, AnOlderJournalPutBackBesideTheLastWriteChangedElsewhereGivesNothing) {
  for (const bool edited_by_hand : {true, false}) {
    SCOPED_TRACE(edited_by_hand ? "a row edited by hand" : "an earlier history.json written back");
    start_afresh();
    store_.journal_from_bytes = 0;
    capture(1, test::text_data("one"));
    pin(1);
    const fs::path journal = folder_.path() / "history.json.journal";
    const std::string older_journal = read_file(journal);
    store_ = HistoryFullStore();  // stopped
    fs::remove(journal);
    fs::remove(folder_.path() / "history.json.written");
    reopen();
    ASSERT_EQ(store_.items.size(), 1U);
    ASSERT_FALSE(store_.items[0].is_pinned());
    store_.journal_from_bytes = 0;
    capture(2, test::text_data("two"));
    ASSERT_TRUE(fold_history_journal(store_));
    const std::string earlier = read_file(history_path());
    capture(3, test::text_data("three"));
    ASSERT_TRUE(fold_history_journal(store_));
    store_ = HistoryFullStore();  // stopped
    write_file(journal, older_journal);
    if (edited_by_hand) {
      json document = json::parse(read_file(history_path()));
      document[0]["OriginalClipboardData"]["TextData"] = "three, edited";
      write_file(history_path(), write_json_pretty(document));
    } else {
      write_file(history_path(), earlier);
    }
    for (int start = 0; start < 2; ++start) {
      reopen();
      EXPECT_EQ(ids(), test_ids({3, 2, 1})) << "start " << start;
      ASSERT_EQ(store_.items.size(), 3U);
      EXPECT_FALSE(store_.items[2].is_pinned()) << "start " << start;
    }
  }
}

// The first write's .bak is its document itself, and a journal of a pin and an unpin begun on it says so; a delete
// writes history.json, and its undo writes the first document again, byte for byte, beside another .bak. The journal
// of the pin alone, put back then, names that very document but is older than the undo: its pin stays out.
TEST_F(HistoryFullStoreTest, AnOlderJournalOfTheSameDocumentPutBackBesideAnUndoGivesNothing) {
  store_.journal_from_bytes = 0;
  capture(1, test::text_data("one"));
  const std::string first = read_file(history_path());
  pin(1);
  const fs::path journal = folder_.path() / "history.json.journal";
  const std::string older_journal = read_file(journal);
  pin(1);  // unpinned again
  ASSERT_TRUE(delete_item(store_, test_id(1)));
  ASSERT_TRUE(undo_removal(store_));
  ASSERT_EQ(read_file(history_path()), first);
  store_ = HistoryFullStore();  // stopped
  write_file(journal, older_journal);
  for (int start = 0; start < 2; ++start) {
    reopen();
    ASSERT_EQ(ids(), test_ids({1})) << "start " << start;
    EXPECT_FALSE(store_.items[0].is_pinned()) << "start " << start;
  }
}

// A record or a prepared record of any JSON shape, or with a field of another type, is a damaged record: the
// history opens as history.json is, and the next write replaces it.
TEST_F(HistoryFullStoreTest, ARecordOfAnyShapeOpensTheHistoryAsItIs) {
  const char* const records[] = {
      R"({"HistoryWritten": "2"})", R"({"HistoryWritten": [2]})", R"({"HistoryWritten": {}})",
      R"({"HistoryWritten": true})", R"({"HistoryWritten": null})", R"({"HistoryWritten": 2.5})",
      R"([{"HistoryWritten": 2}])", R"("history")", "17", "null", "",
      R"({"HistoryWritten": 2, "Folder": 1, "Document": [], "Backup": "x", "Ids": {}, "Rows": 3, "Versions": [[1]],
          "Removed": [true], "Restored": null, "Written": {}})",
      R"({"HistoryWritten": 2, "Folder": "/", "Document": {"Pieces": ["zz"], "Size": -1}, "Backup": {"Size": "1"},
          "Ids": [1], "Rows": [1], "Versions": [], "Removed": [], "Restored": [], "Written": [1]})",
  };
  for (const char* name : {"history.json.written", "history.json.written.prepared"}) {
    for (const char* record : records) {
      SCOPED_TRACE(std::string(name) + ": " + record);
      start_afresh();
      for (int number : {1, 2}) capture(number, test::text_data("copy " + std::to_string(number)));
      const std::string older = read_file(history_path());
      capture(3, test::text_data("three"));
      store_ = HistoryFullStore();
      write_file(history_path(), older);
      write_file(folder_.path() / name, record);
      reopen();
      EXPECT_TRUE(holds_all(ids(), {2, 1}));
      capture(4, test::text_data("four"));
      EXPECT_TRUE(holds_all(ids_of(read_file(history_path())), {4, 2, 1}));
    }
  }
}

// An undo takes its rows out of history.json.removed: the undone row stays after a restart, and after an older
// copy that lacks it is written back, while running or while stopped.
TEST_F(HistoryFullStoreTest, AnUndoneRowStaysWhateverFollows) {
  struct Case {
    const char* name;
    std::function<void(const std::string& older)> then;
  };
  const Case cases[] = {
      {"a restart", [this](const std::string&) { reopen(); }},
      {"an older copy written back while running", [this](const std::string& older) {
         write_file(history_path(), older);
         capture(4, test::text_data("four"));
       }},
      {"an older copy written back while stopped", [this](const std::string& older) {
         store_ = HistoryFullStore();
         write_file(history_path(), older);
         reopen();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    start_afresh();
    for (int number : {1, 2, 3}) capture(number, test::text_data("copy " + std::to_string(number)));
    ASSERT_TRUE(delete_item(store_, test_id(2)));
    const std::string older = read_file(history_path());
    ASSERT_TRUE(undo_removal(store_));
    EXPECT_FALSE(named_removed(folder_.path(), 2));
    c.then(older);
    EXPECT_TRUE(holds_all(ids(), {3, 2, 1})) << testing::PrintToString(numbers_of(ids()));
    EXPECT_TRUE(holds_all(ids_of(read_file(history_path())), {3, 2, 1}));
    reopen();
    EXPECT_TRUE(holds_all(ids(), {3, 2, 1}));
  }
}

// A row copied again and again (each copy a new version of it, more than the store keeps digests of) and pinned;
// then a history.json the store wrote before all that is written back: every row of a document of the store's own
// is an older copy, so the row keeps its pin and its latest time.
TEST_F(HistoryFullStoreTest, AnOlderDocumentOfTheStoresIsAnOlderCopyOfARowCopiedOften) {
  for (const bool at_start : {false, true}) {
    SCOPED_TRACE(at_start ? "written back while stopped" : "written back while running");
    start_afresh();
    capture(1, test::text_data("often"));
    capture(2, test::text_data("two"));
    const std::string older = read_file(history_path());
    pin(1);
    std::string latest;
    for (int again = 1; again <= static_cast<int>(HistoryRowVersions::kKeptVersions) + 2; ++again) {
      char time[32];
      std::snprintf(time, sizeof time, "2024-05-01T12:01:%02d.000", again);
      latest = time;
      ASSERT_TRUE(append_item(store_, test_id(100 + again), latest, test::text_data("often"), nullptr, kCapture, 100));
    }
    write_back(older, at_start);
    EXPECT_EQ(pin_held_and_written(store_, history_path(), 1), std::make_pair(true, true));
    const auto row = std::ranges::find(store_.items, test_id(1), [](const HistoryItem& item) { return *item.id(); });
    ASSERT_NE(row, store_.items.end());
    EXPECT_EQ(row->timestamp().value_or(""), latest);
  }
}

// A side file put back older, or damaged, while the program is stopped or runs: nothing the user did since is undone.
TEST_F(HistoryFullStoreTest, ASideFilePutBackOlderOrDamagedUndoesNothingTheUserDidSince) {
  const fs::path removals = folder_.path() / "history.json.removed";
  const fs::path journal = folder_.path() / "history.json.journal";
  struct Case {
    const char* name;
    std::function<void()> run;
  };
  const Case cases[] = {
      {"an older .removed after an undo", [&] {
         for (int number : {1, 2, 3}) capture(number, test::text_data("copy " + std::to_string(number)));
         ASSERT_TRUE(delete_item(store_, test_id(2)));
         const std::string older_removals = read_file(removals);
         ASSERT_TRUE(undo_removal(store_));
         store_ = HistoryFullStore();
         write_file(removals, older_removals);
         reopen();
         EXPECT_EQ(ids(), test_ids({3, 2, 1})) << "the row brought back stays";
       }},
      // The record that named the undo was lost at a start: the row shown stays only if the store's removals
      // replace the older ones at its next write, written whole or through the journal. Put back while stopped,
      // after a write since, the record of that write holds the row, though it names no undo.
      {"an older .removed put back, after an undo the record no longer names", [&] {
         for (const std::string_view way : {"while running, written whole", "while running, through the journal",
                                            "while stopped, after a copy"}) {
           SCOPED_TRACE(way);
           const bool stopped = way == "while stopped, after a copy";
           start_afresh();
           for (int number : {1, 2, 3}) capture(number, test::text_data("copy " + std::to_string(number)));
           ASSERT_TRUE(delete_item(store_, test_id(2)));
           const std::string older_removals = read_file(removals);
           ASSERT_TRUE(undo_removal(store_));
           store_ = HistoryFullStore();
           fs::remove(folder_.path() / "history.json.written");
           reopen();
           ASSERT_EQ(ids(), test_ids({3, 2, 1}));
           if (stopped) {
             capture(4, test::text_data("copy 4"));
             store_ = HistoryFullStore();
             write_file(removals, older_removals);
             reopen();
           } else {
             write_file(removals, older_removals);
             if (way == "while running, through the journal") store_.journal_from_bytes = 0;
           }
           const int copy = stopped ? 5 : 4;
           capture(copy, test::text_data("copy " + std::to_string(copy)));
           const auto shown = stopped ? test_ids({5, 4, 3, 2, 1}) : test_ids({4, 3, 2, 1});
           ASSERT_EQ(ids(), shown);
           EXPECT_FALSE(named_removed(folder_.path(), 2));
           reopen();
           EXPECT_EQ(ids(), shown) << "the row the store showed stays";
         }
       }},
      {".removed removed while running, then an older history.json written back", [&] {
         for (int number : {1, 2, 3}) capture(number, test::text_data("copy " + std::to_string(number)));
         const std::string older = read_file(history_path());
         ASSERT_TRUE(delete_item(store_, test_id(2)));
         fs::remove(removals);
         capture(4, test::text_data("four"));
         EXPECT_TRUE(named_removed(folder_.path(), 2));
         store_ = HistoryFullStore();
         write_file(history_path(), older);
         reopen();
         EXPECT_EQ(std::ranges::count(ids(), test_id(2)), 0) << "the deleted row stays deleted";
         EXPECT_TRUE(holds_all(ids(), {4, 3, 1}));
       }},
      // The other way round: the record that names the row as brought back is the older file. Also with both files
      // cut short since, so that the removals file counts its writes from the start again: it then names a row that
      // record holds, which only a removal since does.
      {"an older .written naming as brought back a row deleted again since", [&] {
         const fs::path record = folder_.path() / "history.json.written";
         for (const bool count_begun_again : {false, true}) {
           SCOPED_TRACE(count_begun_again ? "the count of writes begun again" : "the count of writes kept");
           start_afresh();
           for (int number : {1, 2, 3}) capture(number, test::text_data("copy " + std::to_string(number)));
           ASSERT_TRUE(delete_item(store_, test_id(2)));
           ASSERT_TRUE(undo_removal(store_));
           capture(4, test::text_data("copy 4"));
           const std::string older_record = read_file(record);
           if (count_begun_again) {
             store_ = HistoryFullStore();
             write_file(removals, "[");
             write_file(record, "{");
             reopen();
             ASSERT_EQ(ids(), test_ids({4, 3, 2, 1}));
             ASSERT_TRUE(delete_item(store_, test_id(3)));
           }
           ASSERT_TRUE(delete_item(store_, test_id(2)));
           store_ = HistoryFullStore();
           write_file(record, older_record);
           const std::vector<std::string> left = count_begun_again ? test_ids({4, 1}) : test_ids({4, 3, 1});
           for (int start = 0; start < 2; ++start) {
             reopen();
             EXPECT_EQ(ids(), left) << "the row deleted again came back, start " << start;
           }
         }
       }},
      // The record and .removed both removed, then a delete: the older record put back later (its deletes and
      // undos counted many removals writes) names a row of its write deleted since, beside a history.json that
      // record never wrote; the row stays deleted.
      {"an older .written, after a delete made once the record and .removed were removed", [&] {
         const fs::path record = folder_.path() / "history.json.written";
         for (int number : {1, 2}) capture(number, test::text_data("copy " + std::to_string(number)));
         for (int again = 0; again < 2; ++again) {
           ASSERT_TRUE(delete_item(store_, test_id(2)));
           ASSERT_TRUE(undo_removal(store_));
         }
         capture(3, test::text_data("copy 3"));
         const std::string older_record = read_file(record);
         store_ = HistoryFullStore();
         fs::remove(record);
         fs::remove(removals);
         reopen();
         capture(4, test::text_data("copy 4"));
         ASSERT_TRUE(delete_item(store_, test_id(3)));
         store_ = HistoryFullStore();
         write_file(record, older_record);
         for (int start = 0; start < 2; ++start) {
           reopen();
           EXPECT_EQ(ids(), test_ids({4, 2, 1})) << "start " << start;
         }
       }},
      // A delete the record lists, then the record and .removed both removed and a start: that record put back with
      // the history.json of before the delete takes the row out again, unless an undo brought it back first (the
      // undo copy then gone). A copy made after the loss had only the files put back over, and is not looked for.
      {"the .written of a delete put back with the history.json of before it, after it and .removed were removed",
       [&] {
         const fs::path record = folder_.path() / "history.json.written";
         struct Variant {
           const char* name;
           std::function<void()> before_loss;
           std::function<void()> after_loss;
           std::vector<int> left;
         };
         const Variant variants[] = {
             {"nothing since", [] {}, [] {}, {3, 1}},
             {"a delete of another row since", [] {}, [&] { ASSERT_TRUE(delete_item(store_, test_id(3))); }, {1}},
             {"an undo before the loss", [&] { ASSERT_TRUE(undo_removal(store_)); }, [] {}, {3, 2, 1}},
         };
         for (const Variant& variant : variants) {
           SCOPED_TRACE(variant.name);
           start_afresh();
           for (int number : {1, 2, 3}) capture(number, test::text_data("copy " + std::to_string(number)));
           const std::string before_delete = read_file(history_path());
           ASSERT_TRUE(delete_item(store_, test_id(2)));
           const std::string record_of_delete = read_file(record);
           variant.before_loss();
           store_ = HistoryFullStore();
           fs::remove(record);
           fs::remove(removals);
           reopen();
           variant.after_loss();
           store_ = HistoryFullStore();
           write_file(record, record_of_delete);
           write_file(history_path(), before_delete);
           for (int start = 0; start < 2; ++start) {
             reopen();
             EXPECT_EQ(ids(), test_ids(variant.left)) << "start " << start;
           }
         }
       }},
      {"an older .written beside the history.json it wrote, with a pin saved since", [&] {
         const fs::path record = folder_.path() / "history.json.written";
         for (int number : {1, 2, 3}) capture(number, test::text_data("copy " + std::to_string(number)));
         const std::string older = read_file(history_path());
         const std::string older_record = read_file(record);
         pin(2);
         ASSERT_TRUE(delete_item(store_, test_id(3)));  // the .bak now holds the pin
         store_ = HistoryFullStore();
         write_file(history_path(), older);
         write_file(record, older_record);
         for (int start = 0; start < 2; ++start) {
           reopen();
           EXPECT_EQ(ids(), test_ids({2, 1})) << "start " << start;
           EXPECT_EQ(pin_held_and_written(store_, history_path(), 2), std::make_pair(true, true)) << "start " << start;
         }
       }},
      // The record lost after the unpin: the one written next began its writes after the older .bak, which holds
      // its newest row too, as every copy of the time does.
      {"an older .bak from before the record's writes, with an unpin saved since", [&] {
         const fs::path record = folder_.path() / "history.json.written";
         for (int number : {1, 2, 3}) capture(number, test::text_data("copy " + std::to_string(number)));
         pin(1);
         const std::string older_backup = read_file(history_path());
         pin(1);
         store_ = HistoryFullStore();
         write_file(record, "{");
         reopen();
         pin(2);
         store_ = HistoryFullStore();
         write_file(folder_.path() / "history.json.bak", older_backup);
         for (int start = 0; start < 2; ++start) {
           reopen();
           EXPECT_EQ(ids(), test_ids({3, 2, 1})) << "start " << start;
           EXPECT_EQ(pin_held_and_written(store_, history_path(), 1), std::make_pair(false, false)) << "start " << start;
           EXPECT_EQ(pin_held_and_written(store_, history_path(), 2), std::make_pair(true, true)) << "start " << start;
         }
       }},
      // Also with the record lost before the copy: the one written then knows nothing of the journal's document.
      {"an older .journal after a later unpin and a hand edit", [&] {
         for (const bool record_lost : {false, true}) {
           SCOPED_TRACE(record_lost ? "the record lost" : "the record kept");
           start_afresh();
           store_.journal_from_bytes = 0;
           for (int number : {1, 2, 3}) capture(number, test::text_data("copy " + std::to_string(number)));
           pin(1);
           ASSERT_TRUE(fs::exists(journal));
           const std::string older_journal = read_file(journal);
           store_.journal_from_bytes = kHistoryJournalFromBytes;
           pin(1);
           json edited = json::parse(read_file(history_path()));
           edited[1]["OriginalClipboardData"]["TextData"] = "edited by hand";
           write_file(history_path(), edited.dump());
           if (record_lost) {
             store_ = HistoryFullStore();
             fs::remove(folder_.path() / "history.json.written");
             reopen();
           }
           capture(4, test::text_data("four"));
           store_ = HistoryFullStore();
           write_file(journal, older_journal);
           for (int start = 0; start < 2; ++start) {
             reopen();
             EXPECT_EQ(ids(), test_ids({4, 3, 2, 1}));
             EXPECT_EQ(pin_held_and_written(store_, history_path(), 1).first, false) << "the later unpin stays";
             EXPECT_EQ(store_.items[2].json()["OriginalClipboardData"]["TextData"], "edited by hand");
           }
         }
       }},
      {"a .removed with one bad element, or cut short", [&] {
         for (int number : {1, 2, 3, 4}) capture(number, test::text_data("copy " + std::to_string(number)));
         const std::string older = read_file(history_path());
         ASSERT_TRUE(delete_item(store_, test_id(2)));
         ASSERT_TRUE(delete_item(store_, test_id(3)));
         json kept = json::array();
         for (const auto& element : json::parse(read_file(removals))) {
           if (element.is_string()) kept.push_back(element);  // the keys, after the count of writes
         }
         ASSERT_EQ(kept.size(), 2u);
         for (const std::string& damaged : {"[1, " + kept[0].dump() + ", \"zz\", " + kept[1].dump() + "]",
                                            "[" + kept[0].dump() + ",\n" + kept[1].dump().substr(0, 9)}) {
           SCOPED_TRACE(damaged);
           store_ = HistoryFullStore();
           write_file(removals, damaged);
           write_file(history_path(), older);
           reopen();
           EXPECT_EQ(std::ranges::count(ids(), test_id(2)), 0) << "a readable removal is kept";
           EXPECT_TRUE(holds_all(ids(), {4, 1}));
         }
       }},
      {"an older .undo", [&] {
         for (int number : {1, 2, 3}) capture(number, test::text_data("copy " + std::to_string(number)));
         ASSERT_TRUE(delete_item(store_, test_id(3)));
         const std::string older_undo = read_file(folder_.path() / "history.json.undo");
         capture(4, test::text_data("four"));
         ASSERT_TRUE(clear_unpinned(store_));
         store_ = HistoryFullStore();
         write_file(folder_.path() / "history.json.undo", older_undo);
         reopen();
         ASSERT_TRUE(undo_removal(store_));
         EXPECT_EQ(ids(), test_ids({})) << "the deleted row 3 and the cleared ones stay gone";
       }},
      {"a damaged .written beside the journal and a hand edit", [&] {
         capture(1, test::text_data("one"));
         capture(2, test::text_data("two"));
         store_.journal_from_bytes = 0;
         capture(3, test::text_data("three"));
         pin(1);
         ASSERT_TRUE(fs::exists(journal));
         store_ = HistoryFullStore();
         json edited = json::parse(read_file(history_path()));
         ASSERT_EQ(edited[1]["Id"], test_id(1));
         edited[1]["OriginalClipboardData"]["TextData"] = "edited by hand";
         write_file(history_path(), edited.dump());
         write_file(folder_.path() / "history.json.written", "{}");
         reopen();
         EXPECT_EQ(ids(), test_ids({3, 2, 1}));
         EXPECT_EQ(pin_held_and_written(store_, history_path(), 1).first, true) << "the journal's pin";
         EXPECT_EQ(store_.items[2].json()["OriginalClipboardData"]["TextData"], "edited by hand");
       }},
      {"a directory in place of .written", [&] {
         capture(1, test::text_data("one"));
         const fs::path record = folder_.path() / "history.json.written";
         fs::remove(record);
         fs::create_directory(record);
         capture(2, test::text_data("two"));
         store_ = HistoryFullStore();
         reopen();
         ASSERT_FALSE(store_.notices.empty());
         EXPECT_NE(store_.notices.back().find(record.string()), std::string::npos) << store_.notices.back();
         for (int number : {3, 4}) capture(number, test::text_data("copy " + std::to_string(number)));
         reopen();
         EXPECT_EQ(ids(), test_ids({4, 3, 2, 1}));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    start_afresh();
    c.run();
  }
}

// Another program's editor saves a row it edited from its copy of history.json made before the store pinned the
// row: the edit and the store's pin both stay, whether the pin went to the journal or into history.json.
TEST_F(HistoryFullStoreTest, AnEditMadeFromACopyBeforeAPinKeepsBothTheEditAndThePin) {
  for (const bool journal : {false, true}) {
    SCOPED_TRACE(journal ? "through the journal" : "written whole");
    start_afresh();
    if (journal) store_.journal_from_bytes = 0;
    capture(1, test::text_data("one"));
    capture(2, test::text_data("two"));
    json edited = json::parse(read_file(history_path()));
    pin(1);
    const auto row = std::ranges::find(edited, json(test_id(1)), [](const json& item) { return item["Id"]; });
    ASSERT_NE(row, edited.end());
    (*row)["OriginalClipboardData"]["TextData"] = "edited by hand";
    write_file(history_path(), edited.dump());
    capture(3, test::text_data("three"));
    for (int start = 0; start < 2; ++start) {
      EXPECT_EQ(pin_held_and_written(store_, history_path(), 1), std::make_pair(true, true)) << "start " << start;
      const auto text = std::ranges::find(store_.items, test_id(1), [](const HistoryItem& item) { return *item.id(); });
      ASSERT_NE(text, store_.items.end());
      EXPECT_EQ(text->json()["OriginalClipboardData"]["TextData"], "edited by hand");
      reopen();
    }
  }
}

// A row pinned at a delete of another, unpinned since and trimmed by later copies at MaxHistoryItems 5: the undo,
// at once or after a restart, brings back only the deleted row, and the history stays within the limit.
TEST_F(HistoryFullStoreTest, AnUndoBringsBackOnlyWhatItsDeleteTookWithinTheLimit) {
  for (const bool restart : {false, true}) {
    SCOPED_TRACE(restart ? "after a restart" : "running");
    start_afresh();
    for (int number : {1, 2, 3, 4, 5}) capture(number, test::text_data("copy " + std::to_string(number)), 5);
    pin(1);
    ASSERT_TRUE(delete_item(store_, test_id(3)));
    pin(1);
    for (int number : {6, 7}) capture(number, test::text_data("copy " + std::to_string(number)), 5);
    ASSERT_EQ(ids(), test_ids({7, 6, 5, 4, 2})) << "the unpinned row 1 was trimmed";
    if (restart) reopen(5);
    ASSERT_TRUE(undo_removal(store_));
    EXPECT_EQ(ids(), test_ids({7, 6, 5, 4, 3}));
    EXPECT_EQ(ids_of(read_file(history_path())), test_ids({7, 6, 5, 4, 3}));
    reopen(5);
    EXPECT_EQ(ids(), test_ids({7, 6, 5, 4, 3}));
  }
}

TEST(HistoryFullStoreError, TheReasonIsToldOnceBesideTheMessage) {
  const auto no_space = std::make_error_code(std::errc::no_space_on_device);
  EXPECT_EQ(describe(HistoryFullStoreError::io(no_space, "/data/history.json")),
            "io: /data/history.json: No space left on device");
  EXPECT_EQ(describe(HistoryFullStoreError::io(no_space, "write /data/x.tmp: No space left on device")),
            "io: write /data/x.tmp: No space left on device");
  EXPECT_EQ(describe(HistoryFullStoreError::io(no_space)), "io: No space left on device");
  EXPECT_EQ(describe(HistoryFullStoreError::system_call(std::error_code(EACCES, std::system_category()), "rename")),
            "system call: rename: Permission denied");
  EXPECT_FALSE(is_out_of_space(std::error_code(EACCES, std::system_category())));
  EXPECT_TRUE(is_out_of_space(std::error_code(EDQUOT, std::system_category())));
  EXPECT_TRUE(is_out_of_space(no_space));
}


// The removals file and the record are lost while the program is stopped (removed, or another folder's put in place,
// which counted fewer removals writes), and a row is deleted since. Then history.json and the record from before
// the loss are put back: the deleted row stays out, though that record counted more removals writes than the store
// made after the loss.
TEST_F(HistoryFullStoreTest, ARemovalAfterTheCountOfRemovalsWasLostOutlastsAnOlderRecordPutBack) {
  const fs::path record = folder_.path() / "history.json.written";
  const fs::path removals = folder_.path() / "history.json.removed";
  struct Case {
    const char* name;
    std::function<void()> lose_count;
  };
  const Case cases[] = {
      {"both removed", [&] {
         fs::remove(record);
         fs::remove(removals);
       }},
      {"another folder's in place, after one delete there", [&] {
         test::TempFolder elsewhere;
         {
           auto other = open_history_full_store(elsewhere.path() / "history.json");
           ASSERT_TRUE(other);
           ASSERT_TRUE(append_item(*other, test_id(8), kTime, test::text_data("eight"), nullptr, kCapture, 100));
           ASSERT_TRUE(delete_item(*other, test_id(8)));
         }
         for (const fs::path& file : {record, removals}) {
           fs::copy_file(elsewhere.path() / file.filename(), file, fs::copy_options::overwrite_existing);
         }
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start_afresh();
    for (int id = 1; id <= 6; ++id) capture(id, test::text_data("copy " + std::to_string(id)));
    for (int id : {6, 5, 4}) ASSERT_TRUE(delete_item(store_, test_id(id)));
    const std::string older = read_file(history_path());
    const std::string older_record = read_file(record);
    store_ = HistoryFullStore();  // stopped
    c.lose_count();
    reopen();
    ASSERT_TRUE(delete_item(store_, test_id(2)));
    store_ = HistoryFullStore();
    write_file(history_path(), older);
    write_file(record, older_record);
    for (int start = 0; start < 2; ++start) {
      reopen();
      EXPECT_EQ(ids(), test_ids({3, 1})) << "start " << start;
    }
  }
}

}  // namespace
}  // namespace rararodar
