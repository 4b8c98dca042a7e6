/*
 * Checks that the long texts of a history item, held in memory as binary JSON values, give back
 * the same string wherever they are read, described or written. Items are built plain, put through
 * HistoryItem to make them compact, and the two forms are compared whole, by prefix and by
 * description. The last test follows one text through the store's journal, document, undo copy and
 * a reopening.
 */
#include "store/compact_item_text.h"
#include "store/clipboard_content_description.h"
#include "store/history_document.h"
#include "store/history_full_store.h"
#include "store/history_full_store_operations.h"
#include "store/history_item.h"
#include "store/stored_clipboard_data.h"
#include "store_test_support.h"

#include "common/json.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace rararodar {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// About `bytes` of varied lines, as copied text is.
std::string lines_of_text(size_t bytes, std::string_view word = "notes") {
  // Whole lines are added until the size is reached, so the result can be up to one line longer
  // than asked; a caller that needs an exact size cuts it. The changing numbers keep the lines
  // distinct while the repeated words still compress well.
  std::string text;
  for (int line = 0; text.size() < bytes; ++line) {
    text += "line " + std::to_string(line) + ": the " + std::string(word) + " of " + std::to_string(line * 37) + "\n";
  }
  return text;
}

// Text that does not shrink: random letters of the whole byte range of base64.
std::string random_base64(size_t bytes) {
  static constexpr std::string_view kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  // The fixed seed gives the same text on each run. With 64 letters a byte carries 6 bits, so
  // packing cannot bring the text much below three quarters of its size, well above the half that
  // the test below takes as shrunk.
  std::mt19937 random(7);
  std::string text(bytes, 'A');
  for (auto& c : text) c = kLetters[random() % kLetters.size()];
  return text;
}

// Both records get the same contents, so one item has four places where a long text can be made
// compact: TextData and HtmlData in each record.
json item_with(const std::string& text, const std::string& html) {
  json item = test::stored_item(test::test_id(1), text);
  item["OriginalClipboardData"]["HtmlData"] = html;
  item["ResultClipboardData"] = item["OriginalClipboardData"];
  return item;
}

// Returns a reference into `item`, which must outlive it. Both keys must exist, because the const
// subscript of nlohmann::json does not add a missing one.
const json& original_text_of(const json& item) { return item["OriginalClipboardData"]["TextData"]; }
// The item as the store holds it, its long texts compact, in the form the readers see.
json compacted(const json& plain) {
  HistoryItem item(plain);
  item.compact_texts();
  return item.json();
}

json original_text_of(const HistoryItem& item) { return item.json()["OriginalClipboardData"]["TextData"]; }

TEST(CompactItemText, LongTextsAreHeldCompactAndComeBackWhole) {
  struct Case {
    const char* name;
    std::string text;
    // `compact` tells whether the value turns binary, `shrinks` whether it then takes less than
    // half the size of the text. They differ for random text, which is held as binary without
    // getting smaller.
    bool compact;
    bool shrinks;
  };
  // The size limit is inclusive: a text of exactly kCompactTextFromBytes is made compact and one
  // byte less stays a string. These two rows are cut from ASCII lines, so the cut cannot split a
  // character.
  const std::vector<Case> cases = {
      {"long lines", lines_of_text(30 * 1024), true, true},
      {"long Japanese", lines_of_text(8 * 1024, "東京の資料"), true, true},
      {"just long enough", lines_of_text(kCompactTextFromBytes + 40).substr(0, kCompactTextFromBytes), true, true},
      {"just too short", lines_of_text(kCompactTextFromBytes).substr(0, kCompactTextFromBytes - 1), false, false},
      {"random base64, held as it is", random_base64(30 * 1024), true, false},
      {"empty", "", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const json plain = item_with(c.text, c.text);
    const json item = compacted(plain);
    for (const char* record : {"OriginalClipboardData", "ResultClipboardData"}) {
      for (const char* field : {"TextData", "HtmlData"}) {
        const json& value = item[record][field];
        EXPECT_EQ(value.is_binary(), c.compact) << record << " " << field;
        if (value.is_binary()) {
          EXPECT_EQ(value.get_binary().size() < c.text.size() / 2, c.shrinks);
        }
        EXPECT_TRUE(is_stored_text(value));
        EXPECT_EQ(stored_text(value), c.text);
      }
    }
    // An item built from values that are already compact must recognize them. Its written form is
    // the plain item again, byte for byte once serialized, and a second compaction reports that
    // nothing changed.
    HistoryItem held(item);
    EXPECT_EQ(held.has_compact_texts(), c.compact);
    EXPECT_EQ(held.written(), plain);
    EXPECT_EQ(write_json_pretty(held.written()), write_json_pretty(plain));
    EXPECT_FALSE(held.compact_texts());
    EXPECT_EQ(held.json(), item);
  }
}

TEST(CompactItemText, APrefixEndsOnAWholeCharacterAndSaysWhenItIsTheWholeText) {
  const std::string text = lines_of_text(6 * 1024, "東京の資料");
  const json item = compacted(item_with(text, text));
  const json& value = original_text_of(item);
  ASSERT_TRUE(value.is_binary());
  // The first line opens with 12 ASCII bytes, then characters of 3 bytes end at 15, 18 and 21. A
  // request for 20 therefore gives 18 bytes, while 21 and 22 both give 21. The sizes around
  // text.size() check where `whole` turns true.
  for (size_t bytes : {size_t{0}, size_t{1}, size_t{20}, size_t{21}, size_t{22}, size_t{4096}, text.size() - 1,
                       text.size(), text.size() + 10}) {
    SCOPED_TRACE(bytes);
    auto prefix = stored_text_prefix(value, bytes);
    ASSERT_TRUE(prefix);
    EXPECT_EQ(prefix->whole, bytes >= text.size());
    EXPECT_LE(prefix->text.size(), bytes);
    EXPECT_GE(prefix->text.size() + 2, std::min(bytes, text.size()));  // never more than one character short
    EXPECT_TRUE(text.starts_with(prefix->text));
    // The text goes on with the start of a character.
    if (!prefix->whole) {
      // Bytes of the form 10xxxxxx continue a UTF-8 character, so the byte after the prefix must
      // not be one.
      EXPECT_NE(static_cast<unsigned char>(text[prefix->text.size()]) & 0xC0, 0x80);
    }
  }
  // A number is no text, and neither is a binary value that the store did not make; both give no
  // result instead of garbage or an exception.
  EXPECT_EQ(stored_text_prefix(json(42), 10), std::nullopt);
  EXPECT_EQ(stored_text(json::binary({1, 2, 3})), std::nullopt);
}

TEST(CompactItemText, ACompactTextDescribesAsItsString) {
  const std::vector<std::string> texts = {
      lines_of_text(10 * 1024),
      std::string(5000, ' ') + std::string(3000, '\n') + lines_of_text(4 * 1024),  // the preview starts past 4 KiB
      lines_of_text(3 * 1024, "資料") + std::string(3000, ' '),
  };
  for (const auto& text : texts) {
    const json plain = item_with(text, "<b>" + text + "</b>");
    const json record = plain["OriginalClipboardData"];
    json item = compacted(plain);
    ASSERT_TRUE(original_text_of(item).is_binary());
    EXPECT_EQ(describe_clipboard_content(item["OriginalClipboardData"], kHistoryDescriptionLimit),
              describe_clipboard_content(record, kHistoryDescriptionLimit));
    // Without a text the description comes from the HTML, which is compact as well here; its tags
    // stay in the preview.
    item["OriginalClipboardData"]["TextData"] = nullptr;
    EXPECT_EQ(describe_clipboard_content(item["OriginalClipboardData"], kHistoryDescriptionLimit),
              one_line_preview("<b>" + text + "</b>", kHistoryDescriptionLimit));
  }
}

// The exception guards against loss of data: a compact item has to go through
// HistoryItem::written() before it is serialized.
TEST(CompactItemText, AWriterRefusesABinaryValueInsteadOfWritingItAsNull) {
  const json item = compacted(item_with(lines_of_text(8 * 1024), ""));
  EXPECT_THROW(write_json_compact(item), json::exception);
  EXPECT_THROW(write_json_pretty(item), json::exception);
}

// The long texts of the history's items are compact in memory, and every file the store writes holds them whole.
TEST(CompactItemText, TheStoreWritesAndReadsBackTheLongTextsItHoldsCompact) {
  test::TempFolder folder;
  const fs::path history = folder.path() / "history.json";
  const std::string long_text = lines_of_text(40 * 1024, "会議 notes");
  test::write_file(history, write_json_pretty(json::array({test::stored_item(test::test_id(1), "short")})));
  {
    auto store = open_history_full_store(history);
    ASSERT_TRUE(store) << describe(store.error());
    // Sends the append to the journal however small the document is, so that the journal's copy of
    // the text can be checked first.
    store->journal_from_bytes = 0;
    ASSERT_TRUE(append_item(*store, test::test_id(2), test::kTime, test::text_data(long_text), nullptr,
                            test::kCapture, 100));
    ASSERT_TRUE(original_text_of(store->items.front()).is_binary());
    // dump() gives the text as a JSON string, with quotes and escaped line breaks, which is how it
    // stands in the journal.
    EXPECT_NE(test::read_file(store->journal_path()).find(json(long_text).dump()), std::string::npos);
    // Folding moves the journal's entries into history.json, where the newest item comes first,
    // hence index 0 below.
    ASSERT_TRUE(fold_history_journal(*store));
    auto written = read_json(test::read_file(history), JsonReadOptions{.max_bytes = size_t{64} << 20});
    ASSERT_TRUE(written);
    EXPECT_EQ(written->at(0)["OriginalClipboardData"]["TextData"], long_text);
    // A delete writes the items it removes into the undo copy.
    ASSERT_TRUE(delete_item(*store, test::test_id(2)));
    auto undo = read_json(test::read_file(store->undo_path()), JsonReadOptions{.max_bytes = size_t{64} << 20});
    ASSERT_TRUE(undo);
    EXPECT_EQ(undo->at(0)["OriginalClipboardData"]["TextData"], long_text);
    // Puts the deleted item back, so the reopened store must hold two items with the long one in
    // front.
    ASSERT_TRUE(undo_removal(*store));
  }
  auto store = open_history_full_store(history);
  ASSERT_TRUE(store) << describe(store.error());
  ASSERT_EQ(store->items.size(), 2u);
  // Opening leaves the texts as read; they are compacted a few items at a time.
  EXPECT_TRUE(original_text_of(store->items.front()).is_string());
  // The first call finds the long text. The second has nothing left to do, because the other
  // item's "short" stays a string.
  EXPECT_TRUE(compact_store_texts(*store, 1));
  EXPECT_FALSE(compact_store_texts(*store, 1));
  ASSERT_TRUE(original_text_of(store->items.front()).is_binary());
  auto data = read_stored_clipboard_data(store->items.front().json()["OriginalClipboardData"], store->images_dir);
  ASSERT_TRUE(data);
  EXPECT_EQ(data->text(), long_text);
  auto entries = list_entries(*store);
  ASSERT_TRUE(entries);
  EXPECT_EQ(entries->front().description(), one_line_preview(long_text, kHistoryDescriptionLimit));
  EXPECT_TRUE(entries->front().has_text);
  auto detail = history_item_detail_text(store->items, test::test_id(2));
  ASSERT_TRUE(detail);
  // Comparing the first 200 bytes leaves open how much of a long text the detail shows.
  EXPECT_TRUE(detail->starts_with("--- Text ---\n" + long_text.substr(0, 200))) << detail->substr(0, 300);
}

}  // namespace
}  // namespace rararodar
