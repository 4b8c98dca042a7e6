/*
 * Runs the loading of macro definitions at program start on a real data folder and checks both the
 * returned state and the files left behind. A start migrates the old settings file, opens the
 * custom AI and native macro stores and composes everything into one set of definitions. When a
 * part fails, the start still returns: it switches the macro runtime off and gives a message that
 * names the file. Several tests start twice on the same folder, since the second start has to
 * accept what the first one wrote.
 */
#include "macro/definitions/definitions_startup.h"

#include "macro/definitions/legacy_macro_import.h"
#include "support/temp_folder.h"
#include "test_files.h"

#include <gtest/gtest.h>

namespace rararodar {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::write_file;

class DefinitionsStartupTest : public ::testing::Test {
 protected:
  // Runs after the members are built, so settings already has its path. Every test begins with one
  // old custom command and one old macro, and no store files.
  void SetUp() override {
    write_file(settings, R"({"CustomCommands":[{"Id":"cmd","Name":"Old","PromptTemplate":"p"}],)"
                         R"("ClipboardMacros":[{"Id":"legacy","Name":"L","Script":"return 1;"}]})");
  }
  test::TempFolder temp{"definitions-startup"};
  fs::path data = temp.path();
  fs::path settings = data / "settings.json";
};

TEST_F(DefinitionsStartupTest, FirstStartMigratesImportsAndComposes) {
  auto start = load_macro_definitions_at_start(settings);
  EXPECT_TRUE(start.macro_runtime_enabled) << start.macro_runtime_message;
  ASSERT_TRUE(start.custom_ai_store.has_value());
  ASSERT_TRUE(start.native_store.has_value());
  EXPECT_TRUE(start.definitions.custom_ai.contains("cmd"));
  // The imported macro is offered only as a native one.
  ASSERT_TRUE(start.definitions.macros.contains("legacy"));
  EXPECT_EQ(start.definitions.macros.at("legacy").display_name, "L");
  EXPECT_FALSE(start.loaded.macros.contains("legacy"));
  EXPECT_TRUE(start.native_store->contains("legacy"));

  // The settings file still lists the macro, so a second start must recognise it as imported and
  // not add it again.
  auto second = load_macro_definitions_at_start(settings);
  EXPECT_TRUE(second.macro_runtime_enabled);
  EXPECT_EQ(second.native_store->size(), 1u);
}

TEST_F(DefinitionsStartupTest, DriftInAMigratedFileTurnsMacrosOffAndNamesTheFile) {
  // This first start writes the migrated file that the test then alters.
  ASSERT_TRUE(load_macro_definitions_at_start(settings).macro_runtime_enabled);
  fs::path runtime = data / "runtime-transformations.json";
  // The added newline does not change the JSON value, so the check must look at the file's bytes
  // and not at its meaning.
  write_file(runtime, read_file(runtime) + "\n");
  auto start = load_macro_definitions_at_start(settings);
  EXPECT_FALSE(start.macro_runtime_enabled);
  EXPECT_NE(start.macro_runtime_message.find("runtime-transformations.json"), std::string::npos);
  EXPECT_TRUE(start.loaded.custom_ai.empty());
  EXPECT_TRUE(start.loaded.macros.empty());
  // The native store's own macros stay: they are vouched for by their own store.
  EXPECT_TRUE(start.native_store.has_value());
}

TEST_F(DefinitionsStartupTest, TooManyLegacyMacrosWritesNothingAndStartsWithoutMacros) {
  std::string macros;
  // An id is all these macros have. The std::string is needed because two string literals cannot
  // be joined with +.
  for (int i = 0; i < 4097; ++i) macros += (i ? "," : "") + std::string(R"({"Id":"m)") + std::to_string(i) + "\"}";
  write_file(settings, R"({"ClipboardMacros":[)" + macros + "]}");
  auto start = load_macro_definitions_at_start(settings);
  EXPECT_FALSE(start.macro_runtime_enabled);
  EXPECT_NE(start.macro_runtime_message.find("settings.json"), std::string::npos);
  // The count is checked before anything is written, so neither the migrated file nor its
  // migration record is left half done.
  EXPECT_FALSE(fs::exists(data / "runtime-transformations.json"));
  EXPECT_FALSE(fs::exists(data / "runtime-transformations.migration.json"));
}

TEST_F(DefinitionsStartupTest, ASettingsFileByAnotherNameHasNothingToMigrate) {
  fs::path other = data / "other.json";
  // The content is unchanged, so the file name alone decides whether there is something to
  // migrate.
  fs::rename(settings, other);
  auto start = load_macro_definitions_at_start(other);
  EXPECT_TRUE(start.macro_runtime_enabled);
  EXPECT_TRUE(start.definitions.custom_ai.empty());
  EXPECT_FALSE(fs::exists(data / "runtime-transformations.migration.json"));
}

TEST_F(DefinitionsStartupTest, ADamagedStoreFileDoesNotStopTheStart) {
  // A lone brace is unfinished JSON, so neither store can open.
  write_file(data / "custom-ai-commands.json", "{");
  write_file(data / "macro-commands.json", "{");
  auto start = load_macro_definitions_at_start(settings);
  EXPECT_FALSE(start.custom_ai_store.has_value());
  EXPECT_FALSE(start.native_store.has_value());
  EXPECT_FALSE(start.macro_runtime_enabled);
  // Both files are damaged, and the message must name at least the custom AI one.
  EXPECT_NE(start.macro_runtime_message.find("custom-ai-commands.json"), std::string::npos);
}

}  // namespace
}  // namespace rararodar
