/*
 * Opens history stores over documents that are damaged, linked, partly unreadable or left by
 * killed writers, and checks what is recovered and what stays on disk. Each test lays out files in
 * a temporary folder, calls open_history_full_store, then inspects the items, the notices and the
 * folder, often appending an item to see whether recording still works. Opening may move, replace
 * or delete files, so the bytes to compare with are captured beforehand.
 */
#include "store/history_document_recovery.h"
#include "store/history_full_store.h"
#include "store/history_full_store_operations.h"
#include "killed_writer.h"
#include "store_test_support.h"

#include "common/digest.h"
#include "common/json.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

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


// Directory iteration has no set order, so the names are sorted to make comparisons stable.
std::vector<std::string> names_starting(const fs::path& folder, std::string_view prefix) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    auto name = entry.path().filename().string();
    if (name.starts_with(prefix)) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Dereferences each id unchecked, so it fits only stores whose items all have one.
std::vector<std::string> ids_of(const HistoryFullStore& store) {
  std::vector<std::string> ids;
  for (const auto& item : store.items) ids.emplace_back(*item.id());
  return ids;
}

// The damage function creates history.json at the path it gets. The reason is the exact text
// expected between the parentheses of the notice.
struct DamageCase {
  const char* name;
  std::function<void(const fs::path&)> damage;
  const char* reason;
};

const DamageCase kDamages[] = {
    {"syntax error", [](const fs::path& p) { write_file(p, "[\n  {\"Id\": 1,,\n]"); }, "syntax error at line 2, column 12"},
    {"empty file", [](const fs::path& p) { write_file(p, ""); }, "the file is empty"},
    {"trailing text", [](const fs::path& p) { write_file(p, "[]\n\xFF\x1B[2J"); }, "text after the end of the document at line 2, column 1"},
    {"not a list", [](const fs::path& p) { write_file(p, "{}"); }, "not a list of items"},
    {"no valid item", [](const fs::path& p) { write_file(p, "[{\"Id\": \"x\"}]"); }, "no item in it can be read"},
    {"a folder", [](const fs::path& p) { fs::create_directory(p); }, "not a regular file"},
    {"too large", [](const fs::path& p) { fs::resize_file((write_file(p, "["), p), kHistoryDocumentMaxBytes + 1); },
     "larger than 64 MiB"},
};

// A damaged history.json is set aside under a name of its own, the valid safety copy takes its place, and
// recording goes on.
TEST(HistoryDocumentRecovery, DamagedDocumentIsSetAsideAndTheSafetyCopyOpened) {
  for (const auto& c : kDamages) {
    SCOPED_TRACE(c.name);
    test::TempFolder folder;
    const fs::path history = folder.path() / "history.json";
    const std::string backup = write_json_pretty(json{stored_item(test_id(1)), stored_item(test_id(2), "b")});
    write_file(folder.path() / "history.json.bak", backup);
    c.damage(history);
    // Taken before the open, which moves the damaged document away. The folder case has no bytes
    // to read, so there only the set-aside name is checked.
    const bool regular = fs::is_regular_file(history);
    const std::string damaged = regular ? read_file(history) : "";

    auto store = open_history_full_store(history);
    ASSERT_TRUE(store) << describe(store.error());
    EXPECT_EQ(ids_of(*store), (std::vector<std::string>{test_id(1), test_id(2)}));
    // The safety copy is taken over byte for byte, not parsed and written out again.
    EXPECT_EQ(read_file(history), backup);
    auto aside = names_starting(folder.path(), "history.json.corrupt.");
    ASSERT_EQ(aside.size(), 1u);
    if (regular) {
      EXPECT_EQ(read_file(folder.path() / aside[0]), damaged);
    }
    // The whole notice is compared, including the generated set-aside name, so a change of its
    // wording has to be made here too.
    ASSERT_EQ(store->notices.size(), 1u);
    EXPECT_EQ(store->notices[0], std::string("history.json is damaged (") + c.reason + "); it was set aside as " +
                                     aside[0] + " and the safety copy history.json.bak was opened");
    EXPECT_TRUE(append_item(*store, test_id(3), kTime, test::text_data("new"), nullptr, kCapture, 100));
  }
}

TEST(HistoryDocumentRecovery, WithoutAValidSafetyCopyTheHistoryStartsEmpty) {
  // The empty string stands for no safety copy at all, since no file is written for it. The second
  // is a syntax error, and the third parses but holds no item that can be read.
  for (const char* backup : {"", "[", "[{\"Id\": 1}]"}) {
    SCOPED_TRACE(backup);
    test::TempFolder folder;
    const fs::path history = folder.path() / "history.json";
    if (*backup) write_file(folder.path() / "history.json.bak", backup);
    write_file(history, "[{");
    auto store = open_history_full_store(history);
    ASSERT_TRUE(store) << describe(store.error());
    EXPECT_TRUE(store->items.empty());
    ASSERT_EQ(store->notices.size(), 1u);
    EXPECT_NE(store->notices[0].find("; there is no valid safety copy, so the history starts empty"), std::string::npos);
    // The damaged document is set aside even when nothing can take its place.
    EXPECT_EQ(names_starting(folder.path(), "history.json.corrupt.").size(), 1u);
    EXPECT_TRUE(append_item(*store, test_id(3), kTime, test::text_data("new"), nullptr, kCapture, 100));
  }
}

// Another program's lone surrogate escape in one item spoils neither the document nor its safety copy.
TEST(HistoryDocumentRecovery, ALoneSurrogateInOneItemIsReadAsAReplacementCharacter) {
  test::TempFolder folder;
  const fs::path history = folder.path() / "history.json";
  json items = json::array();
  for (int n = 1; n <= 200; ++n) items.push_back(stored_item(test_id(n), "item " + std::to_string(n)));
  std::string text = write_json_pretty(items);
  // The quotes are part of the search, so it matches the whole text of item 100 and nothing longer
  // or shorter. The escape put in takes exactly four hex digits, d800, and the 100 after it
  // remains ordinary text.
  const std::string odd = "\"item 100\"";
  text.replace(text.find(odd), odd.size(), "\"item \\ud800100\"");
  write_file(history, text);
  write_file(folder.path() / "history.json.bak", text);

  auto store = open_history_full_store(history);
  ASSERT_TRUE(store) << describe(store.error());
  ASSERT_EQ(store->items.size(), 200u);
  // Index 99 is item 100. The expected text is split into two literals because a hex escape in C++
  // takes in every hex digit that follows, and would swallow the 100.
  EXPECT_EQ(store->items[99].json()["OriginalClipboardData"]["TextData"],
            "item \xEF\xBF\xBD"
            "100");
  EXPECT_TRUE(store->notices.empty());
  EXPECT_TRUE(names_starting(folder.path(), "history.json.corrupt.").empty());
  // Reading the odd escape does not rewrite the document: the file still has its original bytes
  // until the append.
  EXPECT_EQ(read_file(history), text);
  EXPECT_TRUE(append_item(*store, test_id(201), kTime, test::text_data("new"), nullptr, kCapture, 1000));
  // A second open reads the result back from disk: the 200 items, the odd one included, and the
  // new one.
  EXPECT_EQ(open_history_full_store(history)->items.size(), 201u);
}

// The images of items that only the set-aside copy still names are kept with it.
TEST(HistoryDocumentRecovery, ImagesNamedOnlyByTheSetAsideCopyStay) {
  test::TempFolder folder;
  const fs::path history = folder.path() / "history.json";
  {
    // The store goes out of scope before its files are altered by hand, and a new one then opens
    // them.
    auto store = open_history_full_store(history);
    ASSERT_TRUE(store);
    ASSERT_TRUE(append_item(*store, test_id(1), kTime, test::image_data(2, 2, 1), nullptr, kCapture, 100));
    ASSERT_TRUE(append_item(*store, test_id(2), kTime, test::image_data(2, 2, 2), nullptr, kCapture, 100));
  }
  // Counts the folder's entries anew at each call, so one lambda serves before and after the
  // recovery.
  auto images = [&] {
    auto entries = fs::directory_iterator(folder.path() / "Images");
    return static_cast<size_t>(std::distance(fs::begin(entries), fs::end(entries)));
  };
  ASSERT_EQ(images(), 2u);
  auto bytes = read_file(history);
  write_file(history, bytes.substr(0, bytes.size() - 3));  // cut short: the .bak names only the first image
  fs::remove(folder.path() / "history.json.written");      // written before the store kept its last write

  auto store = open_history_full_store(history);
  ASSERT_TRUE(store) << describe(store.error());
  EXPECT_EQ(ids_of(*store), std::vector<std::string>{test_id(1)});
  // The recovered list no longer has item 2, yet its image stays.
  EXPECT_EQ(images(), 2u);
  // The text adds no image and item 4 adds one, so the count goes from 2 to 3. Had a save after
  // the recovery dropped the image of item 2, it would be 2.
  ASSERT_TRUE(append_item(*store, test_id(3), kTime, test::text_data("later"), nullptr, kCapture, 100));
  ASSERT_TRUE(append_item(*store, test_id(4), kTime, test::image_data(1, 1, 4), nullptr, kCapture, 100));
  EXPECT_EQ(images(), 3u);
}

// A link in place of the document is not damage but a refusal: nothing is moved.
TEST(HistoryDocumentRecovery, LinkedDocumentIsStillRefused) {
  test::TempFolder folder;
  test::TempFolder elsewhere;
  // The target is itself a broken document, so following the link would lead to the recovery path
  // instead of the refusal expected here.
  write_file(elsewhere.path() / "target.json", "[");
  fs::create_symlink(elsewhere.path() / "target.json", folder.path() / "history.json");
  auto refused = open_history_full_store(folder.path() / "history.json");
  ASSERT_FALSE(refused);
  EXPECT_EQ(describe(refused.error()), "invalid: " + (folder.path() / "history.json").string() + " is a symbolic link");
  EXPECT_TRUE(fs::is_symlink(folder.path() / "history.json"));
  EXPECT_TRUE(names_starting(folder.path(), "history.json.corrupt.").empty());
}

// One good item and one the lenient reader refuses (test_id(9)); returns the bytes written.
std::string write_document_with_a_refused_item(const fs::path& history) {
  auto bad = stored_item(test_id(9));
  // A string in place of the boolean is enough for the refusal. The Id stays valid, so a test can
  // search the document for it.
  bad["IsPinned"] = "no";
  std::string bytes = write_json_pretty(json{stored_item(test_id(1)), bad});
  write_file(history, bytes);
  return bytes;
}

// Items the reader refuses would vanish from every copy after two rewrites: the document as it was is
// kept beside the store first, once per document.
TEST(HistoryDocumentRecovery, RefusedItemsAreKeptAsideBeforeAnyRewrite) {
  test::TempFolder folder;
  const fs::path history = folder.path() / "history.json";
  const std::string original = write_document_with_a_refused_item(history);

  auto store = open_history_full_store(history);
  ASSERT_TRUE(store) << describe(store.error());
  // The name comes from the content: the first 16 hex digits of the SHA-256 of the document's
  // bytes. The same bytes lead to the same name, so a second open finds the copy already there.
  const std::string copy = "history.json.rejected." + sha256_hex(original).substr(0, 16);
  EXPECT_EQ(names_starting(folder.path(), "history.json.rejected."), std::vector<std::string>{copy});
  EXPECT_EQ(read_file(folder.path() / copy), original);
  ASSERT_EQ(store->notices.size(), 1u);
  EXPECT_NE(store->notices[0].find("kept as " + copy), std::string::npos);

  // Opening the same document again keeps the one copy.
  store = open_history_full_store(history);
  ASSERT_TRUE(store);
  EXPECT_EQ(names_starting(folder.path(), "history.json.rejected.").size(), 1u);

  // Two saves, because after only one the safety copy could still hold the refused item. Then the
  // copy kept aside has to be the one that still has it, unchanged.
  ASSERT_TRUE(append_item(*store, test_id(2), kTime, test::text_data("a"), nullptr, kCapture, 100));
  ASSERT_TRUE(append_item(*store, test_id(3), kTime, test::text_data("b"), nullptr, kCapture, 100));
  EXPECT_EQ(read_file(history).find(test_id(9)), std::string::npos);
  EXPECT_EQ(read_file(folder.path() / copy), original);
}

// A folder under the copy's name keeps the copy from being written. The open still succeeds and
// gives a notice, but appending fails and the document keeps its bytes, the refused item among
// them.
TEST(HistoryDocumentRecovery, NoRewriteDropsRefusedItemsWhileNoCopyCanBeKept) {
  test::TempFolder folder;
  const fs::path history = folder.path() / "history.json";
  const std::string original = write_document_with_a_refused_item(history);
  // Something else holds the copy's name.
  fs::create_directory(folder.path() / ("history.json.rejected." + sha256_hex(original).substr(0, 16)));

  auto store = open_history_full_store(history);
  ASSERT_TRUE(store) << describe(store.error());
  ASSERT_EQ(store->notices.size(), 1u);
  EXPECT_NE(store->notices[0].find("the history is not changed until it can be"), std::string::npos);
  EXPECT_FALSE(append_item(*store, test_id(2), kTime, test::text_data("a"), nullptr, kCapture, 100));
  EXPECT_EQ(read_file(history), original);
}

// Also matches the temporary file of the .bak, whose name has the same beginning. A folder that
// cannot be opened gives false, since the error code takes the place of an exception.
bool holds_temporary_history(const fs::path& folder) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(".history.json.") && name.ends_with(".tmp")) return true;
  }
  return false;
}

// A writer killed mid-write leaves a temporary file as large as the document; the next open removes the
// store's own temporary names and nothing else.
TEST(HistoryDocumentRecovery, TemporaryFilesOfAKilledWriterAreSweptAtOpen) {
  test::TempFolder folder;
  const fs::path history = folder.path() / "history.json";
  {
    auto store = open_history_full_store(history);
    ASSERT_TRUE(store);
    // The child inherits the open store and appends in an endless loop, so it does not return into
    // the test framework; only the kill ends it.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The large text makes each save long enough to be caught in the middle, and the round
      // number appended to it makes every text different.
      const std::string big(200'000, 'x');
      for (int round = 1;; ++round) {
        (void)append_item(*store, test_id(round), kTime, test::text_data(big + std::to_string(round)), nullptr,
                          kCapture, 20);
      }
    }
    // Killed while a save's temporary file is there, as a writer killed mid-write leaves it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!holds_temporary_history(folder.path()) && std::chrono::steady_clock::now() < deadline) ::usleep(1000);
    ::kill(child, SIGKILL);
    // Waiting for the child makes sure that it has ended before the folder is filled and opened
    // again.
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
  }
  const std::string guid = "01234567-89AB-4CDE-8F01-23456789ABCD";
  const std::string swept[] = {".history.json." + guid + ".tmp", ".history.json.bak." + guid + ".tmp",
                               ".history.json.undo." + guid + ".tmp"};
  // Each of these misses one part of the pattern: the first belongs to another document, the
  // second has no GUID in the middle, and the third lacks the leading dot.
  const std::string kept[] = {".settings.json." + guid + ".tmp", ".history.json.notaguid.tmp", "history.json." + guid + ".tmp"};
  for (const auto& name : swept) write_file(folder.path() / name, std::string(1000, 'x'));
  for (const auto& name : kept) write_file(folder.path() / name, "x");
  const fs::path ledgers = folder.path() / "HistoryAssetLedger";
  write_file(ledgers / ("." + guid + ".json." + guid + ".tmp"), "{");

  auto store = open_history_full_store(history);
  ASSERT_TRUE(store) << describe(store.error());
  // Walks the subfolders too, because one of the planted files lies in the ledger folder. This
  // also catches whatever temporary file the killed child left under a GUID that the test cannot
  // know.
  for (const auto& entry : fs::recursive_directory_iterator(folder.path())) {
    auto name = entry.path().filename().string();
    if (name.ends_with(".tmp") && std::find(std::begin(kept), std::end(kept), name) == std::end(kept)) {
      ADD_FAILURE() << "left over: " << entry.path();
    }
  }
  for (const auto& name : kept) EXPECT_TRUE(fs::exists(folder.path() / name)) << name;
  EXPECT_TRUE(append_item(*store, test_id(100), kTime, test::text_data("after"), nullptr, kCapture, 20));
}

// A writer killed at any moment of its saves leaves history.json and its .bak whole, and history.json holds
// every copy the writer had been told was saved. The kills fall at different points of the write.
TEST(HistoryDocumentRecovery, KilledWritersLeaveBothDocumentsWholeAndLoseNoSavedCopy) {
  test::TempFolder folder;
  const fs::path history = folder.path() / "history.json";
  test::write_history_for_killed_writers(history);
  // All rounds share one folder, so each writer starts from what the killed one before it left.
  // The delay grows by 37 ms a round, from 0 to 259 ms.
  for (int round = 0; round < 8; ++round) {
    // Every save rewrites history.json here; the journal's own killed writers are its tests'.
    const auto writer = test::kill_a_writer(history, round, std::chrono::microseconds(round * 37'000),
                                            [](HistoryFullStore& store) { store.journal_from_bytes = SIZE_MAX; });
    // Has to come before the last saved number is taken, because back() on an empty list is
    // undefined.
    ASSERT_TRUE(writer.ran) << "the writer never saved or stopped on its own in round " << round;
    const int last = writer.saved.back();

    // The files are read directly, not through an open, which could set a damaged document aside
    // and so hide the damage.
    auto document = read_history_entries(read_file(history));
    ASSERT_TRUE(document) << "history.json after round " << round;
    const fs::path backup = history.string() + ".bak";
    // The .bak only has to be readable. It may be a save behind, so the last saved copy is looked
    // for in history.json alone.
    EXPECT_TRUE(read_history_entries(read_file(backup))) << ".bak after round " << round;
    const bool kept =
        std::ranges::any_of(*document, [&](const HistoryEntry& entry) { return entry.id() == test_id(last); });
    EXPECT_TRUE(kept) << "the saved copy " << last << " is missing after round " << round;
  }
  EXPECT_TRUE(open_history_full_store(history));
}

}  // namespace
}  // namespace rararodar
