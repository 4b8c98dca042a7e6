#include "store/history_journal.h"
#include "killed_writer.h"
#include "store/history_document.h"
#include "store/history_full_store.h"
#include "store/history_full_store_operations.h"
#include "store/shared_history.h"
#include "store_test_support.h"

#include "common/digest.h"
#include "common/json.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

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

constexpr size_t kAllItems = std::numeric_limits<size_t>::max();

std::vector<std::string> ids_of(const std::vector<json>& items) {
  std::vector<std::string> ids;
  for (const auto& item : items) ids.push_back(item.at("Id").get<std::string>());
  return ids;
}

std::vector<std::string> ids_of(const std::vector<HistoryItem>& items) { return ids_of(test::item_values(items)); }

std::vector<std::string> ids_in_file(const fs::path& history) {
  auto items = read_json(read_file(history), JsonReadOptions{.max_bytes = size_t{64} << 20});
  EXPECT_TRUE(items) << history;
  if (!items) return {};
  return ids_of(items->get<std::vector<json>>());
}

std::vector<std::string> names_starting(const fs::path& folder, std::string_view prefix) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    auto name = entry.path().filename().string();
    if (name.starts_with(prefix)) names.push_back(name);
  }
  return names;
}

HistoryFullStore open_journaling(const fs::path& history) {
  auto store = open_history_full_store(history);
  EXPECT_TRUE(store) << describe(store.error());
  // The journal is meant for large documents; here every document takes it.
  store->journal_from_bytes = 0;
  return std::move(*store);
}

bool append(HistoryFullStore& store, int number, uint64_t max_items = 100) {
  return append_item(store, test_id(number), kTime, test::text_data("copy " + std::to_string(number)), nullptr,
                     kCapture, max_items)
      .has_value();
}

bool pinned(const std::vector<HistoryItem>& items, int number) {
  auto found = std::ranges::find_if(items, [&](const HistoryItem& item) { return *item.id() == test_id(number); });
  return found != items.end() && found->is_pinned();
}

// history.json with items 1..3, a store that recorded copies 10 and 11 and the pin of item 2 in its journal.
struct JournaledHistory {
  test::TempFolder folder;
  fs::path history = folder.path() / "history.json";
  fs::path journal = folder.path() / "history.json.journal";
  std::string document;
  std::vector<HistoryItem> items;

  JournaledHistory() {
    document = write_json_pretty(json{stored_item(test_id(1)), stored_item(test_id(2)), stored_item(test_id(3))});
    write_file(history, document);
    auto store = open_journaling(history);
    EXPECT_TRUE(append(store, 10));
    EXPECT_TRUE(append(store, 11));
    EXPECT_TRUE(toggle_pin(store, test_id(2)));
    items = store.items;
  }
};

TEST(HistoryJournal, ChangesGoToTheJournalAndAreReplayedOntoTheDocumentTheyWereMadeOn) {
  JournaledHistory made;
  EXPECT_EQ(read_file(made.history), made.document) << "history.json is rewritten later";
  EXPECT_FALSE(fs::exists(made.folder.path() / "history.json.bak"));
  ASSERT_TRUE(fs::exists(made.journal));

  auto store = open_journaling(made.history);
  EXPECT_EQ(store.items, made.items);
  EXPECT_TRUE(store.notices.empty());
  // Appended to the same journal: an equal copy moved to the front, a copy that trims the oldest unpinned two.
  ASSERT_TRUE(
      append_item(store, test_id(13), "2024-05-02T00:00:00.000", test::text_data("copy 10"), nullptr, kCapture, 100));
  ASSERT_TRUE(append(store, 12, 4));
  EXPECT_EQ(ids_of(store.items), (std::vector<std::string>{test_id(12), test_id(10), test_id(11), test_id(2)}));
  EXPECT_EQ(open_journaling(made.history).items, store.items);
  // Written into history.json with its .bak when folded.
  ASSERT_TRUE(fold_history_journal(store));
  EXPECT_FALSE(fs::exists(made.journal));
  EXPECT_EQ(ids_in_file(made.history), ids_of(store.items));
  EXPECT_EQ(read_file(made.folder.path() / "history.json.bak"), made.document);
  EXPECT_EQ(ids_of(open_journaling(made.history).items), ids_of(store.items));
}

// Only the last record may be torn (the writer died appending it): it is left out and cut off, so that a later
// record follows whole ones. A record that does not read with more behind it is damage: the records before it
// are taken in and the journal is kept aside.
TEST(HistoryJournal, ATornLastRecordIsLeftOutAndDamageBeforeTheEndSetsTheJournalAside) {
  struct Case {
    const char* name;
    bool torn_tail;  // else a byte inside the first record is changed
    std::vector<std::string> ids;
    bool item_2_pinned;
  };
  const Case cases[] = {
      {"torn tail", true, {test_id(11), test_id(10), test_id(1), test_id(2), test_id(3)}, false},
      {"damaged first record", false, {test_id(1), test_id(2), test_id(3)}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    JournaledHistory made;
    std::string bytes = read_file(made.journal);
    if (c.torn_tail) {
      bytes.resize(bytes.size() - 40);
    } else {
      const size_t first_record = bytes.find('\n') + 1;
      bytes[first_record + 100] ^= 1;
    }
    write_file(made.journal, bytes);

    auto store = open_journaling(made.history);
    EXPECT_EQ(ids_of(store.items), c.ids);
    EXPECT_EQ(pinned(store.items, 2), c.item_2_pinned);
    EXPECT_EQ(names_starting(made.folder.path(), "history.json.journal.corrupt.").size(), c.torn_tail ? 0u : 1u);
    EXPECT_EQ(store.notices.size(), c.torn_tail ? 0u : 1u);

    // What follows is read again.
    ASSERT_TRUE(append(store, 20));
    const auto expected = ids_of(store.items);
    EXPECT_EQ(ids_of(open_journaling(made.history).items), expected);
  }
}

// A journal whose whole records would give a list the document's reader refuses (an Id history.json already
// holds, in any letter case) is kept aside untaken, and the history goes on as history.json holds it.
TEST(HistoryJournal, RecordsThatDoNotFitTheDocumentAreSetAsideUntaken) {
  const std::string mixed_case_id = "0000000a-0000-4000-8000-000000000001";
  const json items{stored_item(test_id(1)), stored_item(mixed_case_id), stored_item(test_id(3))};
  struct Case {
    const char* name;
    bool of_this_document;  // else the header names another history.json
    std::string inserted_id;
  };
  const Case cases[] = {
      {"an Id held, onto its own document", true, test_id(1)},
      {"an Id held in other letter case, onto another document", false, "0000000A-0000-4000-8000-000000000001"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempFolder folder;
    const fs::path history = folder.path() / "history.json";
    const std::string document = write_json_pretty(items);
    write_file(history, document);
    auto line = [](const std::string& payload) { return sha256_hex(payload) + " " + payload + "\n"; };
    const std::string named = c.of_this_document ? fingerprint_text(fingerprint_of(document)) : std::string(64, '0');
    write_file(folder.path() / "history.json.journal",
               line(write_json_compact(json{{"Document", named}, {"HistoryJournal", 1}})) +
                   line(write_json_compact(json{{"Edits", {{{"Insert", 0}, {"Item", stored_item(c.inserted_id, "again")}}}}})));

    auto store = open_journaling(history);
    EXPECT_EQ(test::item_values(store.items), items.get<std::vector<json>>());
    EXPECT_FALSE(store.journal.has_value());
    EXPECT_EQ(names_starting(folder.path(), "history.json.journal.corrupt.").size(), 1u);
    ASSERT_EQ(store.notices.size(), 1u);
    EXPECT_NE(store.notices[0].find("do not fit history.json"), std::string::npos) << store.notices[0];
    EXPECT_TRUE(list_entries(store));
    ASSERT_TRUE(append(store, 20));
    EXPECT_EQ(ids_of(open_journaling(history).items),
              (std::vector<std::string>{test_id(20), test_id(1), mixed_case_id, test_id(3)}));
  }
}

// history.json rewritten by another program while records wait: the next change takes the file in, and a
// store that died with them takes its records' items in beside the file's when it opens again.
TEST(HistoryJournal, ADocumentChangedElsewhereWhileRecordsWaitGetsThemBesideItsOwn) {
  const std::string outside =
      write_json_pretty(json{stored_item(test_id(7)), stored_item(test_id(2)), stored_item(test_id(3))});
  {
    SCOPED_TRACE("while the store runs");
    JournaledHistory made;
    auto store = open_journaling(made.history);
    write_file(made.history, outside);
    ASSERT_TRUE(append(store, 12));
    EXPECT_FALSE(fs::exists(made.journal));
    // The store's own items stay (item 1 too), the file's new one goes before the item that followed it there.
    const std::vector<std::string> merged{test_id(12), test_id(11), test_id(10), test_id(1),
                                          test_id(7),  test_id(2),  test_id(3)};
    EXPECT_EQ(ids_in_file(made.history), merged);
    EXPECT_EQ(ids_of(store.items), merged);
    EXPECT_TRUE(pinned(store.items, 2));
  }
  {
    SCOPED_TRACE("after the store died");
    JournaledHistory made;
    write_file(made.history, outside);
    auto store = open_journaling(made.history);
    EXPECT_EQ(ids_of(store.items),
              (std::vector<std::string>{test_id(11), test_id(10), test_id(7), test_id(2), test_id(3)}));
    EXPECT_TRUE(pinned(store.items, 2));
    EXPECT_EQ(read_file(made.history), outside);
    // No record goes after those: the next change writes everything into history.json.
    ASSERT_TRUE(append(store, 12));
    EXPECT_FALSE(fs::exists(made.journal));
    EXPECT_EQ(ids_in_file(made.history), ids_of(store.items));
  }
}

// The journal begun right after the first write, whose .bak is that document itself, holds copies and a pin; then
// history.json is edited by hand while the record of the write is lost. The .bak names the journal's document, yet
// no rewrite took the records in: they are taken in beside the edit.
TEST(HistoryJournal, AJournalBegunOnTheFirstWriteIsTakenInBesideAnEditWithoutTheRecord) {
  test::TempFolder folder;
  const fs::path history = folder.path() / "history.json";
  const fs::path journal = folder.path() / "history.json.journal";
  auto store = open_journaling(history);
  ASSERT_TRUE(append(store, 1));
  ASSERT_EQ(read_file(history), read_file(folder.path() / "history.json.bak"));
  ASSERT_TRUE(append(store, 2));
  ASSERT_TRUE(append(store, 3));
  ASSERT_TRUE(toggle_pin(store, test_id(1)));
  ASSERT_TRUE(fs::exists(journal));
  store = HistoryFullStore();  // stopped
  json edited = json::parse(read_file(history));
  edited[0]["OriginalClipboardData"]["TextData"] = "edited by hand";
  write_file(history, write_json_pretty(edited));
  fs::remove(folder.path() / "history.json.written");

  for (int start = 0; start < 2; ++start) {
    auto reopened = open_journaling(history);
    EXPECT_EQ(ids_of(reopened.items), (std::vector<std::string>{test_id(3), test_id(2), test_id(1)})) << start;
    EXPECT_TRUE(pinned(reopened.items, 1)) << start;
    ASSERT_EQ(reopened.items.size(), 3u);
    EXPECT_EQ(reopened.items[2].json()["OriginalClipboardData"]["TextData"], "edited by hand") << start;
  }
}

// The data folder renamed to another path while the program is stopped, and history.json replaced by another
// program's that shares no row with the journal: the journal is the folder's own all the same, and its copies and
// pin are taken in beside the file's rows.
TEST(HistoryJournal, AJournalOfTheFolderRenamedIsTakenInBesideAFileSharingNoRow) {
  JournaledHistory made;
  test::TempFolder elsewhere;
  const fs::path folder = elsewhere.path() / "renamed";
  fs::rename(made.folder.path(), folder);
  write_file(folder / "history.json", write_json_pretty(json{stored_item(test_id(7))}));
  auto store = open_journaling(folder / "history.json");
  EXPECT_EQ(ids_of(store.items), (std::vector<std::string>{test_id(2), test_id(11), test_id(10), test_id(7)}));
  EXPECT_TRUE(pinned(store.items, 2));
  fs::rename(folder, made.folder.path());
}

// The process died after history.json was rewritten and before its journal was removed: the records are in
// history.json already, and replaying them would bring back what was deleted since.
TEST(HistoryJournal, AJournalLeftBehindByARewriteIsDropped) {
  JournaledHistory made;
  auto store = open_journaling(made.history);
  const std::string journal = read_file(made.journal);
  ASSERT_TRUE(delete_item(store, test_id(10)));
  ASSERT_FALSE(fs::exists(made.journal));
  write_file(made.journal, journal);

  auto reopened = open_journaling(made.history);
  EXPECT_EQ(ids_of(reopened.items), ids_of(store.items));
  EXPECT_FALSE(fs::exists(made.journal));
}

// Images are kept by what the document files name, so a change that adds or drops an image reference
// rewrites history.json at once.
TEST(HistoryJournal, ACopyOfAnImageIsWrittenIntoHistoryJsonAtOnce) {
  JournaledHistory made;
  auto store = open_journaling(made.history);
  ASSERT_TRUE(append_item(store, test_id(30), kTime, test::image_data(4, 4, 9), nullptr, kCapture, 100));
  EXPECT_FALSE(fs::exists(made.journal));
  EXPECT_EQ(ids_in_file(made.history), ids_of(store.items));
}

// A copy of an image made again goes to the journal. Should another program then put the .bak in place of
// history.json before the journal was written in, the item comes back from the journal with its image.
TEST(HistoryJournal, AnImageNamedOnlyByTheJournalIsKept) {
  JournaledHistory made;
  auto store = open_journaling(made.history);
  ASSERT_TRUE(append_item(store, test_id(30), kTime, test::image_data(4, 4, 9), nullptr, kCapture, 100));
  ASSERT_TRUE(
      append_item(store, test_id(31), "2024-05-02T00:00:00.000", test::image_data(4, 4, 9), nullptr, kCapture, 100));
  ASSERT_TRUE(fs::exists(made.journal));
  const std::string image = store.items.front().json()["OriginalClipboardData"]["ImageFilePath"];
  write_file(made.history, read_file(made.folder.path() / "history.json.bak"));

  auto reopened = open_journaling(made.history);
  ASSERT_EQ(ids_of(reopened.items).front(), test_id(30));
  EXPECT_TRUE(fs::exists(image));
  auto data = read_item_clipboard_data(reopened, test_id(30), "OriginalClipboardData");
  ASSERT_TRUE(data && *data) << (data ? "no data" : describe(data.error()));
  EXPECT_TRUE((*data)->image().has_value());
  // Taken in as the history opens: history.json holds the item again, and names its image.
  EXPECT_FALSE(fs::exists(made.journal));
  EXPECT_TRUE(fs::exists(image));
  EXPECT_NE(read_file(made.history).find(image), std::string::npos);
}

TEST(HistoryJournal, TheSharedHistoryWritesTheJournalIntoHistoryJsonWhenItIsLetGo) {
  JournaledHistory made;
  auto shared = new_shared_history(open_journaling(made.history), 100);
  ASSERT_TRUE(append_history_locked(*shared, test_id(12), kTime, test::text_data("copy 12"), nullptr, kCapture));
  shared.reset();
  EXPECT_FALSE(fs::exists(made.journal));
  EXPECT_EQ(ids_in_file(made.history),
            (std::vector<std::string>{test_id(12), test_id(11), test_id(10), test_id(1), test_id(2), test_id(3)}));
}

// Without a change for a while, the journal goes into history.json while the program runs.
// A history.json from a quarter MiB on takes a copy in its journal; a smaller one is rewritten with it. Either
// way the copy is there when the history is opened again.
TEST(HistoryJournal, ACopyGoesToTheJournalOnceHistoryJsonReachesAQuarterMiB) {
  const std::string text(1000, 'x');
  struct Case {
    size_t document_at_least;
    bool journaled;
  };
  for (const Case& check : {Case{0, false}, Case{kHistoryJournalFromBytes - 4096, false},
                            Case{kHistoryJournalFromBytes, true}}) {
    SCOPED_TRACE(check.document_at_least);
    test::TempFolder folder;
    const fs::path history = folder.path() / "history.json";
    json items = json::array({stored_item(test_id(1))});
    while (write_json_pretty(items).size() < check.document_at_least) {
      items.push_back(stored_item(test_id(static_cast<int>(items.size()) + 1), text));
    }
    const std::string document = write_json_pretty(items);
    ASSERT_EQ(document.size() >= kHistoryJournalFromBytes, check.journaled);
    write_file(history, document);
    {
      auto store = open_history_full_store(history);
      ASSERT_TRUE(store);
      ASSERT_TRUE(append(*store, 9000, 10'000));
    }
    EXPECT_EQ(fs::exists(folder.path() / "history.json.journal"), check.journaled);
    EXPECT_EQ(read_file(history) == document, check.journaled);
    auto reopened = open_history_full_store(history);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(*reopened->items.front().id(), test_id(9000));
  }
}

TEST(HistoryJournal, TheSharedHistoryWritesTheJournalIntoHistoryJsonOnceChangesStop) {
  JournaledHistory made;
  auto shared = new_shared_history(open_journaling(made.history), 100);
  ASSERT_TRUE(append_history_locked(*shared, test_id(12), kTime, test::text_data("copy 12"), nullptr, kCapture));
  // The quiet interval is the behaviour; the limit only bounds a slow machine's wait for it.
  const auto give_up =
      std::chrono::steady_clock::now() + SharedHistory::kJournalQuietInterval + std::chrono::seconds(15);
  while (fs::exists(made.journal) && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_FALSE(fs::exists(made.journal));
  EXPECT_EQ(ids_in_file(made.history).front(), test_id(12));
}

// A rewrite of the store's journal with its document written beside history.json, not yet put in place.
std::optional<HistoryJournalRewrite> written_rewrite(HistoryFullStore& store) {
  auto rewrite = begin_journal_rewrite(store);
  if (!rewrite || !take_journal_rewrite_items(store, *rewrite, kAllItems) || !write_journal_rewrite(*rewrite)) {
    return std::nullopt;
  }
  return rewrite;
}

// After a killed writer: history.json and its .bak read strictly, the history opens without a notice, and every
// copy the writer was told was saved is there.
void expect_whole_and_saved(const fs::path& history, const std::vector<int>& saved, int round) {
  SCOPED_TRACE("round " + std::to_string(round));
  EXPECT_TRUE(read_history_entries(read_file(history))) << "history.json";
  // The first rewrite makes the .bak.
  const fs::path backup = history.string() + ".bak";
  if (fs::exists(backup)) {
    EXPECT_TRUE(read_history_entries(read_file(backup))) << ".bak";
  }
  auto store = open_history_full_store(history);
  ASSERT_TRUE(store) << describe(store.error());
  EXPECT_TRUE(store->notices.empty()) << store->notices.front();
  const auto ids = ids_of(store->items);
  // 40 items are kept: the newest 39 told saved stay beside the one whose save the kill cut short, which may
  // have been stored.
  for (size_t kept = saved.size() > 39 ? saved.size() - 39 : 0; kept < saved.size(); ++kept) {
    EXPECT_NE(std::ranges::find(ids, test_id(saved[kept])), ids.end())
        << "the saved copy " << saved[kept] << " is missing";
  }
}

// Writers killed while appending to the journal and while folding it into history.json: history.json and its
// .bak stay whole, and every copy a writer was told was saved is there when the history opens again.
TEST(HistoryJournal, KilledWritersLoseNoJournaledCopyAndLeaveEveryFileWhole) {
  test::TempFolder folder;
  const fs::path history = folder.path() / "history.json";
  test::write_history_for_killed_writers(history);
  for (int round = 0; round < 10; ++round) {
    const auto writer = test::kill_a_writer(
        history, round, std::chrono::microseconds(round * 23'000),
        [](HistoryFullStore& store) { store.journal_from_bytes = 0; },
        [](HistoryFullStore& store, int copy) { return copy % 4 != 0 || fold_history_journal(store).has_value(); });
    ASSERT_TRUE(writer.ran) << "the writer never saved or stopped on its own in round " << round;
    expect_whole_and_saved(history, writer.saved, round);
  }
}

// Copies keep coming while the history's journal is written into history.json on another thread, again and
// again, until the writer is killed: the copies made during a rewrite go to the journal, and none told saved is
// lost wherever the kill lands (the new history.json written beside, put in place, the journal not yet rebased).
TEST(HistoryJournal, KilledWritersLoseNoCopyMadeDuringARewrite) {
  test::TempFolder folder;
  const fs::path history = folder.path() / "history.json";
  test::write_history_for_killed_writers(history);
  for (int round = 0; round < 12; ++round) {
    const auto writer = test::kill_a_saver(round, std::chrono::microseconds(round * 17'000), [&]() -> test::CopySaver {
      auto opened = open_history_full_store(history);
      if (!opened) return {};
      opened->journal_from_bytes = 0;
      // As a slow disk would: more kills land between history.json put in place and the journal rebased.
      opened->step_observer = [](HistoryWriteStep step) {
        if (step == HistoryWriteStep::DocumentWritten) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      };
      std::shared_ptr<SharedHistory> shared = new_shared_history(std::move(*opened), 40);
      std::thread([shared] {
        for (;;) {
          write_history_journal_now(*shared);
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
      }).detach();
      return [shared](int number) {
        return append_history_locked(*shared, test_id(number), kTime, test::killed_writer_copy(number), nullptr,
                                     kCapture)
            .has_value();
      };
    });
    ASSERT_TRUE(writer.ran) << "the writer never saved or stopped on its own in round " << round;
    expect_whole_and_saved(history, writer.saved, round);
  }
}

// Changes made while history.json is rewritten from the journal go to the journal. A kill at any step of the
// rewrite leaves a history that opens with every change: those in the new history.json and those made meanwhile.
TEST(HistoryJournal, ChangesMadeDuringARewriteAreKeptWhereverTheRewriteIsKilled) {
  JournaledHistory made;
  auto store = open_journaling(made.history);
  auto rewrite = written_rewrite(store);
  ASSERT_TRUE(rewrite);
  // Meanwhile: a copy, a pin (an erase and an insert in one record), another copy.
  ASSERT_TRUE(append(store, 20));
  ASSERT_TRUE(toggle_pin(store, test_id(10)));
  ASSERT_TRUE(append(store, 21));

  // Each write is flushed before the next step, so a copy of the folder is what a kill then leaves.
  test::TempFolder kills;
  std::vector<std::pair<std::string, fs::path>> killed;
  auto kill_now = [&](const std::string& name) {
    const fs::path copy = kills.path() / std::to_string(killed.size());
    fs::copy(made.folder.path(), copy, fs::copy_options::recursive);
    killed.emplace_back(name, copy / "history.json");
  };
  kill_now("new history.json written beside");
  store.step_observer = [&](HistoryWriteStep step) {
    if (step == HistoryWriteStep::BackupWritten) kill_now("rewrite marked, .bak made");
    if (step == HistoryWriteStep::DocumentWritten) kill_now("new history.json in place, journal not rebased");
  };
  ASSERT_TRUE(finish_journal_rewrite(store, *rewrite));
  store.step_observer = nullptr;
  kill_now("journal rebased");
  ASSERT_EQ(killed.size(), 4u);

  EXPECT_EQ(ids_in_file(made.history), ids_of(made.items)) << "history.json holds what the rewrite took";
  EXPECT_EQ(read_file(made.folder.path() / "history.json.bak"), made.document);
  EXPECT_TRUE(fs::exists(made.journal)) << "the changes made meanwhile wait in the journal";
  EXPECT_TRUE(names_starting(made.folder.path(), ".history.json.").empty());
  for (const auto& [name, history] : killed) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(read_history_entries(read_file(history)));
    auto reopened = open_journaling(history);
    EXPECT_EQ(reopened.items, store.items);
    EXPECT_TRUE(reopened.notices.empty());
    EXPECT_TRUE(names_starting(history.parent_path(), ".history.json.").empty()) << "a left temporary file is swept";
    // Further changes are kept on top of them.
    ASSERT_TRUE(append(reopened, 30));
    EXPECT_EQ(open_journaling(history).items, reopened.items);
    ASSERT_TRUE(fold_history_journal(reopened));
    EXPECT_EQ(ids_in_file(history), ids_of(reopened.items));
  }
}

// A rewrite takes the items a part at a time: a change between two parts, even one that keeps their number (a
// pin), is seen, and the rewrite begins again.
TEST(HistoryJournal, AChangeBetweenTwoPartsOfTheItemsARewriteTakesIsSeen) {
  JournaledHistory made;
  auto store = open_journaling(made.history);
  auto rewrite = begin_journal_rewrite(store);
  ASSERT_TRUE(rewrite);
  ASSERT_TRUE(take_journal_rewrite_items(store, *rewrite, 2));
  EXPECT_FALSE(rewrite->items_taken());
  EXPECT_FALSE(write_journal_rewrite(*rewrite)) << "a part of the items is not written";
  ASSERT_TRUE(toggle_pin(store, test_id(3)));
  EXPECT_FALSE(take_journal_rewrite_items(store, *rewrite, kAllItems));

  auto again = begin_journal_rewrite(store);
  ASSERT_TRUE(again);
  ASSERT_TRUE(take_journal_rewrite_items(store, *again, 2));
  ASSERT_TRUE(take_journal_rewrite_items(store, *again, kAllItems));
  EXPECT_TRUE(again->items_taken());
  EXPECT_EQ(again->items, store.items);
}

// A rewrite overtaken while it wrote (another write ended the journal, or another program changed history.json)
// is given up and leaves no file behind; fold_history_journal then writes what the store holds.
TEST(HistoryJournal, ARewriteOvertakenWhileItWroteIsGivenUp) {
  struct Case {
    const char* name;
    std::function<void(JournaledHistory&, HistoryFullStore&)> meanwhile;
    HistoryFullStoreErrorKind refusal;
    std::vector<std::string> ids;
  };
  const Case cases[] = {
      {"an item deleted",
       [](JournaledHistory&, HistoryFullStore& store) { ASSERT_TRUE(delete_item(store, test_id(10))); },
       HistoryFullStoreErrorKind::Conflict,
       {test_id(11), test_id(1), test_id(2), test_id(3)}},
      {"history.json changed elsewhere",
       [](JournaledHistory& made, HistoryFullStore&) {
         write_file(made.history,
                    write_json_pretty(json{stored_item(test_id(7)), stored_item(test_id(2)), stored_item(test_id(3))}));
       },
       HistoryFullStoreErrorKind::ConflictDuringWrite,
       {test_id(11), test_id(10), test_id(1), test_id(7), test_id(2), test_id(3)}},
      {"the journal ended and another begun on a document of the same bytes",
       [](JournaledHistory& made, HistoryFullStore& store) {
         // Unpinned, then the two copies deleted: history.json is written as it was, and three copies follow.
         ASSERT_TRUE(toggle_pin(store, test_id(2)));
         ASSERT_TRUE(delete_item(store, test_id(10)));
         ASSERT_TRUE(delete_item(store, test_id(11)));
         ASSERT_EQ(read_file(made.history), made.document);
         for (int copy = 40; copy < 43; ++copy) ASSERT_TRUE(append(store, copy));
       },
       HistoryFullStoreErrorKind::Conflict,
       {test_id(42), test_id(41), test_id(40), test_id(1), test_id(2), test_id(3)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    JournaledHistory made;
    auto store = open_journaling(made.history);
    auto rewrite = written_rewrite(store);
    ASSERT_TRUE(rewrite);
    c.meanwhile(made, store);
    auto finished = finish_journal_rewrite(store, *rewrite);
    ASSERT_FALSE(finished);
    EXPECT_EQ(finished.error().kind, c.refusal);
    rewrite.reset();
    EXPECT_TRUE(names_starting(made.folder.path(), ".history.json.").empty());

    ASSERT_TRUE(fold_history_journal(store));
    EXPECT_EQ(ids_of(store.items), c.ids);
    EXPECT_EQ(ids_in_file(made.history), c.ids);
    EXPECT_FALSE(fs::exists(made.journal));
    EXPECT_EQ(ids_of(open_journaling(made.history).items), c.ids);
  }
}

// The journal's lines as they have always been written: a checksum, then compact JSON with its keys in byte
// order. Journals left by earlier runs are read, and new lines are written the same way.
TEST(HistoryJournal, JournalLinesKeepTheirWrittenForm) {
  auto line = [](const std::string& payload) { return sha256_hex(payload) + " " + payload + "\n"; };
  const std::string document =
      write_json_pretty(json{stored_item(test_id(1)), stored_item(test_id(2)), stored_item(test_id(3))});
  const std::string named = fingerprint_text(fingerprint_of(document));
  auto header = [&](const std::string& fingerprint) {
    return line(R"({"Document":")" + fingerprint + R"(","HistoryJournal":1})");
  };
  auto insert = [&](int index, const json& item) {
    return line(R"({"Edits":[{"Insert":)" + std::to_string(index) + R"(,"Item":)" + write_json_compact(item) + "}]}");
  };
  {
    SCOPED_TRACE("read");
    struct Case {
      const char* name;
      std::string journal;
      std::vector<std::string> ids;
      size_t records;
    };
    const Case cases[] = {
        {"records onto their own document",
         header(named) + insert(0, stored_item(test_id(10), "ten")) +
             line(R"({"Edits":[{"Erase":2,"Id":")" + test_id(2) + R"("},{"Insert":1,"Item":)" +
                  write_json_compact(stored_item(test_id(11), "eleven")) + "}]}"),
         {test_id(10), test_id(11), test_id(1), test_id(3)},
         2},
        {"records after the rewrite that made this document",
         header(std::string(64, '0')) + insert(0, stored_item(test_id(10), "ten")) +
             line(R"({"Records":1,"Rewritten":")" + named + R"("})") + insert(0, stored_item(test_id(11), "eleven")),
         {test_id(11), test_id(1), test_id(2), test_id(3)},
         1},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      test::TempFolder folder;
      write_file(folder.path() / "history.json", document);
      write_file(folder.path() / "history.json.journal", c.journal);
      auto store = open_journaling(folder.path() / "history.json");
      EXPECT_EQ(ids_of(store.items), c.ids);
      EXPECT_TRUE(store.notices.empty()) << store.notices.front();
      ASSERT_TRUE(store.journal.has_value());
      EXPECT_EQ(store.journal->records, c.records);
      EXPECT_EQ(store.journal->bytes, c.journal.size());
    }
  }
  {
    SCOPED_TRACE("written");
    test::TempFolder folder;
    const fs::path history = folder.path() / "history.json";
    write_file(history, document);
    auto store = open_journaling(history);
    ASSERT_TRUE(append(store, 10));
    ASSERT_TRUE(toggle_pin(store, test_id(2)));
    ASSERT_TRUE(mark_journal_rewrite(store, fingerprint_of(document), 1));
    ASSERT_EQ(ids_of(store.items), (std::vector<std::string>{test_id(10), test_id(1), test_id(2), test_id(3)}));
    // The header names the data folder it was written in, by path and as a directory.
    struct stat status {};
    ASSERT_EQ(::stat(folder.path().c_str(), &status), 0);
    const std::string written_header =
        line(R"({"Document":")" + named + R"(","Folder":)" + write_json_compact(json(folder.path().string())) +
             R"(,"FolderId":[)" + std::to_string(status.st_dev) + "," + std::to_string(status.st_ino) +
             R"(],"HistoryJournal":1})");
    EXPECT_EQ(read_file(folder.path() / "history.json.journal"),
              written_header + insert(0, store.items[0].written()) +
                  line(R"({"Edits":[{"Erase":2,"Id":")" + test_id(2) + R"("},{"Insert":2,"Item":)" +
                       write_json_compact(store.items[2].written()) + "}]}") +
                  line(R"({"Records":1,"Rewritten":")" + named + R"("})"));
  }
}

}  // namespace
}  // namespace rararodar
