/*
 * Checks the JSON file store for custom AI commands: adding, saving, removing, reopening, the
 * field limits and the files it refuses to open. Commands kept in the store are laid over runtime
 * definitions that come from elsewhere. Saving such a definition copies it into the store, and
 * removing it records its id as deleted so that composition leaves it out. The store compares the
 * file with what it last read or wrote before changing it, so each test works on a file of its
 * own.
 */
#include "macro/definitions/custom_ai_command_store.h"

#include "support/temp_folder.h"
#include "test_files.h"

#include <gtest/gtest.h>

namespace rararodar {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::replaced;
using test::write_file;

// A default-constructed result means success. Together with code() it lets a test compare whole
// results, so a mismatch in either the outcome or the error fails.
const CustomAiStoreResult ok;
CustomAiStoreResult code(CustomAiStoreError error) { return std::unexpected(error); }

// A valid entry; tests change single fields of it to reach one rule at a time.
CustomAiCommandEntry command(std::string id, std::string name = "Summary") {
  return {std::move(id), std::move(name), "", "Bot", "Summarize {{input}}", "Text", "Text", true};
}

// By default these definitions are disabled and need review, which lets a test see that an edit
// clears the review flag.
RuntimeDefinitions runtime_with(std::initializer_list<std::string> ids, bool needs_review = true) {
  RuntimeDefinitions definitions;
  for (const auto& id : ids) {
    definitions.custom_ai[id] = CustomAiDefinition{id, "Migrated " + id, "", "Bot", "p", "Text", "Text", false, needs_review};
  }
  return definitions;
}

class CustomAiStoreTest : public ::testing::Test {
 protected:
  test::TempFolder temp{"custom-ai"};
  fs::path path = temp.path() / "custom-ai-commands.json";
};

TEST_F(CustomAiStoreTest, AddSaveDeleteRoundTrip) {
  auto store = CustomAiCommandStore::open(path);
  ASSERT_TRUE(store.has_value());
  // The name is trimmed on the way in: the file below holds "Bee" without the spaces.
  EXPECT_EQ(store->add(command("b", "  Bee  ")), ok);
  EXPECT_EQ(store->add(command("a")), ok);
  // The full text is compared, so key order, indentation and the final newline are fixed. "b" was
  // added first, but commands are written in id order, and empty values such as the description
  // are written too.
  EXPECT_EQ(read_file(path),
            "{\n  \"schema\": \"rararodar-native-custom-ai-v1\",\n  \"commands\": [\n    {\n      \"id\": \"a\",\n"
            "      \"name\": \"Summary\",\n      \"description\": \"\",\n      \"iconName\": \"Bot\",\n"
            "      \"promptTemplate\": \"Summarize {{input}}\",\n      \"inputFormat\": \"Text\",\n"
            "      \"outputFormat\": \"Text\",\n      \"enabled\": true\n    },\n    {\n      \"id\": \"b\",\n"
            "      \"name\": \"Bee\",\n      \"description\": \"\",\n      \"iconName\": \"Bot\",\n"
            "      \"promptTemplate\": \"Summarize {{input}}\",\n      \"inputFormat\": \"Text\",\n"
            "      \"outputFormat\": \"Text\",\n      \"enabled\": true\n    }\n  ],\n  \"deletedIds\": []\n}\n");
  // Adding never overwrites. Changing an existing command goes through save.
  EXPECT_EQ(store->add(command("a")), code(CustomAiStoreError::DuplicateId));

  RuntimeDefinitions none;
  auto edited = command("a", "Edited");
  // The runtime definitions are empty here, so save has to find "a" in the store itself.
  EXPECT_EQ(store->save(edited, none), ok);
  EXPECT_EQ(store->remove("b", none), ok);
  EXPECT_EQ(store->deleted_ids(), IdSet{"b"});
  // Adding "b" again must also take it off the deleted list, because a file whose deleted id is
  // also a command is refused when opened.
  EXPECT_EQ(store->add(command("b")), ok);
  EXPECT_TRUE(store->deleted_ids().empty());

  auto reopened = CustomAiCommandStore::open(path);
  ASSERT_TRUE(reopened.has_value());
  EXPECT_EQ(reopened->commands(), store->commands());
  EXPECT_EQ(reopened->commands().at("a").name, "Edited");
}

TEST_F(CustomAiStoreTest, RuntimeDefinitionsAreCopiedOnEditAndHiddenOnDelete) {
  auto store = CustomAiCommandStore::open(path);
  auto runtime = runtime_with({"mig"});

  auto edited = command("mig", "Reviewed");
  edited.enabled = false;
  // "mig" is not in the store yet, so this save makes the stored copy that overrides the runtime
  // definition.
  EXPECT_EQ(store->save(edited, runtime), ok);
  auto composed = register_custom_ai_definitions(*store, runtime);
  ASSERT_TRUE(composed.has_value());
  // The edit counts as the review. It does not enable the command: enabled stays as the form set
  // it.
  EXPECT_FALSE(composed->custom_ai.at("mig").needs_review);
  EXPECT_FALSE(composed->custom_ai.at("mig").enabled);
  EXPECT_EQ(composed->custom_ai.at("mig").name, "Reviewed");

  auto other = runtime_with({"mig2"});
  // The store holds no "mig2", so all it can do is record the id as deleted.
  EXPECT_EQ(store->remove("mig2", other), ok);
  EXPECT_EQ(store->remove("mig2", other), code(CustomAiStoreError::NotFound));
  // The runtime definitions still contain "mig2", but a deleted id counts as not found, so an edit
  // cannot bring it back.
  EXPECT_EQ(store->save(command("mig2"), other), code(CustomAiStoreError::NotFound));
  EXPECT_FALSE(register_custom_ai_definitions(*store, other)->custom_ai.contains("mig2"));
  EXPECT_EQ(store->save(command("nowhere"), other), code(CustomAiStoreError::NotFound));
  EXPECT_EQ(store->remove("nowhere", other), code(CustomAiStoreError::NotFound));
}

TEST_F(CustomAiStoreTest, OutsideChangesAreRefused) {
  auto store = CustomAiCommandStore::open(path);
  // The file did not exist when the store was opened. Its appearance is a change even though the
  // content is valid and has no commands.
  write_file(path, R"({"schema":"rararodar-native-custom-ai-v1","commands":[]})");
  EXPECT_EQ(store->add(command("a")), code(CustomAiStoreError::ChangedOnDisk));

  fs::remove(path);
  auto fresh = CustomAiCommandStore::open(path);
  ASSERT_EQ(fresh->add(command("a")), ok);
  // One extra newline leaves the JSON value the same, yet it is refused, so the comparison is on
  // the file's text. The store's own write just before does not count as an outside change.
  write_file(path, read_file(path) + "\n");
  EXPECT_EQ(fresh->add(command("b")), code(CustomAiStoreError::ChangedOnDisk));
  EXPECT_EQ(fresh->remove("a", {}), code(CustomAiStoreError::ChangedOnDisk));
  // A refused change must leave the commands in memory as they were.
  EXPECT_EQ(fresh->commands().size(), 1u);
}

TEST_F(CustomAiStoreTest, ValidationTable) {
  std::string name200(200, 'n');
  // Each case applies one change to a valid command and names the result that add must return.
  struct Case {
    const char* what;
    std::function<void(CustomAiCommandEntry&)> change;
    CustomAiStoreResult result;
  };
  const Case cases[] = {
      {"200-character name", [&](auto& c) { c.name = name200; }, ok},
      {"201-character name", [&](auto& c) { c.name = name200 + "n"; }, code(CustomAiStoreError::InvalidFields)},
      {"name of spaces", [](auto& c) { c.name = "   "; }, code(CustomAiStoreError::InvalidFields)},
      {"2000-character description", [](auto& c) { c.description = std::string(2000, 'd'); }, ok},
      {"2001-character description", [](auto& c) { c.description = std::string(2001, 'd'); },
       code(CustomAiStoreError::InvalidFields)},
      {"icon in other case", [](auto& c) { c.icon_name = "bot"; }, code(CustomAiStoreError::InvalidFields)},
      {"input format", [](auto& c) { c.input_format = "Rtf"; }, code(CustomAiStoreError::InvalidFields)},
      {"output format FilePaths", [](auto& c) { c.output_format = "FilePaths"; }, code(CustomAiStoreError::InvalidFields)},
      {"blank prompt", [](auto& c) { c.prompt_template = " \n"; }, code(CustomAiStoreError::InvalidFields)},
      // The runtime composition counts bytes; a prompt that would fail a later start is refused here.
      {"prompt of 65,536 bytes", [](auto& c) { c.prompt_template = std::string(65'536, 'p'); }, ok},
      {"prompt of 30,000 characters in 90,000 bytes",
       [](auto& c) {
         c.prompt_template.clear();
         // This character takes three bytes in UTF-8: 30,000 of them are 90,000 bytes, over the
         // 65,536 limit, although the character count is well below it.
         for (int i = 0; i < 30'000; ++i) c.prompt_template += "字";
       },
       code(CustomAiStoreError::InvalidFields)},
      {"bad id", [](auto& c) { c.id = "a/b"; }, code(CustomAiStoreError::InvalidId)},
  };
  int n = 0;
  for (const auto& c : cases) {
    // All cases use the id "x" unless they change it, so a shared file would turn the case after
    // an accepted one into a duplicate. Hence c0.json, c1.json and so on.
    auto store = CustomAiCommandStore::open(temp.path() / ("c" + std::to_string(n++) + ".json"));
    auto changed = command("x");
    c.change(changed);
    EXPECT_EQ(store->add(changed), c.result) << c.what;
  }
}

TEST_F(CustomAiStoreTest, OpenRefusesBrokenFiles) {
  // The description is left out, which is allowed and reads as an empty string, as the end of this
  // test checks.
  const std::string entry =
      R"({"id":"a","name":"N","iconName":"Bot","promptTemplate":"p","inputFormat":"Text","outputFormat":"Text","enabled":true})";
  // The second argument goes in after the commands array, so it has to bring its own leading
  // comma.
  auto document = [](std::string commands, std::string rest = "") {
    return R"({"schema":"rararodar-native-custom-ai-v1","commands":[)" + commands + "]" + rest + "}";
  };
  std::string many;
  // The ids become a0, a1 and so on, so the file is refused for its count and not for a duplicate
  // id.
  for (int i = 0; i < 1025; ++i) many += (i ? "," : "") + replaced(entry, "\"a\"", "\"a" + std::to_string(i) + "\"");
  struct Case {
    const char* what;
    std::string text;
    std::optional<CustomAiStoreError> error;
  };
  const Case cases[] = {
      {"1025 commands", document(many), CustomAiStoreError::Invalid},
      {"deleted id that is a command", document(entry, R"(,"deletedIds":["a"])"), CustomAiStoreError::Invalid},
      {"deleted ids repeated", document(entry, R"(,"deletedIds":["b","c","b"])"), std::nullopt},
      {"deleted ids null", document(entry, R"(,"deletedIds":null)"), CustomAiStoreError::Invalid},
      {"bad deleted id", document(entry, R"(,"deletedIds":["a b"])"), CustomAiStoreError::InvalidId},
      {"same id twice", document(entry + "," + entry), CustomAiStoreError::DuplicateId},
      {"icon missing", document(replaced(entry, R"("iconName":"Bot",)", "")), CustomAiStoreError::Invalid},
      {"enabled as a number", document(replaced(entry, "true", "1")), CustomAiStoreError::Invalid},
      {"key ID", document(replaced(entry, "\"id\"", "\"ID\"")), CustomAiStoreError::Invalid},
      {"escaped key", document(replaced(entry, "\"id\"", "\"\\u0069d\"")), std::nullopt},
      {"other schema", replaced(document(entry), "-v1", "-v2"), CustomAiStoreError::Invalid},
      {"empty file", "", CustomAiStoreError::Invalid},
  };
  for (const auto& c : cases) {
    write_file(path, c.text);
    auto store = CustomAiCommandStore::open(path);
    EXPECT_EQ(store.has_value(), !c.error.has_value()) << c.what;
    // The error may be read only when the open failed, since calling error() on a result that
    // holds a value is undefined.
    if (!store && c.error) {
      EXPECT_EQ(store.error(), *c.error) << c.what;
    }
  }

  write_file(path, document(entry, R"(,"deletedIds":["c","b"])"));
  auto store = CustomAiCommandStore::open(path);
  ASSERT_TRUE(store.has_value());
  EXPECT_EQ(store->deleted_ids(), (IdSet{"b", "c"}));
  EXPECT_EQ(store->commands().at("a").description, "");
}

TEST_F(CustomAiStoreTest, AFullStoreRefusesAddsButNotUpdates) {
  std::string commands;
  // 1024 commands, c0 to c1023, is the largest count that still opens.
  for (int i = 0; i < 1024; ++i) {
    commands += (i ? "," : "") + std::string(R"({"id":"c)") + std::to_string(i) +
                R"(","name":"N","iconName":"Bot","promptTemplate":"p","inputFormat":"Text","outputFormat":"Text","enabled":true})";
  }
  write_file(path, R"({"schema":"rararodar-native-custom-ai-v1","commands":[)" + commands + "]}");
  auto store = CustomAiCommandStore::open(path);
  ASSERT_TRUE(store.has_value());
  EXPECT_EQ(store->add(command("new")), code(CustomAiStoreError::Invalid));
  // Replacing "c7" keeps the count at 1024, so the limit does not apply.
  EXPECT_EQ(store->save(command("c7", "Renamed"), {}), ok);
}

}  // namespace
}  // namespace rararodar
