/*
 * Checks that an item built from JSON can be read, compacted, digested and edited without losing
 * or altering what it was built from. The tests start from one plain text item and derive variants
 * by replacing or erasing single keys, so a failure points at the key that differs. Two forms of
 * an item are compared: the one written out, which has to equal the input, and the one for
 * readers, which may carry a long text as a compact binary value. Equality, the digest and the
 * edits are then checked against the written form or against an item built afresh.
 */
#include "store/history_item.h"

#include "common/json.h"
#include "store/compact_item_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rararodar {
namespace {

using nlohmann::json;

std::string prose(size_t bytes) {
  std::string text;
  for (int line = 0; text.size() < bytes; ++line) text += "line " + std::to_string(line) + " of the notes\n";
  return text;
}

// The text is taken as JSON, not as a string, so a caller can also pass null or another shape. The
// empty lists are written as json::array() because they must be arrays, not null.
json text_record(json text) {
  return {{"DataType", 1},
          {"FilePathsData", json::array()},
          {"Formats", 1},
          {"HtmlData", nullptr},
          {"ImageFilePath", nullptr},
          {"TextData", std::move(text)},
          {"UnknownFormats", json::array()}};
}

// ResultClipboardData is null here, so an item built from this has an original record but no
// result.
json text_item(json text) {
  return {{"Id", "3f2504e0-4f89-41d3-9a0c-0305e82c3301"},
          {"Timestamp", "2024-05-01T12:34:56.789"},
          {"TransformationName", "Clipboard"},
          {"OriginalDataType", 1},
          {"OriginalClipboardData", text_record(std::move(text))},
          {"ResultDataType", nullptr},
          {"ResultClipboardData", nullptr},
          {"IsPinned", false},
          {"ContentHash", std::string(64, 'a')},
          {"ContentHashVersion", 2}};
}

// The item is taken by value, so the caller's copy stays as it was and calls can be nested.
// Indexing by pointer creates a missing last key, which is how unknown keys such as /Source get
// in; an existing value is replaced whole, not merged.
json with(json item, const json::json_pointer& where, json value) {
  item[where] = std::move(value);
  return item;
}

// Erasing a key that is absent changes nothing, but the item must be a JSON object, as erasing by
// key throws on other types.
json without(json item, const std::string& key) {
  item.erase(key);
  return item;
}

// Whatever shape an item has, it is written back as it was read: the same value, the same bytes.
TEST(HistoryItem, WritesBackEveryShapeAsRead) {
  const json item = text_item("hello");
  // The name with a zero byte is built with an explicit length, 3 + 1 + 3 = 7 bytes in UTF-8,
  // because a plain literal would end at the zero. The large hash version is the highest unsigned
  // 64-bit value, which does not fit a signed integer.
  const std::vector<json> shapes = {
      item,
      // keys another program added, at the item's level and in its records
      with(with(item, "/Source"_json_pointer, {{"App", "notes"}, {"Pid", 7}}),
           "/OriginalClipboardData/Rtf"_json_pointer, "{\\rtf1}"),
      // known keys with values of other shapes than the store's own
      with(with(with(item, "/IsPinned"_json_pointer, "yes"), "/OriginalClipboardData/DataType"_json_pointer, "Text"),
           "/OriginalClipboardData/Formats"_json_pointer, 1.5),
      with(with(item, "/OriginalDataType"_json_pointer, -3), "/ContentHashVersion"_json_pointer,
           json(18446744073709551615ULL)),
      with(with(item, "/OriginalClipboardData/FilePathsData"_json_pointer, {"/tmp/a", "/tmp/b"}),
           "/OriginalClipboardData/UnknownFormats"_json_pointer,
           {{{"format_id", 2}, {"name", "PNG"}, {"bytes", "AAAA"}}}),
      with(item, "/ResultClipboardData"_json_pointer, text_record("HELLO")),
      with(item, "/ResultClipboardData"_json_pointer, json::array()),
      // an HTML text and an image's file beside the text, and in a record of the other keys only
      with(with(item, "/OriginalClipboardData/HtmlData"_json_pointer, "<b>hello</b>"),
           "/OriginalClipboardData/ImageFilePath"_json_pointer, "images/a.png"),
      with(with(item, "/OriginalClipboardData/HtmlData"_json_pointer, 3),
           "/OriginalClipboardData/ImageFilePath"_json_pointer, json::array()),
      with(item, "/ResultClipboardData"_json_pointer, {{"Rtf", "{\\rtf1}"}}),
      with(item, "/OriginalClipboardData"_json_pointer, "not a record"),
      // the known strings empty, holding any bytes, or of other shapes, each beside the others
      with(with(item, "/Id"_json_pointer, ""), "/TransformationName"_json_pointer, std::string("名\0前", 7)),
      with(with(item, "/Timestamp"_json_pointer, json::array()), "/ContentHash"_json_pointer, 42),
      with(without(item, "Id"), "/Timestamp"_json_pointer, ""),
      // keys that are missing or null
      without(without(item, "IsPinned"), "ContentHash"),
      with(with(item, "/Id"_json_pointer, nullptr), "/OriginalClipboardData/TextData"_json_pointer, nullptr),
      json::object(),
      json("not an item"),
      json(nullptr),
  };
  for (const auto& shape : shapes) {
    const HistoryItem record(shape);
    EXPECT_EQ(record.written(), shape) << shape.dump();
    // Equal values are not enough: nlohmann compares 1 and 1.0 as equal, so a number that changed
    // its type would pass the check above. Comparing the text catches it.
    EXPECT_EQ(write_json_pretty(record.written()), write_json_pretty(shape));
    EXPECT_EQ(record.json(), shape) << "nothing compact: the readers' form is the same";
    // Assigning onto a default item tests copy assignment; the last check of the loop tests copy
    // construction from that copy.
    HistoryItem copy;
    copy = record;
    EXPECT_EQ(copy, record);
    EXPECT_EQ(HistoryItem(copy).written(), shape);
  }
}

TEST(HistoryItem, GivesTheKnownFieldsOnlyInTheirOwnShape) {
  const HistoryItem item(text_item("hello"));
  ASSERT_TRUE(item.id().has_value());
  EXPECT_EQ(*item.id(), "3f2504e0-4f89-41d3-9a0c-0305e82c3301");
  EXPECT_EQ(*item.timestamp(), "2024-05-01T12:34:56.789");
  EXPECT_EQ(*item.transformation_name(), "Clipboard");
  EXPECT_EQ(item.content_hash_version(), 2);
  EXPECT_FALSE(item.is_pinned());
  // The flag tells a stored false from a missing or misshapen one, since is_pinned() gives false
  // for both.
  EXPECT_TRUE(item.has_pin_flag());
  ASSERT_NE(item.original(), nullptr);
  EXPECT_EQ(item.original()->text.value.text(), "hello");
  EXPECT_EQ(item.result(), nullptr);

  // The number 7 is not turned into an Id, nor the string "true" into a pin: a value of another
  // type counts as not given.
  const HistoryItem odd(with(with(text_item("x"), "/Id"_json_pointer, 7), "/IsPinned"_json_pointer, "true"));
  EXPECT_EQ(odd.id(), std::nullopt);
  EXPECT_FALSE(odd.is_pinned());
  EXPECT_FALSE(odd.has_pin_flag());
}

TEST(HistoryItem, HoldsALongTextCompactAndGivesItOnlyWhole) {
  const std::string text = prose(8192);
  // Both records hold the same long text, so compacting has to cover the result as well as the
  // original.
  const json original = with(text_item(text), "/ResultClipboardData"_json_pointer, text_record(text));
  HistoryItem item(original);
  const uint64_t digest = item.content_digest();
  // The return value says whether this call compacted anything, hence true first and false on the
  // second call.
  ASSERT_TRUE(item.compact_texts());
  EXPECT_FALSE(item.compact_texts()) << "already compact";
  EXPECT_TRUE(item.has_compact_texts());
  EXPECT_TRUE(item.original()->text.value.is_compact());
  EXPECT_EQ(item.original()->text.value.text(), text);
  EXPECT_EQ(item.result()->text.value.text(), text);
  EXPECT_EQ(item.written(), original);
  EXPECT_EQ(item.content_digest(), digest) << "compacting changes nothing in the item";

  // The readers' form holds the compact value that only stored_text reads.
  const json readers = item.json();
  const json& field = readers["OriginalClipboardData"]["TextData"];
  EXPECT_TRUE(field.is_binary());
  EXPECT_EQ(stored_text(field), text);
  // And it is read back compact.
  const HistoryItem again(readers);
  // The binary value is taken in as compact, yet written() still gives the plain text.
  EXPECT_TRUE(again.has_compact_texts());
  EXPECT_EQ(again.written(), original);

  HistoryItem short_text(text_item("short"));
  EXPECT_FALSE(short_text.compact_texts());
}

// The digest tells an item changed elsewhere from the one held, whatever field changed, but for the two that the
// store itself changes in a listed item.
TEST(HistoryItem, DigestChangesWithAnyFieldButTimestampAndPin) {
  const json item = text_item("hello");
  const uint64_t digest = HistoryItem(item).content_digest();
  EXPECT_EQ(HistoryItem(item).content_digest(), digest);
  // Some variants repeat "hello" in HtmlData or in a result record, so the digest must depend on
  // where a string stands and not just on which strings occur. Dropping ContentHash alone must
  // change it too. Each variant is compared with the base digest only, not with the others.
  const std::vector<json> changed = {
      with(item, "/OriginalClipboardData/TextData"_json_pointer, "hullo"),
      with(item, "/OriginalClipboardData/TextData"_json_pointer, nullptr),
      with(item, "/OriginalClipboardData/HtmlData"_json_pointer, "hello"),
      with(item, "/OriginalClipboardData/HtmlData"_json_pointer, json::array()),
      with(item, "/OriginalClipboardData/ImageFilePath"_json_pointer, "images/a.png"),
      with(item, "/OriginalClipboardData/Rtf"_json_pointer, "x"),
      with(item, "/ResultClipboardData"_json_pointer, text_record("hello")),
      with(item, "/TransformationName"_json_pointer, "Upper case"),
      with(item, "/Extra"_json_pointer, 1),
      without(item, "ContentHash"),
  };
  for (const auto& other : changed) EXPECT_NE(HistoryItem(other).content_digest(), digest) << other.dump();

  HistoryItem edited(item);
  edited.set_pinned(true);
  edited.set_timestamp("2025-01-01T00:00:00");
  EXPECT_TRUE(edited.is_pinned());
  EXPECT_EQ(*edited.timestamp(), "2025-01-01T00:00:00");
  EXPECT_EQ(edited.content_digest(), digest);
  // Comparing the whole written item shows that the two setters touched no other key.
  EXPECT_EQ(edited.written(),
            with(with(item, "/IsPinned"_json_pointer, true), "/Timestamp"_json_pointer, "2025-01-01T00:00:00"));
}

TEST(HistoryItem, SetsAFieldHeldAmongTheOtherKeys) {
  // The pin starts as the string "no", so setting it must replace that value rather than leave it
  // beside the new one.
  HistoryItem item(with(text_item("hello"), "/IsPinned"_json_pointer, "no"));
  item.set_pinned(true);
  EXPECT_EQ(item.written()["IsPinned"], true);
  // An edited item must equal one read from its own written form, so no trace of the earlier shape
  // may stay in it.
  EXPECT_EQ(HistoryItem(item.written()), item);

  // A new time between the other known strings leaves them as they were.
  const json timed = with(text_item("hello"), "/Timestamp"_json_pointer, 17);
  // Timestamp starts as the number 17, so the new string goes in where no time string was given.
  HistoryItem retimed(timed);
  retimed.set_timestamp("2025-01-01T00:00:00");
  EXPECT_EQ(retimed.written(), with(timed, "/Timestamp"_json_pointer, "2025-01-01T00:00:00"));
  EXPECT_EQ(*retimed.id(), "3f2504e0-4f89-41d3-9a0c-0305e82c3301");
  EXPECT_EQ(*retimed.content_hash(), std::string(64, 'a'));
}

}  // namespace
}  // namespace rararodar
