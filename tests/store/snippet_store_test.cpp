/*
 * Exercises the snippet store from end to end: reading and validating a JSON document, deriving
 * titles, filtering, and committing adds, updates, deletes and undos to disk. Most store tests
 * seed snippets.json in a temporary folder, open a store on it, run an operation, then compare the
 * file, its .bak copy and the in-memory document with what they were before. The tests hold the
 * store to one contract: a successful commit leaves the previous bytes in the backup, and a
 * refused one leaves the document as it was. To reach the failure paths, a file access wrapper
 * passes calls on to the real files but makes a chosen read, write or remove fail. The reading,
 * title and filter tests need no store and run from tables of named cases.
 */
#include "support/temp_folder.h"
#include "common/json.h"
#include "store/snippet_document.h"
#include "store/image_asset.h"
#include "store/snippet_store.h"
#include "store/snippet_title.h"
#include "store_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace rararodar {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Builds a distinct, well-formed id from a number, used in both the first and the last group:
// guid(1) is 00000001-0000-4000-8000-000000000001. The text takes 36 characters plus the
// terminator, so it fits the 40-byte buffer. Hex letters first appear at 10, which gives 0000000a
// and so allows an id that differs only in case.
std::string guid(int n) {
  char text[40];
  std::snprintf(text, sizeof text, "%08x-0000-4000-8000-%012x", n, n);
  return text;
}

// The store keeps timestamps as the text it was given, so tests compare stored values with this
// string directly, milliseconds included.
constexpr const char* kTime = "2026-03-04T05:06:07.089";

// Returns nullopt for a file that cannot be opened and an empty string for an empty one. Comparing
// two results therefore also checks that a file which was absent is still absent.
std::optional<std::string> read_file(const fs::path& path) {
  // Binary mode stops the platform from translating line ends, which would hide differences in
  // byte-for-byte comparisons.
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Replaces the whole file. The stream closes on return, so the bytes are on disk before a store
// opens the path. The parent folder must already exist, because an ofstream does not create it.
void write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Sets the text alone and leaves the other content fields at their defaults, so a case built from
// it has one thing to validate.
SnippetContent text_content(std::string text) {
  SnippetContent content;
  content.text = std::move(text);
  return content;
}

// A valid item as it appears in the file. Tests copy it and change one field, so a refusal can be
// put down to that field.
json snippet_object(const std::string& id, const std::string& text = "hello") {
  return json{{"Id", id},
              {"Title", "t"},
              {"Group", "g"},
              {"CreatedAt", kTime},
              {"UpdatedAt", kTime},
              {"Memo", ""},
              {"Content", {{"TextData", text}, {"Formats", 1}, {"DataType", 1}}}};
}

// Writes in the store's own layout. DeleteAndUndo depends on this: after a delete and an undo the
// file must equal these seed bytes exactly.
std::string document_bytes(const std::vector<json>& items) { return write_json_pretty(json(items)); }

// GoogleTest constructs a new fixture object for each test, so each one gets its own folder and no
// snippets.json or backup carries over from another test.
class SnippetStoreTest : public ::testing::Test {
 protected:
  fs::path path() const { return folder_.path() / "snippets.json"; }
  fs::path backup() const { return folder_.path() / "snippets.json.bak"; }

  // For tests where opening must succeed. ASSERT_TRUE cannot be used in a function that returns a
  // value, so a failure is recorded with EXPECT_TRUE and a default store is returned in place of
  // reading a missing value.
  SnippetStore open_store() {
    auto store = open_snippet_store(path());
    EXPECT_TRUE(store.has_value()) << (store ? "" : snippet_store_error_text(store.error().code));
    return store ? std::move(*store) : SnippetStore{};
  }

  // Ids in the order the store lists them, newest add first. Tests use it to check positions as
  // well as presence.
  std::vector<std::string> listed_ids(const SnippetStore& store) {
    std::vector<std::string> ids;
    const auto items = serialize_snippet_document(store).value();
    for (const auto& item : items) ids.push_back(item.id);
    return ids;
  }

  rararodar::test::TempFolder folder_;
};

TEST_F(SnippetStoreTest, MissingFileOpensEmptyAndFirstAddWritesNoBackup) {
  // With no snippets.json there is nothing to back up, so the first commit must leave this older
  // backup alone and not replace it with an empty one.
  write_file(backup(), "old backup");
  SnippetStore store = open_store();
  EXPECT_TRUE(store.document.empty());
  // No value here means that no file was found on opening. Later commits use it to notice a file
  // that has appeared in the meantime.
  EXPECT_FALSE(store.persisted_bytes.has_value());
  EXPECT_TRUE(serialize_snippet_document(store).value().empty());

  ASSERT_TRUE(add_snippet(store, "Greeting", "Work", "memo\tline\r\n", text_content("Hello {{DATE}}"), guid(1), kTime));
  const std::string bytes = read_file(path()).value();
  EXPECT_EQ(read_file(backup()), "old backup");
  // After a commit the store remembers exactly what it wrote. The next commit compares the file
  // with these bytes, so any mismatch here would turn up later as a false conflict.
  EXPECT_EQ(store.persisted_bytes, bytes);
  EXPECT_FALSE(bytes.ends_with('\n'));
  // Sorted keys, two-space indent.
  EXPECT_NE(bytes.find("[\n  {\n    \"Content\": {\n      \"DataType\": 1,\n      \"FilePathsData\": null,\n"
                       "      \"Formats\": 1,\n      \"HtmlData\": null,\n      \"ImageFilePath\": null,\n"
                       "      \"TextData\": \"Hello {{DATE}}\"\n    },\n    \"CreatedAt\": \"2026-03-04T05:06:07.089\",\n"
                       "    \"Group\": \"Work\",\n    \"Id\": \"" + guid(1) + "\",\n    \"Memo\": \"memo\\tline\\r\\n\",\n"
                       "    \"Title\": \"Greeting\",\n    \"UpdatedAt\": \"2026-03-04T05:06:07.089\"\n  }\n]"),
            std::string::npos)
      << bytes;

  auto items = serialize_snippet_document(store).value();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].description, "Hello {{DATE}}");
  // The placeholder in the text is recognised when the list is built, and {{DATE}} yields a single
  // Date kind.
  EXPECT_EQ(items[0].analysis.kinds, std::vector<SmartPlaceholderKind>{SmartPlaceholderKind::Date});

  // The next commit keeps the previous file as the backup, byte for byte; the newest snippet comes first.
  ASSERT_TRUE(add_snippet(store, "", "", "", text_content("second"), guid(2), kTime));
  // The backup is one commit behind the file: after the second add it holds the document with
  // guid(1) alone.
  EXPECT_EQ(read_file(backup()), bytes);
  EXPECT_EQ(listed_ids(store), (std::vector<std::string>{guid(2), guid(1)}));
  auto reopened = open_snippet_store(path());
  ASSERT_TRUE(reopened.has_value());
  EXPECT_EQ(reopened->document, store.document);
}

TEST_F(SnippetStoreTest, FileSizeAndItemCountLimits) {
  const std::string empty_array = "[]";
  // White space after the array is legal JSON, so padding changes the size and nothing else. Two
  // bytes of array plus the limit minus two spaces lands exactly on the limit, which is still
  // accepted.
  write_file(path(), empty_array + std::string(kMaxSnippetFileBytes - empty_array.size(), ' '));
  EXPECT_TRUE(open_snippet_store(path()).has_value());
  // One byte over the limit is refused, although the content would parse.
  write_file(path(), empty_array + std::string(kMaxSnippetFileBytes + 1 - empty_array.size(), ' '));
  auto too_large = open_snippet_store(path());
  ASSERT_FALSE(too_large.has_value());
  EXPECT_EQ(too_large.error().code, SnippetStoreErrorCode::ReadFailed);

  std::vector<json> items;
  // Ids run from guid(0) to guid(999), so the 1,000 items are all distinct and neither guid(1000)
  // nor guid(5000) below can fail as a duplicate.
  for (int i = 0; i < 1000; ++i) items.push_back(snippet_object(guid(i)));
  write_file(path(), document_bytes(items));
  SnippetStore store = open_store();
  EXPECT_EQ(store.document.size(), 1000u);
  const std::string before = read_file(path()).value();
  // The 1,001st item is refused with the code used for reading, before anything is written: the
  // file keeps its bytes and no backup appears. Otherwise the store could save a document that it
  // would refuse to open.
  auto added = add_snippet(store, "", "", "", text_content("one more"), guid(5000), kTime);
  ASSERT_FALSE(added.has_value());
  EXPECT_EQ(added.error().code, SnippetStoreErrorCode::ReadFailed);
  EXPECT_EQ(read_file(path()), before);
  EXPECT_FALSE(fs::exists(backup()));
  EXPECT_EQ(store.document.size(), 1000u);

  // The same limit applies on opening, so a file with 1,001 valid items is rejected as a whole and
  // not cut to the first 1,000.
  items.push_back(snippet_object(guid(1000)));
  write_file(path(), document_bytes(items));
  auto too_many = open_snippet_store(path());
  ASSERT_FALSE(too_many.has_value());
  EXPECT_EQ(too_many.error().code, SnippetStoreErrorCode::ReadFailed);
}

TEST(SnippetDocumentReading, ItemRules) {
  // Applies one change to a fresh valid item. Cases cannot affect each other, since each call
  // starts from its own copy.
  auto with = [](std::function<void(json&)> change) {
    json item = snippet_object(guid(1));
    change(item);
    return item;
  };
  struct Case {
    const char* name;
    json item;
    bool valid;
  };
  // Several rows pin a limit or a form. A title of 129 characters, a memo of 2,049 and a timestamp
  // of 65 are refused. Tabs and line breaks are fine in a memo but not in a title, and a form feed
  // is refused even in a memo. The id without hyphens has the usual 36 characters, so it fails on
  // form and not on length. The path with a NUL passes its length of 3, because a plain literal
  // would end at the NUL.
  const std::vector<Case> cases = {
      {"plain", with([](json&) {}), true},
      {"upper-case id", with([](json& j) { j["Id"] = "ABCDEF01-0000-4000-8000-0000000000AB"; }), true},
      {"title and memo null", with([](json& j) { j["Title"] = nullptr; j["Memo"] = nullptr; }), true},
      {"title and memo missing", with([](json& j) { j.erase("Title"); j.erase("Memo"); }), true},
      {"memo with tabs and line breaks", with([](json& j) { j["Memo"] = "a\tb\r\nc"; }), true},
      {"RFC 3339 timestamps", with([](json& j) { j["CreatedAt"] = "2026-03-04 05:06:07+09:00"; j["UpdatedAt"] = "2026-03-04t05:06:07Z"; }), true},
      {"unknown keys", with([](json& j) { j["Extra"] = {1, 2}; }), true},
      {"title with tab", with([](json& j) { j["Title"] = "a\tb"; }), false},
      {"title of 129 characters", with([](json& j) { j["Title"] = std::string(129, 'x'); }), false},
      {"memo with form feed", with([](json& j) { j["Memo"] = "a\fb"; }), false},
      {"memo of 2049 characters", with([](json& j) { j["Memo"] = std::string(2049, 'm'); }), false},
      {"group null", with([](json& j) { j["Group"] = nullptr; }), false},
      {"group empty", with([](json& j) { j["Group"] = ""; }), false},
      {"id without hyphens", with([](json& j) { j["Id"] = "00000001000040008000000000000001xxxx"; }), false},
      {"id too short", with([](json& j) { j["Id"] = "0000"; }), false},
      {"timestamp not a date", with([](json& j) { j["CreatedAt"] = "yesterday"; }), false},
      {"timestamp of 65 characters", with([](json& j) { j["UpdatedAt"] = std::string(65, '1'); }), false},
      {"content missing", with([](json& j) { j.erase("Content"); }), false},
      {"content text is a number", with([](json& j) { j["Content"]["TextData"] = 5; }), false},
      {"content path with NUL", with([](json& j) { j["Content"]["FilePathsData"] = {std::string("a\0b", 3)}; }), false},
      {"not an object", json::array(), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read_snippet_item(c.item, 3).has_value(), c.valid) << c.name;
    if (!c.valid) {
      // The reader does not know where the item sits in the document. It reports the position
      // passed by the caller, and 3 differs from the default of 0, so a dropped index would show.
      EXPECT_EQ(read_snippet_item(c.item, 3).error().index, 3u) << c.name;
    }
  }
  // A null title reads as an empty one. The Formats number in the file is not taken over: with 12
  // stored and text as the sole content, kinds still comes out as 1.
  const auto read = read_snippet_item(with([](json& j) { j["Title"] = nullptr; j["Content"]["Formats"] = 12; }), 0);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->title, "");
  EXPECT_EQ(read->text, "hello");
  EXPECT_EQ(read->content.kinds, 1u);
}

TEST(SnippetDocumentReading, DocumentRules) {
  // The same id as guid(10) with its letters in capitals. Ids are compared without regard to case,
  // so the two count as duplicates.
  const json upper = [] {
    json item = snippet_object(guid(10));
    item["Id"] = "0000000A-0000-4000-8000-00000000000A";
    return item;
  }();
  struct Case {
    const char* name;
    std::string bytes;
    std::optional<SnippetReadFailure> failure;
    // Stays 0 for failures that concern the document as a whole. Only InvalidItem rows point at an
    // item.
    size_t index = 0;
  };
  json broken = snippet_object(guid(3));
  broken["Group"] = 7;
  // Duplicates are blamed on the later item, hence index 1 for the second of two. The nesting rows
  // mark the depth limit: 126 arrays inside the root make 127 levels, which parse and then fail
  // because item 0 is not an object, while 127 inside make 128 levels and fail as syntax. White
  // space may follow the array, but a byte-order mark before it or text after it is an error.
  const std::vector<Case> cases = {
      {"empty array", "[]", std::nullopt},
      {"trailing white space", "[] \t\r\n", std::nullopt},
      {"byte-order mark", "\xEF\xBB\xBF[]", SnippetReadFailure::Syntax},
      {"trailing text", "[] x", SnippetReadFailure::Syntax},
      {"object root", "{}", SnippetReadFailure::NotAnArray},
      {"ids differing only in case", document_bytes({snippet_object(guid(10)), upper}), SnippetReadFailure::InvalidItem, 1},
      {"an invalid item stops the reading", document_bytes({snippet_object(guid(1)), snippet_object(guid(2)), broken}),
       SnippetReadFailure::InvalidItem, 2},
      {"126 nested arrays inside the root", "[" + std::string(126, '[') + std::string(126, ']') + "]",
       SnippetReadFailure::InvalidItem, 0},
      {"127 nested arrays inside the root", "[" + std::string(127, '[') + std::string(127, ']') + "]",
       SnippetReadFailure::Syntax},
  };
  for (const auto& c : cases) {
    auto read = read_snippet_document(c.bytes);
    if (!c.failure) {
      EXPECT_TRUE(read.has_value()) << c.name;
      continue;
    }
    // The error is read below, which is valid only when there is no value, so this check has to
    // stop the test.
    ASSERT_FALSE(read.has_value()) << c.name;
    EXPECT_EQ(read.error().failure, *c.failure) << c.name;
    EXPECT_EQ(read.error().index, c.index) << c.name;
  }
}

TEST(SnippetTitle, DerivedFromTextOrUntitled) {
  const std::string letters = "abcdefghijklmnopqrstuvwxyz";
  struct Case {
    std::string title;
    std::optional<std::string> text;
    std::string expected;
  };
  // Length is counted in characters, not bytes: 26 letters are cut to 20 plus dots, exactly 20
  // stay whole, and the 21 kana, three bytes each in UTF-8, are also cut after the 20th. The dots
  // mean that text was left out, so a short first line gets them too when more follows. A title of
  // spaces counts as none, but the spaces around a real title are kept.
  const std::vector<Case> cases = {
      {"Mine", "text", "Mine"},
      {"  padded  ", "text", "  padded  "},
      {"   ", "fives", "fives"},
      {"", letters, letters.substr(0, 20) + "..."},
      {"", letters.substr(0, 20), letters.substr(0, 20)},
      {"", "  lead", "  lead"},
      {"", "あいうえおかきくけこさしすせそたちつてとな", "あいうえおかきくけこさしすせそたちつてと..."},
      {"", std::nullopt, "無題の定型文"},
      {"", "", "無題の定型文"},
      // A title stops before the first control character of the text.
      {"", "Hello\nWorld", "Hello..."},
      {"", "tab\there", "tab..."},
      {"", "\nstarts with a break", "無題の定型文"},
      {"", "  \r\nblank first line", "無題の定型文"},
      {"", letters.substr(0, 20) + "\nmore", letters.substr(0, 20) + "..."},
  };
  for (const auto& c : cases) {
    const std::string title = derive_snippet_title(c.title, c.text);
    EXPECT_EQ(title, c.expected) << (c.text ? *c.text : "(no text)");
    // A derived title has to pass the same field rules as a typed one. A control character taken
    // over from the text would fail here, and an untitled snippet could then not be saved.
    EXPECT_TRUE(validate_snippet_item(title, "g", "").has_value()) << title;
  }
}

TEST_F(SnippetStoreTest, AddRules) {
  SnippetStore store = open_store();
  ASSERT_TRUE(add_snippet(store, "", "   ", "", text_content("line one\nline two"), guid(1), kTime));
  auto items = serialize_snippet_document(store).value();
  // A group of spaces falls back to General, while " Work " below keeps its spaces: blankness is
  // tested on the trimmed text, but the text is stored as given.
  EXPECT_EQ(items[0].group, "General");
  EXPECT_EQ(items[0].title, "line one...");

  // With file paths and no text there is nothing to derive a title from, so the fixed untitled
  // text is used.
  SnippetContent paths_only;
  paths_only.file_paths = {"C:\\a.txt"};
  ASSERT_TRUE(add_snippet(store, "", " Work ", "", paths_only, guid(2), "2026-03-04T05:06:07+09:00"));
  items = serialize_snippet_document(store).value();
  EXPECT_EQ(items[0].group, " Work ");
  EXPECT_EQ(items[0].title, "無題の定型文");

  struct Case {
    const char* name;
    std::string title, group, memo, id, timestamp;
    SnippetContent content;
    SnippetStoreErrorCode code;
  };
  std::string upper_id = guid(1);
  for (char& c : upper_id) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  SnippetContent form_feed = text_content("a\fb");
  SnippetContent too_many_paths;
  too_many_paths.file_paths.assign(1025, "C:\\a.txt");
  // The code tells the caller which input was at fault: IdentityInvalid for the id and the
  // timestamp, FieldInvalid for title, group, memo and content. The timestamp row has the right
  // form but a 13th month, so the date itself is checked too. No row is stored, which is why
  // guid(9) can be used again and again.
  const std::vector<Case> cases = {
      {"id already present in other case", "", "", "", upper_id, kTime, text_content("x"), SnippetStoreErrorCode::IdentityInvalid},
      {"id not a GUID", "", "", "", "not-a-guid", kTime, text_content("x"), SnippetStoreErrorCode::IdentityInvalid},
      {"timestamp not parsing", "", "", "", guid(9), "2026-13-01T00:00:00", text_content("x"), SnippetStoreErrorCode::IdentityInvalid},
      {"title with tab", "a\tb", "", "", guid(9), kTime, text_content("x"), SnippetStoreErrorCode::FieldInvalid},
      {"group with line feed", "", "a\nb", "", guid(9), kTime, text_content("x"), SnippetStoreErrorCode::FieldInvalid},
      {"memo with escape", "", "", "\x1b", guid(9), kTime, text_content("x"), SnippetStoreErrorCode::FieldInvalid},
      {"text with form feed", "", "", "", guid(9), kTime, form_feed, SnippetStoreErrorCode::FieldInvalid},
      {"1,025 paths", "", "", "", guid(9), kTime, too_many_paths, SnippetStoreErrorCode::FieldInvalid},
  };
  const std::string before = read_file(path()).value();
  for (const auto& c : cases) {
    auto added = add_snippet(store, c.title, c.group, c.memo, c.content, c.id, c.timestamp);
    ASSERT_FALSE(added.has_value()) << c.name;
    EXPECT_EQ(added.error().code, c.code) << c.name;
  }
  // Refusals happen before any write, so the file and the two snippets added above remain as they
  // were.
  EXPECT_EQ(read_file(path()), before);
  EXPECT_EQ(store.document.size(), 2u);
}

TEST_F(SnippetStoreTest, UntitledSnippetsWithABreakEarlyInTheTextAreSavedWithTheTitleUpToIt) {
  const std::string letters = "abcdefghijklmnopqrs";  // 19 characters
  struct Case {
    const char* name;
    std::string text;
    std::string title;
  };
  // The title ends at the first control character, so for a carriage return and line feed it stops
  // before the carriage return. In the third row the 19 letters are under the 20-character limit,
  // and it is the break in 20th place that ends the title.
  const std::vector<Case> cases = {
      {"line feed", "Hello\nWorld", "Hello..."},
      {"carriage return and line feed", "Dear team,\r\nthanks for today", "Dear team,..."},
      {"break as the 20th character", letters + "\nnext line", letters + "..."},
      {"break after wide characters", "あいう\nえお", "あいう..."},
      {"break first", "\nfirst line empty", "無題の定型文"},
      {"only spaces before the break", "  \r\nfirst line blank", "無題の定型文"},
  };
  SnippetStore store = open_store();
  // Reads the title from the file and not from the store, so the test sees what was really saved.
  auto stored_title = [&](const std::string& id) {
    const json document = read_json(read_file(path()).value(), {}).value();
    for (const json& item : document) {
      if (item["Id"] == id) return item["Title"].get<std::string>();
    }
    return std::string("(missing)");
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string added_id = guid(++n);
    auto added = add_snippet(store, "", "g", "", text_content(c.text), added_id, kTime);
    ASSERT_TRUE(added.has_value()) << c.name << ": " << snippet_store_error_text(added.error().code);
    EXPECT_EQ(stored_title(added_id), c.title) << c.name;

    const std::string updated_id = guid(++n);
    ASSERT_TRUE(add_snippet(store, "Before", "g", "", text_content("x"), updated_id, kTime)) << c.name;
    // An update with a blank title derives it again from the new text and does not keep the old
    // title "Before".
    auto updated = update_snippet(store, updated_id, "  ", "g", "", text_content(c.text), kTime);
    ASSERT_TRUE(updated.has_value()) << c.name << ": " << snippet_store_error_text(updated.error().code);
    EXPECT_EQ(*updated, SnippetUpdateResult::Updated) << c.name;
    EXPECT_EQ(stored_title(updated_id), c.title) << c.name;
  }
  // The text itself is kept whole, and the file still opens.
  SnippetStore reopened = open_store();
  const auto items = serialize_snippet_document(reopened).value();
  // Each case leaves two snippets, one added and one updated, so six cases give 12. New snippets
  // go to the front, which puts the very first add at the back of the list.
  ASSERT_EQ(items.size(), 2 * cases.size());
  EXPECT_EQ(items.back().text, cases.front().text);
  EXPECT_EQ(items.back().title, cases.front().title);
}

TEST_F(SnippetStoreTest, UpdateKeepsCreationTimeAndUnknownKeys) {
  json item = snippet_object(guid(1));
  // Keys the store does not know, on the item and inside its content, must survive an update. An
  // edit that rebuilt the item from known fields alone would lose them.
  item["Extra"] = "kept";
  item["Content"]["UnknownFormats"] = json::array();
  write_file(path(), document_bytes({item, snippet_object(guid(2))}));
  SnippetStore store = open_store();
  const std::string before = read_file(path()).value();

  // An unknown id is a normal result and not an error, and nothing is written for it.
  EXPECT_EQ(update_snippet(store, guid(7), "x", "g", "", text_content("x"), "2026-05-05T00:00:00").value(),
            SnippetUpdateResult::NotFound);
  EXPECT_EQ(read_file(path()), before);

  std::string upper = guid(1);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Starting from the stored content and changing just the text mirrors an edit and leaves the
  // other content fields as read.
  const SnippetContent old_content = serialize_snippet_document(store).value()[0].content;
  SnippetContent changed = old_content;
  changed.text = "new text";
  ASSERT_EQ(update_snippet(store, upper, "New", "G2", "m", changed, "2026-05-05T00:00:00").value(),
            SnippetUpdateResult::Updated);
  const json stored = read_json(read_file(path()).value(), {}).value()[0];
  EXPECT_EQ(stored["Id"], guid(1));
  EXPECT_EQ(stored["CreatedAt"], kTime);
  EXPECT_EQ(stored["UpdatedAt"], "2026-05-05T00:00:00");
  EXPECT_EQ(stored["Extra"], "kept");
  EXPECT_EQ(stored["Title"], "New");
  EXPECT_EQ(stored["Content"]["TextData"], "new text");
  EXPECT_EQ(stored["Content"]["UnknownFormats"], json::array());
  EXPECT_EQ(read_file(backup()), before);
}

TEST_F(SnippetStoreTest, DeleteAndUndo) {
  write_file(path(), document_bytes({snippet_object(guid(1)), snippet_object(guid(2)), snippet_object(guid(3))}));
  SnippetStore store = open_store();
  // Undo covers deletes made through this store object, so one that has just been opened has
  // nothing to undo.
  EXPECT_EQ(undo_last_snippet_change(store).value(), SnippetUndoResult::NothingToUndo);
  const std::string before = read_file(path()).value();
  EXPECT_EQ(delete_snippet(store, guid(9)).value(), SnippetDeleteResult::NotFound);
  EXPECT_EQ(read_file(path()), before);
  // An id that is not well formed is an error, unlike a valid id that is simply absent, which
  // gives NotFound.
  EXPECT_EQ(delete_snippet(store, "nope").error().code, SnippetStoreErrorCode::IdentityInvalid);

  std::string upper = guid(2);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  ASSERT_EQ(delete_snippet(store, upper).value(), SnippetDeleteResult::Deleted);
  EXPECT_EQ(listed_ids(store), (std::vector<std::string>{guid(1), guid(3)}));
  ASSERT_EQ(undo_last_snippet_change(store).value(), SnippetUndoResult::Undone);
  EXPECT_EQ(listed_ids(store), (std::vector<std::string>{guid(1), guid(2), guid(3)}));
  // Undo writes the whole document again, and the result equals the seed file byte for byte.
  EXPECT_EQ(read_file(path()), before);
  // An undo uses up the remembered delete. A second call neither repeats it nor deletes the
  // snippet again.
  EXPECT_EQ(undo_last_snippet_change(store).value(), SnippetUndoResult::NothingToUndo);
}

TEST_F(SnippetStoreTest, UndoOfADeleteKeepsLaterAddsAndEdits) {
  write_file(path(), document_bytes({snippet_object(guid(1)), snippet_object(guid(2)), snippet_object(guid(3))}));
  SnippetStore store = open_store();
  // The list goes from 1, 2, 3 to 1, 3, then to 4, 1, 3 after the add. Undo puts guid(2) back at
  // its old index 1 in the present list, giving 4, 2, 1, 3. It does not restore the whole earlier
  // document, which would drop the add and the edit.
  ASSERT_TRUE(delete_snippet(store, guid(2)));
  ASSERT_TRUE(add_snippet(store, "added later", "", "", text_content("new"), guid(4), kTime));
  ASSERT_EQ(update_snippet(store, guid(3), "edited later", "g", "", text_content("changed"), kTime).value(),
            SnippetUpdateResult::Updated);

  ASSERT_EQ(undo_last_snippet_change(store).value(), SnippetUndoResult::Undone);
  const auto items = serialize_snippet_document(store).value();
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0].id, guid(4));
  EXPECT_EQ(items[1].id, guid(2));  // back at its old position
  EXPECT_EQ(items[3].id, guid(3));
  EXPECT_EQ(items[3].title, "edited later");
  EXPECT_EQ(items[3].text, "changed");
}

TEST_F(SnippetStoreTest, ExternalChangesAreConflicts) {
  write_file(path(), document_bytes({snippet_object(guid(1))}));
  SnippetStore store = open_store();

  // Same content, other white space.
  write_file(path(), write_json_compact(json::array({snippet_object(guid(1))})));
  const std::string rewritten = read_file(path()).value();
  using Operation = std::function<SnippetStoreErrorCode(SnippetStore&)>;
  // The inputs are valid and guid(1) exists, so the changed file is the one reason for these calls
  // to fail.
  const std::vector<Operation> operations = {
      [](SnippetStore& s) { return add_snippet(s, "", "", "", text_content("x"), guid(5), kTime).error().code; },
      [](SnippetStore& s) { return update_snippet(s, guid(1), "", "g", "", text_content("x"), kTime).error().code; },
      [](SnippetStore& s) { return delete_snippet(s, guid(1)).error().code; },
  };
  // Conflicts are found by comparing bytes, not content. A refusal does not take over the new
  // bytes either, so the same store keeps failing for each operation in turn.
  for (const auto& operation : operations) EXPECT_EQ(operation(store), SnippetStoreErrorCode::Conflict);
  EXPECT_EQ(read_file(path()), rewritten);
  EXPECT_FALSE(fs::exists(backup()));

  // A file that has vanished is a conflict as well. Writing the document again would bring back
  // something that was removed on purpose or by another program.
  fs::remove(path());
  for (const auto& operation : operations) EXPECT_EQ(operation(store), SnippetStoreErrorCode::Conflict);
  EXPECT_FALSE(fs::exists(path()));

  // A store that found no file refuses to overwrite one that appeared since.
  rararodar::test::TempFolder other;
  auto empty = open_snippet_store(other.path() / "snippets.json");
  ASSERT_TRUE(empty.has_value());
  // Even an empty array counts: the store remembers that there was no file, so any file found now
  // is a change it did not make.
  write_file(other.path() / "snippets.json", "[]");
  EXPECT_EQ(add_snippet(*empty, "", "", "", text_content("x"), guid(5), kTime).error().code,
            SnippetStoreErrorCode::Conflict);
  EXPECT_EQ(read_file(other.path() / "snippets.json"), "[]");
}

// Real files, with one chosen operation made to fail or to read back other bytes.
class FaultyFiles final : public SnippetFileAccess {
 public:
  enum class Fault { None, FailWrite, FailRead, CorruptRead, FailRemove };
  struct Rule {
    std::string file_name;
    Fault fault;
    // Reads, writes and removes are counted separately for each file name, and an operation that
    // is made to fail still counts.
    int occurrence;  // 1 = the first operation of that kind on that file from now on
  };

  std::expected<std::string, ReadFileError> read(const fs::path& path, size_t max_bytes) override {
    // Counted once for both read faults. Counting in each check would advance the number twice per
    // read, and the occurrence numbers in the rules would no longer match.
    const int count = ++reads_[path.filename().string()];
    if (matches(path, Fault::FailRead, count)) return std::unexpected(ReadFileError::Io);
    auto bytes = system_snippet_file_access().read(path, max_bytes);
    // The added space keeps the JSON valid, since white space may follow the array. The change is
    // therefore noticed only by a comparison of bytes, and the file on disk is not touched.
    if (bytes && matches(path, Fault::CorruptRead, count)) bytes->append(" ");
    return bytes;
  }
  std::expected<void, IoError> write(const fs::path& path, std::string_view bytes) override {
    // Returns before the real write, so the file keeps its former bytes, as if the disk had filled
    // up before anything was stored.
    if (hits(path, Fault::FailWrite, writes_)) return std::unexpected(IoError{std::make_error_code(std::errc::no_space_on_device), "write"});
    return system_snippet_file_access().write(path, bytes);
  }
  std::expected<void, std::error_code> remove(const fs::path& path) override {
    if (hits(path, Fault::FailRemove, removes_)) return std::unexpected(std::make_error_code(std::errc::permission_denied));
    return system_snippet_file_access().remove(path);
  }

  // Sets the faults and counts operations from now on.
  void arm(std::vector<Rule> new_rules) {
    rules = std::move(new_rules);
    // Opening the store has already read files through this object. Without a reset, those reads
    // would shift the occurrence numbers, which are meant to start with the commit.
    reads_.clear();
    writes_.clear();
    removes_.clear();
  }

 private:
  std::vector<Rule> rules;
  // Compares the file name without its folder, so rules can be written before the temporary folder
  // exists.
  bool matches(const fs::path& path, Fault fault, int count) const {
    for (const auto& rule : rules) {
      if (rule.fault == fault && rule.file_name == path.filename().string() && rule.occurrence == count) return true;
    }
    return false;
  }
  bool hits(const fs::path& path, Fault fault, std::map<std::string, int>& counts) {
    // A name not seen yet starts at 0 in the map, so the increment makes its first operation
    // number 1.
    return matches(path, fault, ++counts[path.filename().string()]);
  }
  std::map<std::string, int> reads_, writes_, removes_;
};

TEST_F(SnippetStoreTest, FailedCommitsPutBothFilesBack) {
  using Fault = FaultyFiles::Fault;
  struct Case {
    const char* name;
    std::vector<FaultyFiles::Rule> rules;
    bool backup_existed;
    SnippetStoreErrorCode code;
    // This flag and the next are compared only for RollbackIncomplete. For other codes the test
    // compares the files themselves.
    bool primary_restored = true;
    bool backup_restored = true;
  };
  // Counted from the start of the commit. Reads of snippets.json: 1 conflict check, 2 before replacing,
  // 3 read-back. Reads of snippets.json.bak: 1 previous backup, 2 read-back. Writes: backup, then the file.
  const std::vector<Case> cases = {
      {"backup write fails", {{"snippets.json.bak", Fault::FailWrite, 1}}, true, SnippetStoreErrorCode::IoFailed},
      {"backup read-back fails", {{"snippets.json.bak", Fault::FailRead, 2}}, true, SnippetStoreErrorCode::IoFailed},
      {"backup reads back other bytes", {{"snippets.json.bak", Fault::CorruptRead, 2}}, false,
       SnippetStoreErrorCode::RecoveryValidationFailed},
      {"file read before replacing fails", {{"snippets.json", Fault::FailRead, 2}}, true, SnippetStoreErrorCode::IoFailed},
      {"file write fails", {{"snippets.json", Fault::FailWrite, 1}}, true, SnippetStoreErrorCode::IoFailed},
      {"file write fails, no old backup", {{"snippets.json", Fault::FailWrite, 1}}, false, SnippetStoreErrorCode::IoFailed},
      {"file read-back fails", {{"snippets.json", Fault::FailRead, 3}}, true, SnippetStoreErrorCode::IoFailed},
      {"file reads back other bytes", {{"snippets.json", Fault::CorruptRead, 3}}, false,
       SnippetStoreErrorCode::RecoveryValidationFailed},
      {"file and backup cannot be put back",
       {{"snippets.json", Fault::CorruptRead, 3}, {"snippets.json", Fault::FailWrite, 2}, {"snippets.json.bak", Fault::FailWrite, 2}},
       true, SnippetStoreErrorCode::RollbackIncomplete, false, false},
      {"old backup cannot be put back after a failed write",
       {{"snippets.json", Fault::FailWrite, 1}, {"snippets.json.bak", Fault::FailRemove, 1}}, false,
       SnippetStoreErrorCode::RollbackIncomplete, true, false},
  };
  for (const auto& c : cases) {
    // A folder per case keeps files left behind by an incomplete rollback out of the next case.
    rararodar::test::TempFolder folder;
    const fs::path file = folder.path() / "snippets.json";
    const fs::path bak = folder.path() / "snippets.json.bak";
    write_file(file, document_bytes({snippet_object(guid(1))}));
    // Differs from the main file, so a rollback that put the wrong bytes into the backup would be
    // noticed.
    if (c.backup_existed) write_file(bak, document_bytes({}));
    const auto file_before = read_file(file);
    const auto backup_before = read_file(bak);

    // Declared before the store, and so destroyed after it, because the store goes on using this
    // object for its commits. That is also why arming it later has an effect.
    FaultyFiles files;
    auto store = open_snippet_store(file, files);
    ASSERT_TRUE(store.has_value()) << c.name;
    const auto document_before = store->document;
    files.arm(c.rules);
    auto added = add_snippet(*store, "", "", "", text_content("x"), guid(2), kTime);
    ASSERT_FALSE(added.has_value()) << c.name;
    EXPECT_EQ(added.error().code, c.code) << c.name;
    // The document and the remembered bytes change only once the commit has succeeded. If they
    // moved earlier, the store would show a snippet that was never saved, or report a conflict on
    // the next try.
    EXPECT_EQ(store->document, document_before) << c.name;
    EXPECT_EQ(store->persisted_bytes, file_before) << c.name;
    // Here the rollback was made to fail too, so the files cannot match their former state, and
    // the error has to say which of them was put back. In the last case no backup existed before,
    // so putting it back means removing the new one, and the remove is what fails.
    if (c.code == SnippetStoreErrorCode::RollbackIncomplete) {
      EXPECT_EQ(added.error().primary_restored, c.primary_restored) << c.name;
      EXPECT_EQ(added.error().backup_restored, c.backup_restored) << c.name;
      continue;
    }
    EXPECT_EQ(read_file(file), file_before) << c.name;
    // Where no backup existed, both sides are nullopt, so this also checks that the rollback
    // removed the one written during the commit.
    EXPECT_EQ(read_file(bak), backup_before) << c.name;

    // With the faults gone the same store commits.
    files.arm({});
    // The same id is accepted again, which shows that the failed attempt left no trace of it in
    // the document.
    EXPECT_TRUE(add_snippet(*store, "", "", "", text_content("x"), guid(2), kTime).has_value()) << c.name;
  }
}

TEST_F(SnippetStoreTest, FindByIdGivesTheContent) {
  json broken = snippet_object(guid(2));
  // An image path outside the Images folder does not stop the document from opening. The error
  // appears when this snippet's content is asked for, so one bad item does not lock the user out
  // of the others.
  broken["Content"]["ImageFilePath"] = (folder_.path() / "elsewhere.bmp").string();
  json no_text = snippet_object(guid(3));
  write_file(path(), document_bytes({snippet_object(guid(1), "the text"), broken, no_text}));
  SnippetStore store = open_store();
  std::string upper = guid(1);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  auto found = find_snippet_by_id(store, upper);
  ASSERT_TRUE(found.has_value());
  // The outer result tells whether the lookup worked, the inner one whether the id exists. An
  // absent id is therefore an empty optional, while unusable content is an error.
  ASSERT_TRUE(found->has_value());
  EXPECT_EQ((*found)->text(), "the text");
  EXPECT_EQ(find_snippet_by_id(store, guid(9)).value(), std::nullopt);
  auto invalid = find_snippet_by_id(store, guid(2));
  ASSERT_FALSE(invalid.has_value());
  EXPECT_EQ(invalid.error(), "snippet_content_invalid");
}

// Images are opened from the Images folder beside the store's own file, whoever asks.
TEST_F(SnippetStoreTest, FindByIdOpensImagesFromTheStoresOwnFolder) {
  const auto image = test::solid_image(2, 1, 40);
  fs::create_directories(folder_.path() / "Images");
  write_file(folder_.path() / "Images" / "A.bmp", *encode_image_asset(image));
  test::TempFolder other;
  fs::create_directories(other.path() / "Images");
  // A real, readable image in a folder that is also called Images. The lookup below can then fail
  // only because the folder is not the one beside this store's file.
  write_file(other.path() / "Images" / "B.bmp", *encode_image_asset(image));
  json here = snippet_object(guid(1));
  // With the text gone, the image is the snippet's one remaining content.
  here["Content"]["TextData"] = nullptr;
  here["Content"]["ImageFilePath"] = (folder_.path() / "Images" / "A.bmp").string();
  // Copied after the changes above, so the two items differ in nothing but id and image path.
  json elsewhere = here;
  elsewhere["Id"] = guid(2);
  elsewhere["Content"]["ImageFilePath"] = (other.path() / "Images" / "B.bmp").string();
  write_file(path(), document_bytes({here, elsewhere}));
  SnippetStore store = open_store();

  EXPECT_EQ(snippet_images_folder(store), folder_.path() / "Images");
  auto found = find_snippet_by_id(store, guid(1));
  ASSERT_TRUE(found && *found) << (found ? "none" : found.error());
  ASSERT_TRUE((*found)->image());
  // The image is compared after being encoded, saved and decoded again, so the whole round trip
  // must keep it intact.
  EXPECT_EQ(*(*found)->image(), image);
  EXPECT_EQ(find_snippet_by_id(store, guid(2)).error(), "snippet_content_invalid");
}

TEST(SnippetFilter, MatchesAnyTextIgnoringCase) {
  SnippetItem item;
  item.title = "Greeting";
  item.group = "Work";
  item.description = "Dear Customer";
  item.text = "Dear Customer,\nThanks";
  item.memo = "ÉTÉ reply";
  // The filter is trimmed, so "  customer " matches, and one of spaces alone lets the item
  // through. Case is ignored beyond ASCII, as "été" finds "ÉTÉ". "thanks" occurs only in the full
  // text, after the line break. "greeting work" fails although both words occur, because the
  // filter is sought as one phrase within a single field.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"", true},          {"   ", true},   {"greet", true},       {"WORK", true},    {"  customer ", true},
      {"thanks", true},    {"été", true},   {"nothing", false},    {"greeting work", false},
  };
  for (const auto& [filter, matches] : cases) EXPECT_EQ(entry_matches_filter(item, filter), matches) << filter;
}

}  // namespace
}  // namespace rararodar
