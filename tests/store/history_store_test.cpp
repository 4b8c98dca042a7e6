/*
 * Exercises the history store through its free functions against a real history.json in a
 * temporary folder. The calls work on one HistoryStore value that holds the path, the parsed
 * document and the bytes last persisted, so a test can compare memory with disk after a change.
 * Captures enter through append_history_item, then get pinned, deleted, cleared or trimmed. Where
 * a test edits the document by hand it saves it with write_history_document before the next store
 * call, which keeps file and memory in step. Failures are told apart by the kind in the returned
 * error.
 */
#include "store/history_store.h"
#include "store_test_support.h"

#include "common/json.h"

#include <gtest/gtest.h>

namespace rararodar {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::read_file;
using test::test_id;
using test::write_file;

constexpr std::string_view kTime = "2024-05-01T12:00:00";

// Starts with a path but no file and an empty document, so the first successful append in a test
// is also the one that creates history.json.
class HistoryStoreTest : public ::testing::Test {
 protected:
  void SetUp() override { store_.path = folder_.path() / "history.json"; }

  // True means an existing item was refreshed, false that a new one was inserted. An error also
  // gives false, but it fails the test at the EXPECT_TRUE, so a false in a passing test is an
  // insert.
  bool append(std::string_view text, int id, uint64_t max_items = 100) {
    auto refreshed = append_history_item(store_, text, test_id(id), kTime, max_items);
    EXPECT_TRUE(refreshed) << static_cast<int>(refreshed.error().kind);
    return refreshed.value_or(false);
  }

  // Ids in document order, which is newest first because captures go to the front.
  std::vector<std::string> ids() const {
    std::vector<std::string> out;
    for (const auto& item : store_.document) out.emplace_back(*item.id());
    return out;
  }

  test::TempFolder folder_;
  HistoryStore store_;
};

// The document is [2, 1] before the repeat of "same". Refreshing moves item 1 to the front with
// the new timestamp, but it keeps its id and its pin; test_id(3) goes unused.
TEST_F(HistoryStoreTest, CapturesAreInsertedOrRefreshed) {
  EXPECT_FALSE(append("same", 1));
  EXPECT_FALSE(append("other", 2));
  ASSERT_EQ(*toggle_history_pin(store_, test_id(1)), HistoryToggleResult::Toggled);
  auto refreshed = append_history_item(store_, "same", test_id(3), "2025-01-01T00:00:00", 100);
  EXPECT_TRUE(*refreshed);
  EXPECT_EQ(ids(), (std::vector<std::string>{test_id(1), test_id(2)}));
  EXPECT_EQ(*store_.document[0].timestamp(), "2025-01-01T00:00:00");
  EXPECT_TRUE(store_.document[0].is_pinned());

  // Equal to the text of a transformation item: a new item.
  json renamed = store_.document[1].json();
  renamed["TransformationName"] = "Upper";
  store_.document[1] = HistoryItem(renamed);
  ASSERT_TRUE(write_history_document(store_, store_.document));
  EXPECT_FALSE(append("other", 4));
  EXPECT_EQ(store_.document.size(), 3u);

  const auto written = read_file(store_.path);
  // The held bytes must equal the file exactly, with no line end after the closing bracket.
  EXPECT_EQ(written, *store_.persisted_bytes);
  EXPECT_EQ(written.back(), ']');
  EXPECT_NE(written.find("\"DataType\": 1,\n      \"FilePathsData\": null"), std::string::npos);
}

// Text length is counted in UTF-16 units, with 1,048,575 as the largest accepted value.
TEST_F(HistoryStoreTest, TextAndIdentityChecks) {
  const std::string longest(1'048'575, 'a');
  struct Case {
    const char* name;
    std::string text;
    std::string id;
    std::optional<HistoryStoreErrorKind> error;
  };
  // The astral case has 1,048,574 letters plus one character of two units, 1,048,576 in all, so it
  // is refused although it has only 1,048,575 characters. The nul case passes its length because a
  // plain literal would end at the nul.
  const Case cases[] = {
      {"longest text", longest, test_id(1), std::nullopt},
      {"one unit more", longest + "a", test_id(2), HistoryStoreErrorKind::InvalidText},
      {"astral character counts two units", longest.substr(1) + "\U0001F600", test_id(3), HistoryStoreErrorKind::InvalidText},
      {"empty", "", test_id(4), HistoryStoreErrorKind::InvalidText},
      {"nul", std::string("a\0b", 3), test_id(4), HistoryStoreErrorKind::InvalidText},
      {"escape", "a\x1b", test_id(4), HistoryStoreErrorKind::InvalidText},
      {"next line", "a\u0085", test_id(4), HistoryStoreErrorKind::InvalidText},
      {"tab and line ends", "a\tb\r\nc", test_id(5), std::nullopt},
      {"bad id", "x", "not-a-guid", HistoryStoreErrorKind::InvalidIdentity},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = append_history_item(store_, c.text, c.id, kTime, 100);
    EXPECT_EQ(result.has_value(), !c.error);
    if (!result && c.error) {
      EXPECT_EQ(result.error().kind, *c.error);
    }
  }
  // A timestamp with a space in place of the T is reported as an identity error, the same kind as
  // a malformed id.
  EXPECT_EQ(append_history_item(store_, "x", test_id(9), "2024-05-01 12:00:00", 100).error().kind,
            HistoryStoreErrorKind::InvalidIdentity);
  EXPECT_EQ(toggle_history_pin(store_, "x").error().kind, HistoryStoreErrorKind::InvalidIdentity);
  EXPECT_EQ(delete_history_item(store_, "x").error().kind, HistoryStoreErrorKind::InvalidIdentity);
  // An id that another item has in other letter case is refused by the document check.
  auto taken = append_history_item(store_, "new text", "00000000-0000-4000-8000-00000000000A", kTime, 100);
  ASSERT_TRUE(taken);
  auto repeated = append_history_item(store_, "newer", "00000000-0000-4000-8000-00000000000a", kTime, 100);
  EXPECT_EQ(repeated.error().kind, HistoryStoreErrorKind::InvalidItem);
}

TEST_F(HistoryStoreTest, TrimmingAndPinnedItems) {
  for (int id : {5, 4, 3, 2}) append("item " + std::to_string(id), id);
  ASSERT_TRUE(toggle_history_pin(store_, test_id(2)));
  ASSERT_TRUE(toggle_history_pin(store_, test_id(4)));
  // With [2, 3, 4, 5] stored and 2 and 4 pinned, a limit of three is used up by the new item and
  // the two pins, so both unpinned items go.
  append("new", 1, 3);
  EXPECT_EQ(ids(), (std::vector<std::string>{test_id(1), test_id(2), test_id(4)}));

  // Pinned items fill the limit: the new capture would vanish at once, so it is not saved.
  const auto before = read_file(store_.path);
  auto result = append_history_item(store_, "dropped", test_id(6), kTime, 2);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, HistoryStoreErrorKind::ItemNotKept);
  EXPECT_EQ(read_file(store_.path), before);
  // A refreshed capture still succeeds.
  EXPECT_TRUE(*append_history_item(store_, "item 4", test_id(7), kTime, 2));
}

TEST_F(HistoryStoreTest, PinDeleteClearAndOutsideChanges) {
  for (int id : {3, 2, 1}) append("item " + std::to_string(id), id);
  // An item without the IsPinned field counts as unpinned, so toggling it has to give a pinned
  // item.
  json unflagged = store_.document[0].json();
  unflagged.erase("IsPinned");
  store_.document[0] = HistoryItem(unflagged);
  ASSERT_TRUE(write_history_document(store_, store_.document));
  EXPECT_EQ(*toggle_history_pin(store_, "00000000-0000-4000-8000-000000000001"), HistoryToggleResult::Toggled);
  EXPECT_TRUE(store_.document[0].is_pinned());
  EXPECT_EQ(*toggle_history_pin(store_, test_id(9)), HistoryToggleResult::NotFound);
  EXPECT_EQ(*delete_history_item(store_, test_id(9)), HistoryDeleteResult::NotFound);
  EXPECT_EQ(*delete_history_item(store_, test_id(2)), HistoryDeleteResult::Deleted);
  // After item 2 is deleted only pinned item 1 and unpinned item 3 remain. Clearing therefore
  // removes one, and a second run finds nothing.
  EXPECT_EQ(*clear_unpinned_history(store_), 1u);
  EXPECT_EQ(*clear_unpinned_history(store_), 0u);
  EXPECT_EQ(list_history_entries(store_)->size(), 1u);

  // A valid empty history is still a change made behind the store's back. A missing file is
  // treated alike, and the refused toggle must not bring it back.
  write_file(store_.path, "[]");
  EXPECT_EQ(toggle_history_pin(store_, test_id(1)).error().kind, HistoryStoreErrorKind::ExternalChange);
  fs::remove(store_.path);
  EXPECT_EQ(toggle_history_pin(store_, test_id(1)).error().kind, HistoryStoreErrorKind::ExternalChange);
  EXPECT_FALSE(fs::exists(store_.path));

  // Created by someone else before the first write.
  HistoryStore fresh{folder_.path() / "other.json", {}, std::nullopt};
  // No persisted bytes means the store has not seen a file, so finding even an empty one is an
  // external change.
  write_file(fresh.path, "[]");
  EXPECT_EQ(append_history_item(fresh, "x", test_id(1), kTime, 5).error().kind, HistoryStoreErrorKind::ExternalChange);
}

TEST_F(HistoryStoreTest, MaximumAboveTheDocumentLimit) {
  std::vector<json> items;
  for (int i = 1; i <= 10'000; ++i) items.push_back(test::stored_item(test_id(i), "t" + std::to_string(i)));
  ASSERT_TRUE(write_history_document(store_, test::held_items(items)));
  // The caller's limit of 20,000 does not lift the document's own limit of 10,000: the new item
  // enters at the front and the last one, 10,000, drops out.
  EXPECT_FALSE(append("new", 20'000, 20'000));
  EXPECT_EQ(store_.document.size(), 10'000u);
  EXPECT_EQ(*store_.document.back().id(), test_id(9'999));
}

}  // namespace
}  // namespace rararodar
