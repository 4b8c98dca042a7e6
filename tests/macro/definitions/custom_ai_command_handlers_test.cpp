/*
 * Exercises the custom AI command list, the id generator and the save and remove handlers against
 * a real store file in a temporary folder and a real transformation registry. The list is built
 * from runtime definitions and then sorted. A handler call works on the store it is handed and
 * then brings the registry into line with it. Those are two separate steps, so the tests look at
 * the returned texts, the store and the registry one by one. A save can reach the store and still
 * not become active.
 */
#include "macro/definitions/custom_ai_command_handlers.h"

#include "support/temp_folder.h"
#include "test_files.h"
#include "transform/transformation_registry.h"

#include <gtest/gtest.h>

namespace rararodar {
namespace {

namespace fs = std::filesystem;

// Description, icon, prompt and formats are the same for all definitions built here, so rows
// differ only by id, name and the two flags.
CustomAiDefinition definition(std::string id, std::string name, bool enabled = true, bool needs_review = false) {
  return {id, std::move(name), "d", "Code", "p", "Text", "Html", enabled, needs_review};
}

// The map key is the definition's own id, so giving the same id twice would keep only the last
// definition.
RuntimeDefinitions runtime(std::vector<CustomAiDefinition> definitions) {
  RuntimeDefinitions out;
  for (auto& d : definitions) out.custom_ai[d.id] = d;
  return out;
}

TEST(CustomAiCommandList, RowsStatusAndSortOrder) {
  // The names "b" and "B" tie when case is ignored, so their ids "b" and "c" decide. Ascending
  // order is therefore a, b, B, whereas a plain byte comparison would put "B" first.
  auto defs = runtime({definition("b", "b"), definition("c", "B", false), definition("a", "a", false, true)});
  auto list = build_custom_ai_command_list(defs, true, 0);
  ASSERT_EQ(list.rows.size(), 3u);
  EXPECT_EQ(list.status_text, "3件のカスタムAIコマンド");
  EXPECT_EQ(list.rows[0], (CustomAiCommandTableRow{"d", "Text → Html", "Code", "a", "Text", "a", "Html", "p",
                                              "移行済み・要レビュー・実行不可", true, false}));
  // Row 1 is the enabled "b" and row 2 the disabled "B". A disabled command that also needs review
  // gets the longer status checked on row 0 instead of the plain one.
  EXPECT_EQ(list.rows[1].status, "有効");
  EXPECT_EQ(list.rows[2].status, "無効");

  auto names = [](const CustomAiCommandList& l) {
    std::string out;
    for (const auto& row : l.rows) out += row.name;
    return out;
  };
  EXPECT_EQ(names(build_custom_ai_command_list(defs, true, 1)), "abB");
  EXPECT_EQ(names(build_custom_ai_command_list(defs, true, 2)), "Bba");

  // With no definitions in either case, the status text is what tells an unavailable store from an
  // empty one.
  auto unavailable = build_custom_ai_command_list(RuntimeDefinitions{}, false, 0);
  EXPECT_TRUE(unavailable.rows.empty());
  EXPECT_EQ(unavailable.status_text, "カスタムAIコマンドの保存先を利用できません。");
  EXPECT_EQ(build_custom_ai_command_list(RuntimeDefinitions{}, true, 0).status_text, "0件のカスタムAIコマンド");
}

TEST(CustomAiCommandList, SortIsStableByNameThenId) {
  // Rows 0 and 2 tie on both name and id, so the prompt is the only mark that shows which of the
  // two came first.
  std::vector<CustomAiCommandTableRow> rows(3);
  rows[0].name = "x", rows[0].id = "2", rows[0].prompt = "first";
  rows[1].name = "x", rows[1].id = "1";
  rows[2].name = "x", rows[2].id = "2", rows[2].prompt = "second";
  sort_custom_ai_command_rows(rows, false);
  EXPECT_EQ(rows[0].id, "1");
  EXPECT_EQ(rows[1].prompt, "first");
  // Descending is the exact reverse of ascending, ties included: id 1, first, second becomes
  // second, first, id 1. A stable sort with a flipped comparison would have kept "first" ahead of
  // "second".
  sort_custom_ai_command_rows(rows, true);
  EXPECT_EQ(rows[0].prompt, "second");
}

TEST(NewDefinitionGuid, IsALowerCaseVersionFourUuid) {
  auto guid = new_definition_guid();
  ASSERT_TRUE(guid.has_value());
  // 32 hex digits and 4 hyphens make 36 characters. The version digit opens the third group, at
  // index 8 + 1 + 4 + 1 = 14, so the size must be asserted before indexing.
  ASSERT_EQ(guid->size(), 36u);
  EXPECT_EQ((*guid)[14], '4');
  for (char c : *guid) EXPECT_TRUE(c == '-' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) << *guid;
  EXPECT_NE(*new_definition_guid(), *guid);
}

// Members are built in the order they are declared: path needs temp, and store needs path. Opening
// the store creates no file, which is why the failure tests can use the file's absence as proof
// that nothing was written.
class CustomAiHandlersTest : public ::testing::Test {
 protected:
  // The defaults form a valid new command. A blank id asks for a new one, and any other id asks to
  // edit an existing command.
  CustomAiCommandForm form(std::string id = "") {
    return {std::move(id), "Translate", "", "Translate {{input}}", "Translate", "Text", "Text", true};
  }

  test::TempFolder temp{"custom-ai-handlers"};
  fs::path path = temp.path() / "custom-ai-commands.json";
  std::optional<CustomAiCommandStore> store = *CustomAiCommandStore::open(path);
  // Known custom AI ids count as AI transformations; an id the registry does not know does not.
  std::unique_ptr<TransformationRegistry> registry = *create_transformation_registry(0);
};

TEST_F(CustomAiHandlersTest, SaveWithABlankIdCreatesAFreshCommandAndPublishesIt) {
  CustomAiCommandHandlers handlers(runtime({definition("mig", "Migrated", false, true)}),
                                   runtime({definition("mig", "Migrated", false, true)}));
  // An id made only of spaces counts as blank, so a new 36-character id is generated.
  auto saved = handlers.save(form("  "), &*store, nullptr, registry.get(), 0);
  ASSERT_TRUE(saved.succeeded) << saved.form_error;
  EXPECT_TRUE(saved.close_editor);
  EXPECT_EQ(saved.status_text, custom_ai_saved_text);
  ASSERT_TRUE(saved.editor_id.has_value());
  EXPECT_EQ(saved.editor_id->size(), 36u);
  EXPECT_TRUE(registry->is_ai_transformation(*saved.editor_id));
  // "mig" is disabled and awaits review, so the registry does not offer it, yet it still fills one
  // of the two list rows.
  EXPECT_FALSE(registry->is_ai_transformation("mig"));
  ASSERT_TRUE(saved.list.has_value());
  EXPECT_EQ(saved.list->rows.size(), 2u);

  // An id with blanks around it edits that command.
  auto renamed = form(" " + *saved.editor_id + " ");
  renamed.name = "Renamed";
  ASSERT_TRUE(handlers.save(renamed, &*store, nullptr, registry.get(), 0).succeeded);
  // Still one command, because the id was trimmed before the lookup. An id that matches nothing is
  // refused, not added.
  EXPECT_EQ(store->commands().size(), 1u);
  EXPECT_EQ(store->commands().begin()->second.name, "Renamed");
}

TEST_F(CustomAiHandlersTest, FailuresShowTheFormErrorAndChangeNothing) {
  // The third argument replaces the id generator with one that returns "taken", an id the runtime
  // definitions already hold.
  CustomAiCommandHandlers handlers(runtime({definition("taken", "T")}), runtime({definition("taken", "T")}),
                                   [] { return std::expected<std::string, std::error_code>("taken"); });
  auto clash = handlers.save(form(), &*store, nullptr, registry.get(), 0);
  EXPECT_FALSE(clash.succeeded);
  EXPECT_EQ(clash.form_error, custom_ai_save_failed_text);
  EXPECT_FALSE(fs::exists(path));

  CustomAiCommandHandlers plain(RuntimeDefinitions{}, RuntimeDefinitions{});
  EXPECT_EQ(plain.save(form(), nullptr, nullptr, registry.get(), 0).form_error, custom_ai_save_failed_text);
  auto bad = form();
  bad.icon_name = "bot";
  EXPECT_FALSE(plain.save(bad, &*store, nullptr, registry.get(), 0).succeeded);
  // An id that is not blank but unknown is an error. It does not create a command under that id.
  EXPECT_FALSE(plain.save(form("unknown"), &*store, nullptr, registry.get(), 0).succeeded);
  EXPECT_FALSE(fs::exists(path));
}

TEST_F(CustomAiHandlersTest, SavedButNotActiveThenARetryWritesNoSecondCopy) {
  // A native macro whose definition file is gone makes the recomposition fail after the store wrote.
  fs::path data = temp.path() / "data";
  fs::create_directories(data);
  auto native = NativeMacroStore::load(data);
  ASSERT_TRUE(native->add({"m", "M", "", "return 1;", {"Text"}, "Text", true}).has_value());
  fs::remove(native->definition_path("m"));

  CustomAiCommandHandlers handlers(RuntimeDefinitions{}, RuntimeDefinitions{});
  auto first = handlers.save(form(), &*store, &*native, registry.get(), 0);
  EXPECT_FALSE(first.succeeded);
  EXPECT_FALSE(first.close_editor);
  EXPECT_EQ(first.form_error, custom_ai_saved_not_active_text);
  // The id comes back even though the save is reported as failed, since the command is already in
  // the store.
  ASSERT_TRUE(first.editor_id.has_value());
  EXPECT_EQ(store->commands().size(), 1u);
  EXPECT_FALSE(registry->is_ai_transformation(*first.editor_id));

  // The form still has a blank id, so the handlers object itself must remember the command it
  // stored. Otherwise each retry would generate another id and add another copy.
  auto retry = handlers.save(form(), &*store, &*native, registry.get(), 0);
  EXPECT_EQ(retry.form_error, custom_ai_saved_not_active_text);
  EXPECT_EQ(store->commands().size(), 1u);

  // Once the reload works, the same command becomes active; still one copy.
  auto working = handlers.save(form(), &*store, nullptr, registry.get(), 0);
  // Passing no native store keeps the broken macro out of the recomposition.
  ASSERT_TRUE(working.succeeded);
  EXPECT_EQ(store->commands().size(), 1u);
  EXPECT_TRUE(registry->is_ai_transformation(*first.editor_id));
}

TEST_F(CustomAiHandlersTest, DeleteLeavesTheRegistryAtOnce) {
  auto defs = runtime({definition("mig", "Migrated")});
  CustomAiCommandHandlers handlers(defs, defs);
  ASSERT_TRUE(handlers.save(form(), &*store, nullptr, registry.get(), 0).succeeded);
  // "mig" lives only in the runtime definitions, so the store's single command is the one just
  // saved.
  std::string own = store->commands().begin()->first;
  EXPECT_TRUE(registry->is_ai_transformation("mig"));

  auto deleted = handlers.remove("mig", &*store, nullptr, registry.get(), 0);
  ASSERT_TRUE(deleted.succeeded);
  EXPECT_EQ(deleted.status_text, custom_ai_deleted_text);
  EXPECT_FALSE(registry->is_ai_transformation("mig"));
  EXPECT_TRUE(registry->is_ai_transformation(own));
  // The first removal already hid "mig", so a second one finds nothing to delete.
  EXPECT_EQ(handlers.remove("mig", &*store, nullptr, registry.get(), 0).status_text, custom_ai_delete_failed_text);

  ASSERT_TRUE(handlers.remove(own, &*store, nullptr, registry.get(), 0).succeeded);
  EXPECT_FALSE(registry->is_ai_transformation(own));
  EXPECT_TRUE(handlers.current().custom_ai.empty());
  EXPECT_EQ(handlers.remove(own, nullptr, nullptr, registry.get(), 0).status_text, custom_ai_delete_failed_text);
}

}  // namespace
}  // namespace rararodar
