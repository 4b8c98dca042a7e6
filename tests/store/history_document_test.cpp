/*
 * Checks the readers that turn a stored history document into list entries, and the helpers that
 * describe, search and filter its items. Document tests hand whole JSON texts to the strict and
 * the lenient reader and compare the kind and index of the error, or what was kept. Item and
 * record tests work on single JSON values, mostly as tables whose rows are run in a loop and named
 * on failure. Results are checked with ASSERT before their value or error is used wherever a later
 * line depends on it. No test leaves anything behind for another, so they may run in any order.
 */
#include "store/clipboard_content_description.h"
#include "store/history_document.h"
#include "store/history_list_helpers.h"
#include "store/item_text_checks.h"
#include "store/list_element_reader.h"
#include "store/stored_record_summary.h"
#include "store_test_support.h"

#include "common/json.h"

#include <gtest/gtest.h>

#include <functional>

namespace rararodar {
namespace {

using nlohmann::json;
using test::stored_item;
using test::test_id;

// Wraps the items in one root array in the order given, so an item's place in the vector is the
// index an InvalidItem error reports.
std::string document_of(const std::vector<json>& items) { return write_json_pretty(json(items)); }

// An array without items is a valid empty history. It differs from an array whose items are all
// bad, which the lenient reader refuses.
TEST(HistoryDocumentReaders, EmptyArrayGivesNothingFromBoth) {
  EXPECT_TRUE(read_history_entries("[]")->empty());
  EXPECT_TRUE(read_history_document_lenient("[]")->entries.empty());
}

// The strict reader fails the whole document at its first bad item; the lenient one drops bad
// items and keeps the rest, but fails too when nothing is left. For bad then good, strict reports
// index 0 and lenient returns the one item with id 3.
TEST(HistoryDocumentReaders, StrictAndLenientDisagreeOnlyAboutBadItems) {
  auto bad = stored_item(test_id(2));
  // Only the type of this field is wrong, and that alone makes the item invalid; the id stays well
  // formed.
  bad["IsPinned"] = "true";
  // Ids are compared without regard to letter case, so these two are duplicates. The second one is
  // at fault: strict reports index 1, and lenient keeps the first with its own spelling.
  auto lower = stored_item("abcdef00-0000-4000-8000-000000000001");
  auto upper = stored_item("ABCDEF00-0000-4000-8000-000000000001");
  struct Case {
    const char* name;
    std::vector<json> items;
    uint64_t strict_index;       // InvalidItem index from the strict reader
    std::vector<std::string> lenient_ids;  // empty: the lenient reader refuses too
  };
  const Case cases[] = {
      {"ids differing in case", {lower, upper}, 1, {lower["Id"]}},
      {"bad then good", {bad, stored_item(test_id(3))}, 0, {test_id(3)}},
      {"good then bad", {stored_item(test_id(3)), bad}, 1, {test_id(3)}},
      {"only bad", {bad}, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto bytes = document_of(c.items);
    auto strict = read_history_entries(bytes);
    ASSERT_FALSE(strict);
    EXPECT_EQ(strict.error().kind, HistoryStoreErrorKind::InvalidItem);
    EXPECT_EQ(strict.error().index, c.strict_index);
    auto lenient = read_history_document_lenient(bytes);
    if (c.lenient_ids.empty()) {
      ASSERT_FALSE(lenient);
      EXPECT_EQ(lenient.error().kind, HistoryStoreErrorKind::InvalidItem);
      // A refused document has an error and no value, so the checks below must not run for it.
      continue;
    }
    ASSERT_TRUE(lenient);
    ASSERT_EQ(lenient->entries.size(), c.lenient_ids.size());
    // The two lists run in parallel: the entry and the item at one index must describe the same
    // stored item, so a dropped item has to be missing from both.
    ASSERT_EQ(lenient->items.size(), c.lenient_ids.size());
    for (size_t i = 0; i < c.lenient_ids.size(); ++i) {
      EXPECT_EQ(lenient->entries[i].id(), c.lenient_ids[i]);
      EXPECT_EQ(*lenient->items[i].id(), c.lenient_ids[i]);
    }
  }
}

// The limit is inclusive: 10,000 items are read, 10,001 are refused by both readers.
TEST(HistoryDocumentReaders, ItemCountLimit) {
  std::vector<json> items;
  for (int i = 0; i < 10'000; ++i) items.push_back(stored_item(test_id(i), "t"));
  auto full = read_history_entries(write_json_compact(json(items)));
  ASSERT_TRUE(full);
  EXPECT_EQ(full->size(), 10'000u);
  // The count is checked before any item is read.
  std::string over = "[0";
  // One leading 0 and 10,000 more make 10,001 elements. None of them is an object, so reading
  // items first would give InvalidItem at index 0 instead of TooManyItems.
  for (int i = 0; i < 10'000; ++i) over += ",0";
  over += "]";
  EXPECT_EQ(read_history_entries(over).error().kind, HistoryStoreErrorKind::TooManyItems);
  EXPECT_EQ(read_history_document_lenient(over).error().kind, HistoryStoreErrorKind::TooManyItems);

}

TEST(HistoryDocumentReaders, ByteLimit) {
  // Exactly 64 MiB reaches the parser (which stops at the first byte); one byte more is refused unparsed.
  std::string at_limit = "x" + std::string(kHistoryDocumentMaxBytes - 1, ' ');
  // The error kind shows which check answered: Json means the text got as far as the parser,
  // TooLarge that its length alone was enough.
  EXPECT_EQ(read_history_entries(at_limit).error().kind, HistoryStoreErrorKind::Json);
  EXPECT_EQ(read_history_document_lenient(at_limit).error().kind, HistoryStoreErrorKind::Json);
  at_limit.push_back(' ');
  EXPECT_EQ(read_history_entries(at_limit).error().kind, HistoryStoreErrorKind::TooLarge);
  EXPECT_EQ(read_history_document_lenient(at_limit).error().kind, HistoryStoreErrorKind::TooLarge);
}

// Large documents are parsed element by element; the result and every fault must be the same as from one
// sequential parse.
TEST(HistoryDocumentReaders, LargeDocumentsParseAsOne) {
  std::vector<json> items;
  for (int i = 0; i < 3'000; ++i) {
    // The text holds a quote, brackets, a comma, a brace, a backslash and a character of several
    // bytes. Code that looks for the end of an element must not take any of these, inside a
    // string, for structure.
    items.push_back(stored_item(test_id(i), "text \"],[{\\ \u3042 " + std::string(400, 'a' + i % 26)));
  }
  // Inside the root array and the item object, 120 arrays make a depth of 122, still within the
  // limit, so this document must parse.
  items[7]["Nested"] = json::parse(std::string(120, '[') + std::string(120, ']'));
  const std::string text = write_json_pretty(json(items));
  // 3,000 items with 400 letters each come to over 1.2 million bytes, above the 1,048,576 asked
  // for here. A smaller document would not serve a test about large ones.
  ASSERT_GT(text.size(), 1u << 20);
  JsonReadOptions sequential;
  // The reference parse gets the history's own byte limit, so that a limit of its own cannot
  // decide the comparison.
  sequential.max_bytes = kHistoryDocumentMaxBytes;
  auto expected = read_json(text, sequential);
  ASSERT_TRUE(expected);
  EXPECT_EQ(*parse_history_json(text), *expected);

  // The first two faults concern the root array and not any one element; the other two lie deep in
  // the text, far from its start. The third replaces one byte, so everything after it keeps its
  // offset.
  const std::string faults[] = {
      text.substr(0, text.size() - 1),                                   // unclosed array
      text + ",",                                                        // trailing content
      text.substr(0, 200'000) + "\x01" + text.substr(200'001),          // control character in a string
      text.substr(0, 500'000) + "}" + text.substr(500'000),              // stray bracket
  };
  for (const auto& fault : faults) {
    auto reference = read_json(fault, sequential);
    ASSERT_FALSE(reference);
    auto parsed = parse_history_json(fault);
    ASSERT_FALSE(parsed);
    // The whole message is compared, so any position in it must count from the start of the
    // document, not from the start of an element.
    EXPECT_EQ(parsed.error().message, reference.error().message);
  }
  // 127 nested containers are allowed, the 128th is not, counting the root array.
  items[7]["Nested"] = json::parse(std::string(126, '[') + std::string(126, ']'));
  EXPECT_FALSE(parse_history_json(write_json_pretty(json(items))));
}

TEST(HistoryDocumentReaders, DocumentLevelFaults) {
  // Well-formed JSON with another root has a kind of its own, apart from text that does not parse.
  EXPECT_EQ(read_history_entries("{}").error().kind, HistoryStoreErrorKind::NotArray);
  EXPECT_EQ(read_history_entries("[] x").error().kind, HistoryStoreErrorKind::Json);
  auto bom = read_history_entries("\xEF\xBB\xBF[]");
  EXPECT_EQ(bom.error().kind, HistoryStoreErrorKind::Json);
  EXPECT_EQ(bom.error().message, "UTF-8 BOM is not allowed");
  // The brackets are balanced, so only the depth of 200 is at fault; it is reported as a Json
  // error like any other parse failure.
  std::string deep(200, '[');
  EXPECT_EQ(read_history_entries(deep + std::string(200, ']')).error().kind, HistoryStoreErrorKind::Json);
}

// Each row changes one thing in an otherwise valid item, so the outcome can be put down to that
// change.
TEST(HistoryItemReader, FieldRules) {
  struct Case {
    const char* name;
    std::function<void(json&)> change;
    bool accepted;
  };
  // Missing and null are different: IsPinned and OriginalDataType may be absent but not null,
  // while ResultDataType may be null. Type numbers must be integers, so 1.0 is refused although it
  // equals 1. A timestamp with T needs no offset, but one with a space does. Dates are checked
  // against the calendar: 2024 is a leap year, so 29 February passes and 30 February does not. A
  // bad result record spoils the item even when its original record is good.
  const Case cases[] = {
      {"upper-case id", [](json& i) { i["Id"] = "ABCDEF00-0000-4000-8000-00000000000A"; }, true},
      {"37-character id", [](json& i) { i["Id"] = "00000000-0000-4000-8000-0000000000001"; }, false},
      {"letter outside A-F", [](json& i) { i["Id"] = "00000000-0000-4000-8000-00000000000g"; }, false},
      {"timestamp with fraction", [](json& i) { i["Timestamp"] = "2024-05-01T12:34:56.123456"; }, true},
      {"timestamp without fraction", [](json& i) { i["Timestamp"] = "2024-05-01T12:34:56"; }, true},
      {"rfc 3339 with space", [](json& i) { i["Timestamp"] = "2024-05-01 12:34:56+09:00"; }, true},
      {"rfc 3339 zulu", [](json& i) { i["Timestamp"] = "2024-05-01t12:34:56.5z"; }, true},
      {"space without offset", [](json& i) { i["Timestamp"] = "2024-05-01 12:34:56"; }, false},
      {"day that does not exist", [](json& i) { i["Timestamp"] = "2024-02-30T00:00:00"; }, false},
      {"leap day", [](json& i) { i["Timestamp"] = "2024-02-29T00:00:00"; }, true},
      {"hour 24", [](json& i) { i["Timestamp"] = "2024-05-01T24:00:00"; }, false},
      {"empty fraction", [](json& i) { i["Timestamp"] = "2024-05-01T12:00:00."; }, false},
      {"pinned as string", [](json& i) { i["IsPinned"] = "true"; }, false},
      {"pinned null", [](json& i) { i["IsPinned"] = nullptr; }, false},
      {"pinned missing", [](json& i) { i.erase("IsPinned"); }, true},
      {"original type null", [](json& i) { i["OriginalDataType"] = nullptr; }, false},
      {"original type missing", [](json& i) { i.erase("OriginalDataType"); }, true},
      {"result type null", [](json& i) { i["ResultDataType"] = nullptr; }, true},
      {"result type 16", [](json& i) { i["ResultDataType"] = 16; }, false},
      {"original type 1.0", [](json& i) { i["OriginalDataType"] = 1.0; }, false},
      {"original type -1", [](json& i) { i["OriginalDataType"] = -1; }, false},
      {"tab in name", [](json& i) { i["TransformationName"] = "a\tb"; }, false},
      {"name of 128 characters", [](json& i) { i["TransformationName"] = std::string(128, 'n'); }, true},
      {"name of 129 characters", [](json& i) { i["TransformationName"] = std::string(129, 'n'); }, false},
      {"original missing", [](json& i) { i.erase("OriginalClipboardData"); }, false},
      {"original without content", [](json& i) { i["OriginalClipboardData"] = json::object(); }, false},
      {"bad result record", [](json& i) { i["ResultClipboardData"] = {{"TextData", 3}}; }, false},
      {"result record", [](json& i) { i["ResultClipboardData"] = {{"TextData", "r"}}; }, true},
      {"not an object", [](json& i) { i = json::array(); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Built anew for every row, since the change is made in place and would otherwise carry over
    // to the next row.
    auto item = stored_item(test_id(1));
    c.change(item);
    // The 7 is no real position: the reader cannot know where the item stood, so it must report
    // the index its caller passed.
    auto entry = read_history_item(7, item);
    EXPECT_EQ(entry.has_value(), c.accepted);
    if (!entry) {
      EXPECT_EQ(entry.error().kind, HistoryStoreErrorKind::InvalidItem);
      EXPECT_EQ(entry.error().index, 7u);
    }
  }
}

// The tooltip's detail text is made from the item when asked for, cut where the tooltip cuts it; an id in
// another letter case finds the item, an id of none finds nothing.
TEST(HistoryItemReader, DetailTextIsCutWhereTheTooltipCutsIt) {
  const std::string heading = "--- Text ---\n";
  // The heading counts towards the limit. It is plain ASCII, so its byte count is also its count
  // of UTF-16 units.
  const size_t room = kHistoryDetailTextLimit - heading.size();
  const std::string emoji = "\U0001F600";  // two UTF-16 units
  struct Case {
    const char* name;
    std::string text;
    std::string detail;
  };
  // The limit counts UTF-16 units, and the ellipsis comes on top of it. With room - 1 letters one
  // unit is left, too little for the emoji's two, so the whole emoji goes rather than half a pair.
  // With room - 2 letters it fits exactly and no ellipsis is added.
  const Case cases[] = {
      {"exactly the limit", std::string(room, 'a'), heading + std::string(room, 'a')},
      {"one unit more", std::string(room + 1, 'a'), heading + std::string(room, 'a') + "\u2026"},
      {"a pair across the limit", std::string(room - 1, 'a') + emoji, heading + std::string(room - 1, 'a') + "\u2026"},
      {"a pair that fits", std::string(room - 2, 'a') + emoji, heading + std::string(room - 2, 'a') + emoji},
      {"several-byte characters", std::string(room, 'x') + "東京", heading + std::string(room, 'x') + "\u2026"},
  };
  for (const auto& c : cases) {
    // The wanted item is put second, so returning the first item's text would fail.
    const auto items = test::held_items({stored_item(test_id(2), "other"), stored_item(test_id(1), c.text)});
    EXPECT_EQ(history_item_detail_text(items, test_id(1)), c.detail) << c.name;
  }
  std::string upper_id = test_id(1);
  // toupper is defined only for unsigned char values and EOF, so a plain char, which may be
  // negative, is converted first.
  for (auto& c : upper_id) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const auto items = test::held_items({stored_item(test_id(1), "one")});
  EXPECT_EQ(history_item_detail_text(items, upper_id), "--- Text ---\none");
  // An unknown id gives no value at all, which a caller can tell from an item with an empty text.
  EXPECT_EQ(history_item_detail_text(items, test_id(3)), std::nullopt);
}

TEST(HistoryItemReader, EntryFieldsComeFromTheOriginalRecord) {
  // The description trims the ends and turns each run of white space, line breaks included, into
  // one space; original_text keeps the stored text unchanged.
  auto item = stored_item(test_id(1), "  two\n   words  ", true);
  // The result holds only HTML, so a description or text taken from the wrong record would show up
  // below.
  item["ResultClipboardData"] = {{"HtmlData", "<b>x</b>"}};
  auto entry = read_history_item(0, item);
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->description(), "two words");
  ASSERT_NE(entry->original_text, nullptr);
  EXPECT_EQ(*entry->original_text, "  two\n   words  ");
  EXPECT_TRUE(entry->is_pinned);
  EXPECT_TRUE(entry->original_restorable);
  EXPECT_TRUE(entry->result_restorable);
  EXPECT_EQ(entry->timestamp(), "2024-05-01T12:34:56.123");
}

// The writer stores "no files" as an empty array, so an empty array must not count as files.
// The entry's texts share one block with its copies: a text set on one entry changes that text alone, and no copy.
TEST(HistoryEntryTexts, EachTextIsSetAloneAndCopiesKeepTheirOwn) {
  HistoryEntry entry;
  entry.set_texts("id-1", "名前", "a description", "2024-05-01T12:34:56.789", "テキスト");
  // Copied before any single text is set, so it shares its texts with the entry at the moment of
  // the first change.
  const HistoryEntry copy = entry;
  // One text shrinks to nothing and another grows past its old length, so the texts beside them
  // must survive a change of size in both directions.
  entry.set_description("");
  entry.set_id("a longer id than before");
  EXPECT_EQ(entry.id(), "a longer id than before");
  EXPECT_EQ(entry.transformation_name(), "名前");
  EXPECT_EQ(entry.description(), "");
  EXPECT_EQ(entry.timestamp(), "2024-05-01T12:34:56.789");
  EXPECT_EQ(entry.kind_label(), "テキスト");
  EXPECT_EQ(copy.id(), "id-1");
  EXPECT_EQ(copy.description(), "a description");
  entry.set_texts("", "", "", "", "");
  for (const auto text : {entry.id(), entry.transformation_name(), entry.description(), entry.timestamp(),
                          entry.kind_label()}) {
    EXPECT_TRUE(text.empty());
  }
  EXPECT_EQ(copy.kind_label(), "テキスト");
}

TEST(StoredRecordSummary, KindLabelDetailAndFlags) {
  struct Case {
    const char* name;
    json record;
    std::string label;
    std::string detail;
    bool has_text, has_html, has_image, has_files, restorable;
  };
  // The label joins the parts in a fixed order and reads 不明 when there is none of the four. Being
  // restorable is a separate matter: an unknown format with bytes can be restored though every has
  // flag is false, one with null bytes cannot. Sizes come from the decoded bytes, so the four
  // Base64 characters AAAA count as 3; with null bytes the estimate of 12 is shown. A list element
  // that is no object still gets a line, with format 0 and 0 bytes.
  const Case cases[] = {
      {"text with empty file list",
       {{"TextData", "a"}, {"FilePathsData", json::array()}},
       "テキスト", "--- Text ---\na", true, false, false, false, true},
      {"all four parts",
       {{"TextData", "t"}, {"HtmlData", "<p>"}, {"ImageFilePath", "/i.bmp"}, {"FilePathsData", {"/f"}}},
       "テキスト + HTML + 画像 + ファイル",
       "--- Text ---\nt\n\n--- HTML ---\n<p>\n\n--- Image ---\nFilePath: /i.bmp\n\n--- Files ---\n/f",
       true, true, true, true, true},
      {"png unknown format in lower case",
       {{"UnknownFormats", {{{"name", "png"}, {"format_id", 49300}, {"bytes", "AAAA"}}}}},
       "画像", "--- Image ---\nMemory Image", false, false, true, false, true},
      {"image/png media type is no image",
       {{"UnknownFormats", {{{"name", "image/png"}, {"format_id", 49301}, {"bytes", nullptr}, {"estimated_bytes", 12}}}}},
       "不明", "--- Unknown Formats ---\nimage/png (format 49301, 12 bytes)", false, false, false, false, false},
      {"unknown format sized from its bytes",
       {{"UnknownFormats", {{{"format_id", 49161}, {"bytes", "AAAA"}}, json::array()}}},
       "不明", "--- Unknown Formats ---\nUnknown (format 49161, 3 bytes)\nUnknown (format 0, 0 bytes)",
       false, false, false, false, true},
      {"files skip non-strings", {{"FilePathsData", {"/a", 3, "/b"}}}, "ファイル", "--- Files ---\n/a\n/b",
       false, false, false, true, true},
      {"not an object", json::array(), "不明", "", false, false, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(clipboard_kind_label(c.record), c.label);
    EXPECT_EQ(render_clipboard_detail_text(c.record), c.detail);
    EXPECT_EQ(has_restorable_content(c.record), c.restorable);
    if (!c.record.is_object()) continue;
    auto item = stored_item(test_id(1));
    item["OriginalClipboardData"] = c.record;
    auto entry = read_history_item(0, item);
    // A record without a description is left out of the entry comparison; the direct helpers have
    // already been checked on it. Where there is a description, the item must be readable too.
    if (!describe_clipboard_content(c.record, 80)) continue;
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->kind_label(), c.label);
    EXPECT_EQ(entry->has_text, c.has_text);
    EXPECT_EQ(entry->has_html, c.has_html);
    EXPECT_EQ(entry->has_image, c.has_image);
    EXPECT_EQ(entry->has_file_paths, c.has_files);
  }
}

TEST(ClipboardContentDescription, RecordsAndTheirDescriptions) {
  struct Case {
    const char* name;
    json record;
    // No value means the record is not accepted, whereas a bracketed label stands for a valid
    // record with no text to show.
    std::optional<std::string> description;
  };
  const std::string letters(200, 'x');
  // Null text or HTML counts as absent, but a null Formats is an error. One bad field rejects the
  // record even beside good text, as with 1025 files. A control character in text becomes U+FFFD,
  // while in a file path it is refused. A long text is cut to 80 characters without an ellipsis.
  // The literals are split after their hex escapes because the letter b would otherwise be read as
  // one more hex digit.
  const Case cases[] = {
      {"two words", {{"TextData", "one\n   two"}}, "one two"},
      {"only spaces", {{"TextData", "   "}}, "[Text clipboard item]"},
      {"control character", {{"TextData", "a\x01" "b"}}, "a\xEF\xBF\xBD" "b"},
      {"200 letters", {{"TextData", letters}}, std::string(80, 'x')},
      {"html source", {{"TextData", nullptr}, {"HtmlData", "<b>bold</b>"}}, "<b>bold</b>"},
      {"empty html", {{"HtmlData", ""}}, "[HTML clipboard item]"},
      {"image path", {{"TextData", nullptr}, {"HtmlData", nullptr}, {"ImageFilePath", "/x.bmp"}}, "[Image clipboard item]"},
      {"empty image path", {{"ImageFilePath", ""}}, std::nullopt},
      {"png with bytes", {{"UnknownFormats", {{{"name", "png"}, {"format_id", 5}, {"bytes", "AA=="}}}}}, "[Image clipboard item]"},
      {"png with null bytes", {{"UnknownFormats", {{{"name", "png"}, {"format_id", 5}, {"bytes", nullptr}}}}}, "[Unknown clipboard item]"},
      {"files", {{"FilePathsData", {"/a", "/b"}}}, "[File clipboard item]"},
      {"file with control character", {{"FilePathsData", {"/a\x01"}}}, std::nullopt},
      {"1025 files", {{"FilePathsData", std::vector<std::string>(1025, "/f")}, {"TextData", "t"}}, std::nullopt},
      {"formats 16", {{"Formats", 16}, {"TextData", "t"}}, std::nullopt},
      {"formats null", {{"Formats", nullptr}, {"TextData", "t"}}, std::nullopt},
      {"text as number", {{"TextData", 3}}, std::nullopt},
      {"data type list", {{"DataType", "Text, Html"}, {"TextData", "t"}}, "t"},
      {"data type empty part", {{"DataType", "Text,,Html"}, {"TextData", "t"}}, std::nullopt},
      {"data type unknown name", {{"DataType", "Picture"}, {"TextData", "t"}}, std::nullopt},
      {"nothing", json::object(), std::nullopt},
      {"not an object", "text", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(describe_clipboard_content(c.record, 80), c.description);
  }
}

TEST(ClipboardContentDescription, PreviewMayEndOneCharacterPastTheLimit) {
  // Three letters are still below the limit of 4, so the space and the letter after it both go in,
  // five characters in all. In the next line four letters have reached it, and not even the space
  // follows.
  EXPECT_EQ(one_line_preview("abc def", 4), "abc d");
  EXPECT_EQ(one_line_preview("abcd ef", 4), "abcd");
  // Blank text gives no value instead of an empty string, which leaves the caller to choose a
  // label.
  EXPECT_EQ(one_line_preview(" \t\n", 4), std::nullopt);
}

TEST(HistoryElementReader, StopsAtTheFirstBadElement) {
  std::vector<json> elements;
  for (int i = 0; i < 9; ++i) elements.push_back(stored_item(test_id(i)));
  // Two bad elements of different types, so the test can tell the first fault from a later one.
  elements[3] = json(42);
  elements[7] = json(nullptr);
  int calls = 0;
  // Counts the elements handed over, which shows how far the reading went as well as how it ended.
  auto counting_reader = [&calls](uint64_t index, const json& element) {
    ++calls;
    return read_history_item(index, element);
  };
  auto result = read_list_elements<HistoryEntry, HistoryStoreError>(elements, 0, counting_reader);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().index, 3u);
  // Elements 0 to 3 are read and nothing after them, so the null at 7 cannot replace the earlier
  // error.
  EXPECT_EQ(calls, 4);

  EXPECT_TRUE(read_history_elements({}, 0)->empty());
  // The view ends just before the bad element at 3, so the same vector now reads without an error.
  auto good = read_history_elements(std::span(elements).first(3), 0);
  ASSERT_TRUE(good);
  EXPECT_EQ(good->size(), 3u);
}

// A match may be anywhere in the name or the description. The search text is trimmed first, so one
// of spaces only is empty and matches the entry.
TEST(HistoryListHelpers, SearchTrimsAndIgnoresCase) {
  HistoryEntry entry;
  entry.set_transformation_name("Upper Case");
  entry.set_description("xxabcxx ÄÖ");
  EXPECT_TRUE(history_entry_matches_search(entry, "  ABC "));
  EXPECT_TRUE(history_entry_matches_search(entry, "   "));
  EXPECT_TRUE(history_entry_matches_search(entry, "upper"));
  // These letters lie outside ASCII, so lowering A to Z alone would not find them.
  EXPECT_TRUE(history_entry_matches_search(entry, "äö"));
  EXPECT_FALSE(history_entry_matches_search(entry, "abd"));
}

TEST(HistoryListHelpers, OriginalImagePath) {
  EXPECT_EQ(original_data_image_path(json{{"OriginalClipboardData", {{"ImageFilePath", "/a.bmp"}}}}), "/a.bmp");
  // A null record, or a path that is not a string, means there is no image path; neither may raise
  // an exception.
  EXPECT_EQ(original_data_image_path(json{{"OriginalClipboardData", nullptr}}), std::nullopt);
  EXPECT_EQ(original_data_image_path(json{{"OriginalClipboardData", {{"ImageFilePath", 3}}}}), std::nullopt);
}

TEST(HistoryItemHelpers, RemoveByIdAndPinFilters) {
  // The third item has neither an Id nor an IsPinned field, so every helper here has to cope with
  // a missing field.
  const auto items = test::held_items(
      {stored_item("ABCDEF00-0000-4000-8000-000000000001", "a", true), stored_item(test_id(2)), json{{"NoId", true}}});
  // The id is given in lower case and still removes the upper-case item. The item without an id
  // matches nothing and stays, which leaves two.
  auto kept = remove_items_by_id(items, "abcdef00-0000-4000-8000-000000000001");
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(*kept[0].id(), test_id(2));
  EXPECT_EQ(pinned_items(items).size(), 1u);
  // A missing pin flag counts as unpinned. One pinned and two unpinned make up all three items, so
  // no item is lost between the two filters.
  EXPECT_EQ(unpinned_items(items).size(), 2u);
}

}  // namespace
}  // namespace rararodar
