/*
 * Follows a settings document from an open store to disk and back. A test opens a store on known
 * bytes, derives a changed document from it and passes both to save_settings_document; it then
 * compares the settings file, the backup, the store and the outcome. The store remembers the bytes
 * it last saw, and a save is refused when the file no longer matches them. FaultyFiles stands
 * between the save and the disk to make a chosen read or write fail, which shows what is undone at
 * each step.
 */
#include "settings/settings_reader.h"
#include "settings/settings_save.h"
#include "settings/settings_update.h"
#include "settings_test_support.h"

#include <gtest/gtest.h>

#include <functional>

namespace rararodar {
namespace {

using test::document_of;
using test::read_file;
using test::TempFolder;
using test::write_file;

class SettingsSaveTest : public ::testing::Test {
 protected:
  SettingsStore open_with(std::string_view bytes) {
    // Written before the open, so the store's last_bytes match the file and a save can go ahead.
    write_file(path_, bytes);
    auto store = open_settings_store(path_);
    // Throws because the ASSERT macros return without a value and cannot be used in a function
    // that returns one; gtest reports the exception as a failure of the test.
    if (!store) throw std::runtime_error(describe(store.error()));
    return *store;
  }
  SettingsDocument with_window_width(const SettingsStore& store, uint64_t width) {
    AppSettings settings = parse_and_validate_settings(store.document).value();
    settings.window_width = width;
    // Goes from document to record and back on top of the store's own document, which is how keys
    // unknown to the record survive. The value() calls throw for an invalid document, so tests
    // that need one change root directly.
    return write_settings_json(store.document, settings).value();
  }

  TempFolder folder_;
  std::filesystem::path path_ = folder_.path() / "settings.json";
  std::filesystem::path backup_ = folder_.path() / "settings.json.bak";
};

TEST(SettingsRender, PrettySortedWithOneFinalLineFeed) {
  EXPECT_EQ(render_settings_json(document_of("{}")).value(), "{}\n");
  // Shows the details of the layout: the escaped letter comes out as plain UTF-8, the quote stays
  // escaped, and empty arrays and objects stay on one line.
  auto rendered = render_settings_json(document_of(R"({"b": [], "a": {"y": "\u00e9\"", "x": [1, 2.5]}, "c": {}})"));
  EXPECT_EQ(rendered.value(),
            "{\n  \"a\": {\n    \"x\": [\n      1,\n      2.5\n    ],\n    \"y\": \"\xC3\xA9\\\"\"\n  },\n"
            "  \"b\": [],\n  \"c\": {}\n}\n");
}

TEST(SettingsRender, BackupPathReplacesTheExtension) {
  // The extension is cut off and ".json.bak" put in its place, so a name without an extension gets
  // the same backup as its .json twin, and prefs.txt becomes prefs.json.bak.
  EXPECT_EQ(settings_backup_path("/d/settings.json"), std::filesystem::path("/d/settings.json.bak"));
  EXPECT_EQ(settings_backup_path("/d/settings"), std::filesystem::path("/d/settings.json.bak"));
  EXPECT_EQ(settings_backup_path("/d/prefs.txt"), std::filesystem::path("/d/prefs.json.bak"));
}

TEST_F(SettingsSaveTest, RoundTripKeepsForeignKeysSortedWithFinalLineFeed) {
  std::string hand_edited = test::fixture("hand_edited_settings.json");
  SettingsStore store = open_with(hand_edited);
  auto outcome = save_settings_document(store, with_window_width(store, 1280));
  ASSERT_TRUE(outcome.has_value()) << describe(outcome.error());

  std::string on_disk = read_file(path_);
  EXPECT_EQ(on_disk, outcome->written_bytes);
  EXPECT_EQ(store.last_bytes, on_disk);
  EXPECT_TRUE(on_disk.ends_with("}\n") && !on_disk.ends_with("\n\n"));
  EXPECT_EQ(on_disk.find('\t'), std::string::npos);  // tabs of the hand edit are gone
  auto reread = nlohmann::json::parse(on_disk);
  auto original = nlohmann::json::parse(hand_edited);
  for (const auto& [key, value] : original.items()) {
    if (key != "WindowWidth") {
      EXPECT_EQ(reread[key], value) << key;
    }
  }
  EXPECT_EQ(reread["WindowWidth"], 1280);
  // Keys come out in byte order at every level.
  EXPECT_LT(on_disk.find("\"ApprovedCommandPolicies\""), on_disk.find("\"ThemeMode\""));
  // Capital Z is byte 0x5A and small a is 0x61, so Zeta comes first; an order that ignores case
  // would turn them round.
  EXPECT_LT(on_disk.find("\"Zeta\""), on_disk.find("\"alpha\""));
  // The backup is a copy of the old bytes with the tabs of the hand edit, not a fresh rendering of
  // the old document.
  EXPECT_EQ(read_file(backup_), hand_edited);
  EXPECT_EQ(outcome->previous_bytes, hand_edited);
}

TEST_F(SettingsSaveTest, BackupHoldsThePreviousContentAfterTwoSaves) {
  SettingsStore store = open_with("{}");
  auto first = save_settings_document(store, with_window_width(store, 1100));
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->previous_generation, 0u);
  EXPECT_EQ(first->generation, 1u);
  auto second = save_settings_document(store, with_window_width(store, 1200));
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(second->previous_generation, 1u);
  EXPECT_EQ(second->generation, 2u);
  EXPECT_EQ(store.save_generation, 2u);
  // After the second save the backup holds the file with width 1100; the "{}" from the start is
  // gone, as one earlier state is kept.
  EXPECT_EQ(read_file(backup_), first->written_bytes);
  EXPECT_EQ(second->previous_bytes, first->written_bytes);
  EXPECT_EQ(second->previous_document.root["WindowWidth"], 1100);
  EXPECT_EQ(store.document.root["WindowWidth"], 1200);
}

TEST_F(SettingsSaveTest, HandEditBetweenLoadAndSaveWritesNothing) {
  SettingsStore store = open_with("{}");
  // Built before the hand edit, so the document itself is valid and the changed file is the sole
  // cause of the refusal.
  SettingsDocument next = with_window_width(store, 1300);
  write_file(path_, "{\"ThemeMode\": \"Dark\"}");
  auto outcome = save_settings_document(store, next);
  ASSERT_FALSE(outcome.has_value());
  EXPECT_EQ(outcome.error().kind, SettingsErrorKind::ExternalChange);
  EXPECT_EQ(read_file(path_), "{\"ThemeMode\": \"Dark\"}");
  EXPECT_FALSE(std::filesystem::exists(backup_));
  EXPECT_EQ(store.save_generation, 0u);
  // The store keeps its old bytes after the refusal. Had it taken over the edited ones, the next
  // save would overwrite the hand edit.
  EXPECT_EQ(store.last_bytes, "{}");
  // Every later save fails the same way while the file differs.
  EXPECT_EQ(save_settings_document(store, next).error().kind, SettingsErrorKind::ExternalChange);
}

TEST_F(SettingsSaveTest, DeletedFileAndInvalidDocumentWriteNothing) {
  SettingsStore store = open_with("{}");
  SettingsDocument next = with_window_width(store, 1300);
  std::filesystem::remove(path_);
  EXPECT_EQ(save_settings_document(store, next).error().kind, SettingsErrorKind::Io);
  EXPECT_FALSE(std::filesystem::exists(path_));

  // Puts the file back and opens a new store, so the second half does not depend on the deletion
  // above.
  SettingsStore other = open_with("{}");
  SettingsDocument invalid = other.document;
  invalid.root["WindowHeight"] = 100;
  EXPECT_EQ(save_settings_document(other, invalid).error(), SettingsError::invalid_value("WindowSize"));
  EXPECT_EQ(read_file(path_), "{}");
  EXPECT_FALSE(std::filesystem::exists(backup_));
}

TEST_F(SettingsSaveTest, StoredOutOfRangeValueBlocksEverySave) {
  SettingsStore store = open_with(R"({"WindowWidth": 5})");
  SettingsDocument fixed = store.document;
  // The new document is valid; the error comes from the stored one, which a save checks too.
  // Opening the store did not refuse the width of 5.
  fixed.root["WindowWidth"] = 1000;
  EXPECT_EQ(save_settings_document(store, fixed).error(), SettingsError::invalid_value("WindowSize"));
}

// Real file operations, with the chosen steps made to fail.
class FaultyFiles final : public SettingsFileAccess {
 public:
  // Calls are numbered from 1 for each object, over all paths together. In a save, write 1 is the
  // backup, write 2 the settings file, read 2 the read-back and write 3 the return of the previous
  // bytes. A change to that order shifts the numbers the tests below rely on.
  std::function<bool(int read_number)> fail_read = [](int) { return false; };
  std::function<bool(int write_number)> fail_write = [](int) { return false; };

  std::expected<std::string, ReadFileError> read(const std::filesystem::path& path, size_t max_bytes) override {
    if (fail_read(++reads_)) return std::unexpected(ReadFileError::Io);
    return real_settings_file_access().read(path, max_bytes);
  }
  std::expected<void, IoError> write_atomically(const std::filesystem::path& target, std::string_view bytes,
                                                const std::filesystem::path& root) override {
    // Fails before the real write is called, so the target keeps its old content, as with a rename
    // that did not happen.
    if (fail_write(++writes_)) return std::unexpected(IoError{std::make_error_code(std::errc::io_error), "rename x"});
    return real_settings_file_access().write_atomically(target, bytes, root);
  }

 private:
  int reads_ = 0;
  int writes_ = 0;
};

TEST_F(SettingsSaveTest, FailedReadBackPutsThePreviousBytesBack) {
  SettingsStore store = open_with("{}");
  FaultyFiles files;
  files.fail_read = [](int n) { return n == 2; };  // the read-back
  auto outcome = save_settings_document(store, with_window_width(store, 1300), files);
  ASSERT_FALSE(outcome.has_value());
  EXPECT_EQ(outcome.error().kind, SettingsErrorKind::Io);
  // The new bytes were already in place when the read-back failed, so "{}" here means they were
  // replaced again. File and store agree, and the generation has not moved.
  EXPECT_EQ(read_file(path_), "{}");
  EXPECT_EQ(store.last_bytes, "{}");
  EXPECT_EQ(store.save_generation, 0u);
}

TEST_F(SettingsSaveTest, FailedReadBackWithNewBytesInPlaceIsReportedAsDone) {
  SettingsStore store = open_with("{}");
  FaultyFiles files;
  files.fail_read = [](int n) { return n == 2; };
  files.fail_write = [](int n) { return n == 3; };  // putting the previous bytes back
  auto outcome = save_settings_document(store, with_window_width(store, 1300), files);
  // Neither the check nor the way back worked, so the new bytes stay and the save counts as done.
  // The caller learns of the trouble from read_back_error, not from a failed result.
  ASSERT_TRUE(outcome.has_value());
  ASSERT_TRUE(outcome->read_back_error.has_value());
  EXPECT_EQ(outcome->read_back_error->kind, SettingsErrorKind::Io);
  // The store follows the file, so the next save is not an external change.
  EXPECT_EQ(read_file(path_), store.last_bytes);
  EXPECT_EQ(store.save_generation, 1u);
  auto next = save_settings_document(store, with_window_width(store, 1400));
  ASSERT_TRUE(next.has_value()) << describe(next.error());
  EXPECT_FALSE(next->read_back_error.has_value());
}

TEST_F(SettingsSaveTest, FailedWritesMapToWriteRejectedAndLeaveTheFile) {
  SettingsStore store = open_with("{}");
  FaultyFiles files;
  files.fail_write = [](int n) { return n == 1; };  // the backup copy
  EXPECT_EQ(save_settings_document(store, with_window_width(store, 1300), files).error().kind,
            SettingsErrorKind::WriteRejected);
  EXPECT_EQ(read_file(path_), "{}");
  EXPECT_FALSE(std::filesystem::exists(backup_));

  // A new object, so that its write count starts again at 1.
  FaultyFiles second;
  second.fail_write = [](int n) { return n == 2; };  // the settings file
  EXPECT_EQ(save_settings_document(store, with_window_width(store, 1300), second).error().kind,
            SettingsErrorKind::WriteRejected);
  EXPECT_EQ(read_file(path_), "{}");
  // The backup was written one step before the failure and stays; it equals the settings file,
  // which still has its old content.
  EXPECT_EQ(read_file(backup_), "{}");
  EXPECT_EQ(store.save_generation, 0u);
}

}  // namespace
}  // namespace rararodar
