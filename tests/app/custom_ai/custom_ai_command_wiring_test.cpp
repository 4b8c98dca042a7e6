// The editor's save and the delete on the real store in a temporary data folder: what a change publishes to
// the runs, the list and the settings table, and what a refusal leaves.
#include "app/custom_ai/custom_ai_command_wiring.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_folder.h"
#include "transform/transformation_registry.h"

namespace rararodar {
namespace {

class CustomAiWiring : public testing::Test {
 protected:
  void SetUp() override {
    auto gate = LifecycleGate::create();
    ASSERT_TRUE(lifecycle_gate_start(*gate).has_value());
    auto registry = create_transformation_registry(0);
    ASSERT_TRUE(registry.has_value());
    registry_ = std::move(*registry);
    registry_->set_ai_transport_available(true);
    context_ = make_custom_ai_command_context(load_macro_definitions_at_start(folder_.path() / "settings.json"), gate,
                                              registry_);
    page_.set_custom_ai_editor_visible(true);
  }

  CustomAiCommandForm form(std::string name, std::string prompt = "Rewrite: {0}") {
    return {"", std::move(name), "desc", std::move(prompt), "Wand", "Text", "Text", true};
  }

  test::TempFolder folder_{"custom-ai-wiring"};
  std::shared_ptr<TransformationRegistry> registry_;
  std::shared_ptr<CustomAiCommandContext> context_;
  // The home page's list and the palette, which follow each change that took effect.
  struct FollowingLists final : CustomAiCommandsFollower {
    int changes = 0;
    void custom_ai_commands_changed() override { ++changes; }
  } lists_;
  MainWindowProperties properties_;
  MainWindow window_{&properties_};
  CustomAiPage page_ = window_.custom_ai_page();
  CustomAiWindowServices services_ = custom_ai_window_services(window_);
};

TEST_F(CustomAiWiring, ASavedCommandIsStoredRunnableAndListed) {
  save_custom_ai_command_requested(page_, services_, *context_, lists_, form("  Polite  "));
  EXPECT_FALSE(page_.get_custom_ai_editor_visible());
  EXPECT_EQ(page_.get_custom_ai_form_error(), "");
  EXPECT_EQ(window_.get_status_text(), custom_ai_saved_text);
  EXPECT_EQ(lists_.changes, 1);

  const auto rows = page_.get_custom_ai_command_rows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].name, "Polite") << "stored trimmed";
  EXPECT_EQ(rows[0].icon, "Wand");
  const std::string id = rows[0].id;
  EXPECT_EQ(id.size(), 36u) << "a new command gets a GUID";

  const auto input = assemble_clipboard_data(std::string("hello"), {}, {}, {}, {});
  ASSERT_TRUE(input.has_value());
  EXPECT_TRUE(std::holds_alternative<PendingCustomAi>(registry_->run_transformation_for_clipboard(id, *input)))
      << "the registry runs the id as a custom AI command";
  {
    std::shared_lock lock(context_->run_definitions->lock);
    auto runnable = find_enabled_custom_ai_run(*context_->run_definitions, id);
    ASSERT_TRUE(runnable.has_value());
    EXPECT_EQ(runnable->promptTemplate, "Rewrite: {0}");
  }
  ASSERT_EQ(context_->list_entries->lock()->size(), 1u);

  // The store survives a restart: a new context over the same folder lists it.
  auto reopened = make_custom_ai_command_context(load_macro_definitions_at_start(folder_.path() / "settings.json"),
                                                 context_->gate, nullptr);
  MainWindowProperties other_properties;
  MainWindow other{&other_properties};
  show_custom_ai_commands(other.custom_ai_page(), *reopened);
  ASSERT_EQ(other.custom_ai_page().get_custom_ai_command_rows().size(), 1u);
  EXPECT_EQ(other.custom_ai_page().get_custom_ai_command_rows()[0].id, id);

  delete_custom_ai_command_requested(page_, services_, *context_, lists_, id);
  EXPECT_EQ(window_.get_status_text(), custom_ai_deleted_text);
  EXPECT_EQ(lists_.changes, 2);
  EXPECT_TRUE(page_.get_custom_ai_command_rows().empty());
  std::shared_lock lock(context_->run_definitions->lock);
  EXPECT_FALSE(find_enabled_custom_ai_run(*context_->run_definitions, id).has_value());
}

TEST_F(CustomAiWiring, ARefusedCommandKeepsTheEditorOpenAndChangesNothing) {
  for (const auto& refused : {form("   "), form(std::string(201, 'n')), form("ok", "  \n ")}) {
    SCOPED_TRACE(refused.name);
    save_custom_ai_command_requested(page_, services_, *context_, lists_, refused);
    EXPECT_TRUE(page_.get_custom_ai_editor_visible());
    EXPECT_EQ(page_.get_custom_ai_form_error(), custom_ai_save_failed_text);
    EXPECT_TRUE(page_.get_custom_ai_command_rows().empty());
    EXPECT_EQ(lists_.changes, 0);
    std::shared_lock lock(context_->run_definitions->lock);
    EXPECT_TRUE(context_->run_definitions->custom_ai.empty());
  }
}

TEST_F(CustomAiWiring, ASaveAfterTheMacroEditorDeletedAMacroComposesWithTheMacrosAsTheyAreNow) {
  // A native macro that was there when the program started.
  auto macros = NativeMacroStore::load(folder_.path());
  ASSERT_TRUE(macros);
  ASSERT_TRUE(macros->add({"upper", "Upper", "", "return input.toUpperCase()", {"Text"}, "Text", true}));
  context_ = make_custom_ai_command_context(load_macro_definitions_at_start(folder_.path() / "settings.json"),
                                            context_->gate, registry_);
  // The macro editor deletes it through its own store; its definition file goes with it.
  ASSERT_TRUE(macros->remove("upper"));

  save_custom_ai_command_requested(page_, services_, *context_, lists_, form("Polite"));
  EXPECT_EQ(window_.get_status_text(), custom_ai_saved_text);
  EXPECT_EQ(page_.get_custom_ai_command_rows().size(), 1u);
}

// A command saved while the definitions cannot be composed again (here a macro id that the loaded definitions
// and the native macros both hold) is written but not active; once the editor closes, the next new command is
// another command, not that one again.
TEST_F(CustomAiWiring, AfterSavedButNotActiveAndAClosedEditorTheNextNewCommandKeepsTheFirst) {
  auto macros = NativeMacroStore::load(folder_.path());
  ASSERT_TRUE(macros);
  ASSERT_TRUE(macros->add({"upper", "Upper", "", "return input.toUpperCase()", {"Text"}, "Text", true}));
  MacroDefinitionsAtStart start = load_macro_definitions_at_start(folder_.path() / "settings.json");
  start.loaded.macros["upper"] = RuntimeMacro{"upper", folder_.path() / "held.json", std::nullopt, true, false};
  context_ = make_custom_ai_command_context(std::move(start), context_->gate, registry_);
  watch_custom_ai_editor(page_, context_);

  save_custom_ai_command_requested(page_, services_, *context_, lists_, form("First"));
  EXPECT_EQ(page_.get_custom_ai_form_error(), custom_ai_saved_not_active_text);
  ASSERT_TRUE(page_.get_custom_ai_editor_visible());
  page_.set_custom_ai_editor_visible(false);  // cancelled
  page_.set_custom_ai_editor_visible(true);   // opened for a new command

  ASSERT_TRUE(macros->remove("upper"));  // the definitions compose again
  save_custom_ai_command_requested(page_, services_, *context_, lists_, form("Second"));
  EXPECT_EQ(window_.get_status_text(), custom_ai_saved_text);
  EXPECT_FALSE(page_.get_custom_ai_editor_visible());
  std::vector<std::string> names;
  for (const auto& row : page_.get_custom_ai_command_rows()) names.push_back(row.name);
  std::ranges::sort(names);
  EXPECT_EQ(names, (std::vector<std::string>{"First", "Second"}));
}

}  // namespace
}  // namespace rararodar
