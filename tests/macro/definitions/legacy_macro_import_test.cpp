/*
 * Takes legacy macros through migration and then into the native macro store, and checks which
 * ones arrive, in what state, and which ids are recorded as handled. migrate() must run first,
 * since it writes the settings, migrates them and fills the definitions that import() passes on.
 * Both work on one temporary data folder, so a second import sees the store and the recorded ids
 * the first one left on disk.
 */
#include "macro/definitions/legacy_macro_import.h"

#include "common/json.h"
#include "macro/definitions/definition_v2.h"
#include "macro/definitions/legacy_migration.h"
#include "support/temp_folder.h"
#include "test_files.h"

#include <gtest/gtest.h>

namespace rararodar {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::write_file;

class LegacyMacroImportTest : public ::testing::Test {
 protected:
  // Migrates the given legacy macros and loads what a start-up would.
  void migrate(const std::string& macros) {
    // The text is pasted between the array brackets as it stands, so several macros need commas
    // between them.
    write_file(data / "settings.json", R"({"ClipboardMacros":[)" + macros + "]}");
    auto outcome = run_legacy_runtime_migration(data / "settings.json", data);
    // A failed ASSERT leaves this helper only; the calling test carries on.
    ASSERT_TRUE(outcome.has_value()) << describe(outcome.error());
    auto loaded = load_migrated_runtime_transformations(data);
    ASSERT_TRUE(loaded.has_value()) << loaded.error().code;
    definitions = std::move(*loaded);
  }

  // Loads the store from disk on each call, as a new start would, and refreshes the native list
  // even when the import is refused.
  std::expected<IdSet, MigrationError> import() {
    auto store = NativeMacroStore::load(data);
    EXPECT_TRUE(store.has_value());
    auto ids = import_legacy_macros(data, definitions, *store);
    native = store->list();
    return ids;
  }

  // The pointer leads into the native list and is valid until the next import() replaces that
  // list.
  const NativeMacroEntry* native_macro(std::string_view id) const {
    for (const auto& entry : native) {
      if (entry.id == id) return &entry;
    }
    return nullptr;
  }

  // Declared ahead of data, which is initialised from its path; members are initialised in
  // declaration order.
  test::TempFolder temp{"legacy-import"};
  fs::path data = temp.path();
  RuntimeDefinitions definitions;
  std::vector<NativeMacroEntry> native;
};

TEST_F(LegacyMacroImportTest, ImportsEachMigratedMacroOnceAndDisabledForReview) {
  migrate(R"({"Id":"script","Name":"Shout","Description":"d","Script":"return clip.readText().toUpperCase();","IsEnabled":true},)"
          R"({"Id":"steps-only-macro-long-id","Steps":[{"Type":"RenderTemplate","Template":"[{{input}}]"}]},)"
          R"({"Id":"html-out","Script":"return 1;","OutputType":"Html"},)"
          R"({"Id":"no-types","Script":"return 1;","InputTypes":[]},)"
          R"({"Id":"odd-step","Steps":[{"Type":"Sleep"}]})");
  auto ids = import();
  ASSERT_TRUE(ids.has_value()) << describe(ids.error());
  // The macros with Html output, with no input types and with an unknown step type are left out
  // and are not recorded either.
  EXPECT_EQ(*ids, (IdSet{"script", "steps-only-macro-long-id"}));
  EXPECT_EQ(read_file(data / imported_ids_file_name), R"(["script","steps-only-macro-long-id"])");

  const auto* script = native_macro("script");
  ASSERT_NE(script, nullptr);
  EXPECT_EQ(script->name, "Shout");
  EXPECT_EQ(script->description, "d");
  EXPECT_EQ(script->script, "return clip.readText().toUpperCase();");
  EXPECT_FALSE(script->enabled);  // runs only after the user has reviewed and saved it
  const auto* steps = native_macro("steps-only-macro-long-id");
  ASSERT_NE(steps, nullptr);
  // Without a name, the macro gets the default prefix plus the first twelve characters of its id,
  // "steps-only-m".
  EXPECT_EQ(steps->name, "移行マクロ steps-only-m");
  // The {{input}} placeholder becomes ${original}, while the square brackets around it stay
  // literal text.
  EXPECT_NE(steps->script.find("current = `[${original}]`;"), std::string::npos);
  EXPECT_EQ(native.size(), 2u);

  // A second start imports nothing new; a deleted import is not brought back.
  auto store = NativeMacroStore::load(data);
  // Removing the macro from the store leaves its id in the recorded list, and that record is what
  // keeps it from returning.
  ASSERT_TRUE(store->remove("script").has_value());
  auto again = import();
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(*again, (IdSet{"script", "steps-only-macro-long-id"}));
  EXPECT_EQ(native.size(), 1u);
  EXPECT_EQ(native_macro("script"), nullptr);
}

TEST_F(LegacyMacroImportTest, ANativeMacroWithTheSameIdIsOnlyRecorded) {
  migrate(R"({"Id":"same","Script":"return 2;"})");
  auto store = NativeMacroStore::load(data);
  // Added through a separate store object, so the import meets this macro only because add() has
  // saved it to disk.
  ASSERT_TRUE(store->add({"same", "Mine", "", "return 1;", {"Text"}, "Text", true}).has_value());
  auto ids = import();
  ASSERT_TRUE(ids.has_value());
  EXPECT_EQ(*ids, IdSet{"same"});
  ASSERT_EQ(native.size(), 1u);
  EXPECT_EQ(native[0].script, "return 1;");
}

TEST_F(LegacyMacroImportTest, ADefinitionChangedAfterTheMigrationIsSkipped) {
  migrate(R"({"Id":"m","Script":"return 2;"})");
  fs::path definition = definitions.macros.at("m").definition_path;
  // A trailing space keeps the JSON valid but changes its bytes. The macro is then passed over
  // without an error and without being recorded.
  write_file(definition, read_file(definition) + " ");
  auto ids = import();
  ASSERT_TRUE(ids.has_value());
  EXPECT_TRUE(ids->empty());
  EXPECT_TRUE(native.empty());
  EXPECT_FALSE(migrated_macro_to_native_input(definition, "m").has_value());
}

TEST_F(LegacyMacroImportTest, AnUnacceptableImportedIdsFileStopsTheImport) {
  migrate(R"({"Id":"m","Script":"return 2;"})");
  // Neither an object nor a directory in place of the id array is taken for an empty list; both
  // stop the import.
  write_file(data / imported_ids_file_name, R"({"m":true})");
  EXPECT_EQ(import().error().code, MigrationErrorCode::RecordInvalid);
  fs::remove(data / imported_ids_file_name);
  fs::create_directory(data / imported_ids_file_name);
  EXPECT_EQ(import().error().code, MigrationErrorCode::RecordInvalid);
  fs::remove(data / imported_ids_file_name);
  // A repeated id is tolerated. "m" counts as already handled, so nothing reaches the store.
  write_file(data / imported_ids_file_name, R"(["m","m"])");
  auto ids = import();
  ASSERT_TRUE(ids.has_value());
  EXPECT_TRUE(native.empty());
}

TEST_F(LegacyMacroImportTest, AFullStoreLeavesTheMacroForALaterStart) {
  migrate(R"({"Id":"zz-last","Script":"return 2;"})");
  // A full store, written as the store writes it (faster than 1024 saves).
  std::vector<NativeMacroEntry> entries;
  for (size_t i = 0; i < max_native_macros; ++i) {
    std::string id = "m" + std::to_string(i);
    NativeMacroEntry entry{id, "N", "", "return 1;", {"Text"}, "Text", true, {"ProcessExecute"}, "Low",
                           "native-macro-" + id + "-x.json"};
    // The entry names its definition file, so the file is written here, before the entry is moved
    // away.
    write_file(data / entry.definition_file, *author_macro_definition(entry, "Low", {"ProcessExecute"}));
    entries.push_back(std::move(entry));
  }
  // The loop yields numeric order, but the document is written in string order, where "m10" comes
  // before "m2".
  std::ranges::sort(entries, {}, &NativeMacroEntry::id);
  write_file(data / "macro-commands.json", write_native_macros_document(entries));
  auto store = NativeMacroStore::load(data);
  ASSERT_TRUE(store.has_value());
  ASSERT_EQ(store->size(), max_native_macros);
  // Called directly rather than through import(), so that this store object can be inspected
  // afterwards.
  auto ids = import_legacy_macros(data, definitions, *store);
  ASSERT_TRUE(ids.has_value());
  // Leaving the id unrecorded is what lets a later start try again; a recorded id would be skipped
  // for good.
  EXPECT_FALSE(ids->contains("zz-last"));
  EXPECT_FALSE(store->contains("zz-last"));
}

// A shorter id is used whole, and a longer one is cut without any mark: sixteen characters end at
// "0123456789ab".
TEST(MigratedMacroDefaultName, TakesTwelveCharactersOfTheId) {
  EXPECT_EQ(migrated_macro_default_name("abc"), "移行マクロ abc");
  EXPECT_EQ(migrated_macro_default_name("0123456789abcdef"), "移行マクロ 0123456789ab");
}

}  // namespace
}  // namespace rararodar
