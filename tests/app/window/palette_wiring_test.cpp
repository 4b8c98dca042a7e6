// The palette, the transformation search and the palette's commands as the running program binds them.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <algorithm>
#include <fstream>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/custom_ai/custom_ai_command_wiring.h"
#include "app/home_page/transformation_run_handlers.h"
#include "app/startup/initial_window_state.h"
#include "app/startup/program_context.h"
#include "app/startup/startup_settings_file.h"
#include "app/update_page/update_operations.h"
#include "app/window/palette_handlers.h"
#include "app/window/runtime_components.h"
#include "app/wiring/handler_table.h"
#include "app/wiring/page_wiring.h"
#include "platform/secret_sealing.h"
#include "settings/settings_file.h"
#include "support/event_loop_wait.h"
#include "support/live_settings.h"
#include "support/request_only_ai_service.h"
#include "support/temp_folder.h"
#include "support/test_handler_context.h"
#include "support/test_pages.h"
#include "transform/transformation_registry.h"
#include "ui/offscreen_window.h"

namespace rararodar {
namespace {

// Compares the whole command id, prefix included: "snippet:s1" matches the stored snippet, a bare
// "s1" would not.
bool lists(const std::vector<CommandPaletteEntryData>& entries, std::string_view command) {
  return std::ranges::any_of(entries, [&](const CommandPaletteEntryData& e) { return e.command_id == command; });
}

// Compares the transformation id alone. The home list carries no "transformation:" prefix, unlike
// the palette entries for the same transformations.
bool offers(const std::vector<TransformationChoiceData>& choices, std::string_view id) {
  return std::ranges::any_of(choices, [&](const TransformationChoiceData& c) { return c.transformation_id == id; });
}

// Gives each test an offscreen window with one stored snippet and the full handler table
// installed, so a raised callback runs the same handlers as in the program. No history service is
// running here, which the command test relies on.
class PaletteWiring : public ::testing::Test {
 protected:
  void SetUp() override {
    test::ensure_offscreen_application();
    // The gate is started before the pages and the context receive it. A failed assertion here
    // also keeps the test body from running on a half-built fixture.
    gate = LifecycleGate::create();
    ASSERT_TRUE(lifecycle_gate_start(*gate));
    SnippetItem memo;
    // The word JSON stands only in the title. Neither the id nor the text contains it, so finding
    // this snippet by that word shows that titles are searched.
    memo.id = "s1";
    memo.title = "JSON memo";
    memo.text = "{}";
    std::vector<SnippetItem> snippets{memo};
    pages = test::make_pages(PageWiringParts{
        gate, &main.window(), main.facade(), folder.path(), std::make_shared<std::atomic<bool>>(false), std::nullopt,
        std::move(snippets), std::make_shared<NamedMutex<FloatingWidgetRuntimeState>>("floating widget")});
    // The history and snippet contexts are taken from the same pages object, so the window's
    // handlers and the pages work on one shared state rather than on two copies.
    HandlerContext context = test::handler_context();
    context.main_window = &main.window();
    context.gate = gate;
    context.pages = pages;
    context.history = pages->history_context();
    context.snippets = pages->snippet_context();
    // Comes last, when the context already names the window, the gate and the pages.
    install_main_window_handlers(main.facade(), context);
  }

  // Members are destroyed in reverse order, so the fixture lets go of its pages before the window
  // and the folder they were built from.
  test::TempFolder folder{"palette-wiring"};
  test::OffscreenMainWindow main;
  std::shared_ptr<LifecycleGate> gate;
  std::shared_ptr<PageWiring> pages;
};

TEST_F(PaletteWiring, QueryListsTransformationsAndSnippetsForThePageInput) {
  MainWindow& w = main.facade();
  // With the clipboard switch off, the text set on the next line is the input, and the result does
  // not depend on what the clipboard holds.
  w.home_page().set_transform_input_from_clipboard(false);
  w.home_page().set_transform_input_text("{\"b\":1}");
  // The entries are read right after this call with no turn of the event loop, so the handler has
  // to fill them before it returns.
  w.command_palette().raise_command_palette_query_changed("JSON");
  const auto entries = w.command_palette().get_command_palette_entries();
  EXPECT_TRUE(lists(entries, "transformation:text.json.format"));
  EXPECT_TRUE(lists(entries, "snippet:s1"));
  // Shows that the query narrows the list: the navigation entry is absent here and appears for the
  // query further down.
  EXPECT_FALSE(lists(entries, "navigation:history"));
  const auto json = std::ranges::find(entries, std::string("transformation:text.json.format"),
                                      &CommandPaletteEntryData::command_id);
  // Must be an ASSERT, because the next line dereferences the iterator.
  ASSERT_NE(json, entries.end());
  EXPECT_TRUE(json->enabled);

  // The command id holds no Japanese text, so a match here means that navigation entries are also
  // found by their Japanese wording.
  w.command_palette().raise_command_palette_query_changed("履歴");
  EXPECT_TRUE(lists(w.command_palette().get_command_palette_entries(), "navigation:history"));
}

TEST_F(PaletteWiring, TransformationSearchFiltersTheHomeList) {
  MainWindow& w = main.facade();
  w.home_page().set_transform_input_from_clipboard(false);
  w.home_page().set_transform_input_text("hello");
  w.home_page().raise_transformation_query_changed("");
  // Both choices must be present for the empty query first. Otherwise the absence checked after
  // the search could not be put down to the filter.
  ASSERT_TRUE(offers(w.home_page().get_transformation_choices(), "text.case.upper"));
  ASSERT_TRUE(offers(w.home_page().get_transformation_choices(), "text.base64.encode"));
  // "upper" occurs in text.case.upper but not in text.base64.encode, so one of the two choices
  // stays and the other goes.
  w.home_page().raise_transformation_query_changed("upper");
  EXPECT_TRUE(offers(w.home_page().get_transformation_choices(), "text.case.upper"));
  EXPECT_FALSE(offers(w.home_page().get_transformation_choices(), "text.base64.encode"));
}

TEST_F(PaletteWiring, AiSettingsSaveSwitchesAiTransformationsOnAndOff) {
  // The run context is fetched once and kept through all the switches, so a change of service has
  // to show in this same object, not only in one handed out later.
  const auto run = pages->run_context();
  // Plans afresh on every call and is true for one error kind only. A plan that failed for another
  // reason counts as not refused, so a false result says that the AI transport was not the
  // obstacle, not that the plan succeeded. The failed-plan check comes first because std::get
  // throws on any other alternative.
  const auto ai_refused = [&] {
    const TransformationPlan plan = run->worker_template.registry->execute_transformation("ai.custom", TextInput{"x"});
    return is_failed_plan(plan) &&
           std::get<FailedPlan>(plan).error.kind == TransformationErrorKind::AiTransportUnavailable;
  };
  EXPECT_TRUE(ai_refused());
  auto service = std::make_shared<test::EmptyAnswerAiService>();
  // The registry has to learn that AI is available and the run template has to get the service
  // itself; the next two checks cover one half each.
  pages->ai_service_changed(service, nullptr);
  EXPECT_FALSE(ai_refused());
  EXPECT_EQ(run->worker_template.ai_service, std::shared_ptr<AiService>(service));
  // A null service turns AI off again. The template must drop its pointer too, or later runs would
  // go on using the old service.
  pages->ai_service_changed(nullptr, nullptr);
  EXPECT_TRUE(ai_refused());
  EXPECT_EQ(run->worker_template.ai_service, nullptr);
}

TEST_F(PaletteWiring, CommandsNavigateAndUnknownOnesAreRefused) {
  MainWindow& w = main.facade();
  // Starts from a known page, so that arriving at history is a real change.
  w.set_current_page("home");
  w.raise_execute_command_requested("navigation:history");
  EXPECT_EQ(w.get_current_page(), "history");
  // The id has the known "navigation:" prefix but names no page. The current page must stay as it
  // was, and the refusal shows in the status line.
  w.raise_execute_command_requested("navigation:nowhere-at-all");
  EXPECT_EQ(w.get_current_page(), "history");
  EXPECT_EQ(w.get_status_text(), "Unknown command was rejected.");
  // Before the capture road runs nothing can wait for an image: starting says so instead of claiming a wait.
  w.raise_execute_command_requested("system:screen-capture");
  EXPECT_EQ(w.get_status_text(), kCaptureStartFailedText);
  // The pages' commands reach the pages' own handlers.
  w.set_settings_status_text("");
  // The settings status was emptied just above, so the text checked below can only have been
  // written by this command.
  w.raise_execute_command_requested("navigation:settings");
  EXPECT_EQ(w.get_current_page(), "settings");
  EXPECT_EQ(w.get_settings_status_text(), "保存済み");
  // Emptied for the same reason: the message from the capture command must not be mistaken for an
  // answer to the snippet command.
  w.set_status_text("");
  w.raise_execute_command_requested("snippet:s1");
  EXPECT_EQ(w.get_status_text(), "Snippet was not copied.");  // no history service before the capture road runs
  EXPECT_FALSE(w.command_palette().get_command_palette_visible());
}

// The palette's theme switch is the general save with only the theme turned: the file, the saved form and
// the status line follow, as after a save from the page.
TEST(PaletteThemeWiring, TheThemeCommandSavesTheTurnedThemeThroughTheGeneralSave) {
  test::ensure_offscreen_application();
  test::TempFolder folder{"palette-theme"};
  const auto path = folder.path() / "settings.json";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before it is opened as settings on the next line.
  std::ofstream(path) << R"({"ThemeMode": "Light", "MaxHistoryItems": 40})";
  auto opened = open_startup_settings({path, false}, path);
  ASSERT_TRUE(opened) << opened.error().message;
  test::OffscreenMainWindow main;
  InitialStateInputs inputs;
  // Fills the form from the stored settings, so the page starts with the Light theme and a limit
  // of 40, the same as the file.
  apply_initial_window_state(main.facade(), compute_initial_window_state(opened->view.settings, inputs, true));
  HandlerContext context = test::handler_context();
  context.main_window = &main.window();
  context.gate = LifecycleGate::create();
  ASSERT_TRUE(lifecycle_gate_start(*context.gate));
  // The store comes from opening the same path that is read back at the end, so a save through it
  // is visible to the test on disk.
  context.settings = std::make_shared<NamedMutex<SettingsStore>>("settings store", opened->view.store);
  RuntimeSettingsState runtime;
  // The live state is loaded from the same settings as the store and the form, so all three agree
  // before the command runs.
  load_runtime_settings_state(runtime, opened->view.settings);
  context.live_settings = test::live_settings({.state = runtime});
  // The key path lies inside the temporary folder, which keeps the test away from the user's own
  // key.
  context.sealer = std::make_shared<KeyFolderSecretProtector>(folder.path() / "key");
  // Called before the install, so the handlers are given a context in which saving is already set
  // up.
  start_settings_save(context);
  install_main_window_handlers(main.facade(), context);
  MainWindow& w = main.facade();
  w.settings_page().set_max_history_text("55");  // an unsaved edit stays unsaved

  w.raise_execute_command_requested("system:theme");
  QCoreApplication::processEvents();  // the theme and font step
  // Reads the file back from disk rather than asking the store, so the check covers the write
  // itself.
  const auto saved = nlohmann::json::parse(test::read_file_text(path));
  EXPECT_EQ(saved["ThemeMode"], "Dark");
  // The form shows 55 at this moment. Finding 40 proves that the command saved the stored settings
  // with a new theme and did not collect the page's fields.
  EXPECT_EQ(saved["MaxHistoryItems"], 40);
  // The saved twin on the page must follow the file, or the form would treat the new theme as an
  // unsaved edit.
  EXPECT_EQ(w.settings_page().get_saved_theme_name(), "Dark");
  EXPECT_EQ(w.get_settings_status_text(), "保存済み");
  EXPECT_FALSE(w.command_palette().get_command_palette_visible());
}

// A macro runtime that allows every macro, runs nothing and notes the ids it was asked to run. The
// lock lets the test poll the notes while a run is recorded from another thread.
class RecordingMacros final : public MacroRuntime {
 public:
  Runnable check_macro_runnable(std::string_view) override { return {.allowed = true}; }
  RunResult run_macro_definition(std::string_view id, const ClipboardData&, bool) override {
    std::lock_guard lock(mutex_);
    runs_.emplace_back(id);
    return NoResult{};
  }
  // Returns a copy made under the lock, so the caller can compare it without holding anything.
  std::vector<std::string> runs() {
    std::lock_guard lock(mutex_);
    return runs_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> runs_;
};

// The pages over the run's sources as start-up makes them, and the window's handlers over the pages.
class RunSourcesWiring : public ::testing::Test {
 protected:
  void SetUp() override {
    test::ensure_offscreen_application();
    ASSERT_TRUE(lifecycle_gate_start(*gate));
  }

  // Builds pages from the given run sources, with no snippets. The gate has to be started already,
  // which SetUp has done by the time a test body calls this.
  std::shared_ptr<PageWiring> pages_over(RunSources run) {
    PageWiringParts parts{gate, &main.window(), main.facade(), folder.path(),
                          std::make_shared<std::atomic<bool>>(false), std::nullopt, {},
                          std::make_shared<NamedMutex<FloatingWidgetRuntimeState>>("floating widget")};
    // One armed paste is opened and handed to both the history context and the pages, so the two
    // share it.
    const ArmedPaste paste = open_armed_paste();
    // Has to come before the next statement, which moves the parts away: the auto-paste flag is
    // read from them here.
    auto history = make_history_context(gate, &main.window(), main.facade(), parts.auto_paste_enabled, paste);
    return std::make_shared<PageWiring>(std::move(parts), history, paste, std::move(run), nullptr);
  }

  // Sets the window, the gate and the pages only. A test that needs more, such as the custom AI
  // context, adds it to the result before installing the handlers.
  HandlerContext context_over(std::shared_ptr<PageWiring> pages) {
    HandlerContext context = test::handler_context();
    context.main_window = &main.window();
    context.gate = gate;
    context.pages = std::move(pages);
    return context;
  }

  test::TempFolder folder{"run-sources"};
  test::OffscreenMainWindow main;
  std::shared_ptr<LifecycleGate> gate = LifecycleGate::create();
};

// The pages are made from the run's sources: the home list offers the macros they list, and a run of one
// reaches the runtime they hold rather than being refused for want of one.
TEST_F(RunSourcesWiring, TheHomeListOffersTheListedMacrosAndARunReachesTheirRuntime) {
  auto registry = make_program_registry(false);
  ASSERT_NE(registry, nullptr);
  // Macros are enabled and their formats registered before the pages are made, so the first list
  // already has what it needs to offer them.
  registry->set_macros_enabled(true);
  registry->set_macro_formats({{"greet", {"Text"}}});
  auto macros = std::make_shared<RecordingMacros>();
  // The id equals the one given a format above. The list offers it as "Macro::greet", while the
  // runtime is called with the bare "greet".
  MacroListSource listed = [] { return std::vector<RuntimeMacroListEntry>{{"greet", "Greeting", true, false}}; };
  auto pages = pages_over(RunSources{registry, std::make_shared<CustomAiRunDefinitions>(),
                                     std::make_shared<NamedMutex<std::vector<CustomAiListEntry>>>("custom AI list"),
                                     macros, std::move(listed), {}});
  install_main_window_handlers(main.facade(), context_over(pages));
  MainWindow& w = main.facade();

  // Searches by the display name from the list entry, then expects the prefixed id.
  w.home_page().raise_transformation_query_changed("Greeting");
  EXPECT_TRUE(offers(w.home_page().get_transformation_choices(), "Macro::greet"));
  w.home_page().raise_run_transformation_requested("Macro::greet", "hello", false);
  // The run does not finish inside the raise, so events are processed until the runtime has
  // recorded something. If that never happens, the status text tells why the run was refused.
  ASSERT_TRUE(test::wait_until_processed([&] { return !macros->runs().empty(); })) << w.get_status_text();
  EXPECT_EQ(macros->runs(), std::vector<std::string>{"greet"});
  // Waits for the running flag to clear, so the window and the pages are not torn down in the
  // middle of a run.
  ASSERT_TRUE(test::wait_until_processed([&] { return !pages->run_context()->running->load(); }));
}

// The custom AI commands' editor is made before the pages; a command it saves or deletes still reaches the home
// page's list at once, without a search.
TEST_F(RunSourcesWiring, ACustomAiCommandSavedOrDeletedInItsEditorShowsOnTheHomeListAtOnce) {
  // The editor's context and the pages get this same registry, so a command registered by one is
  // known to the other.
  auto registry = make_program_registry(true);
  ASSERT_NE(registry, nullptr);
  // No settings file was written in this folder, so the editor starts without commands, and the
  // single row expected after the save is the new one.
  auto custom_ai =
      make_custom_ai_command_context(load_macro_definitions_at_start(folder.path() / "settings.json"), gate, registry);
  // The pages take the definitions and the list entries from the editor's context instead of
  // making their own. This sharing is what lets an edit reach the home list.
  auto pages = pages_over(RunSources{registry, custom_ai->run_definitions, custom_ai->list_entries, nullptr, {}, {}});
  HandlerContext context = context_over(pages);
  // Set before the install, because the editor's callbacks raised below need this context.
  context.custom_ai = custom_ai;
  install_main_window_handlers(main.facade(), context);
  MainWindow& w = main.facade();
  CustomAiPage page = w.custom_ai_page();

  page.set_custom_ai_editor_visible(true);
  page.raise_save_custom_ai_command_requested("", "Polite", "desc", "Rewrite: {0}", "Wand", "Text", "Text", true);
  // Must be an ASSERT, because the next line reads the first row.
  ASSERT_EQ(page.get_custom_ai_command_rows().size(), 1u) << w.get_status_text();
  // The test cannot know the new command's id in advance, so it reads it from the row.
  const std::string id = page.get_custom_ai_command_rows()[0].id;
  EXPECT_TRUE(offers(w.home_page().get_transformation_choices(), id));

  page.raise_delete_custom_ai_command_requested(id);
  EXPECT_FALSE(offers(w.home_page().get_transformation_choices(), id));
}

// The pinned transformations live in settings.json: the page starts with the stored pins and a toggle is
// written back, so the next start shows it too.
TEST(PinWiring, PinsComeFromTheSettingsFileAndAToggleIsSavedThere) {
  test::ensure_offscreen_application();
  test::TempFolder folder{"pin-wiring"};
  const auto settings_path = folder.path() / "settings.json";
  std::ofstream(settings_path) << R"({"PinnedTransformationIds": ["text.case.upper"]})";
  auto gate = LifecycleGate::create();
  ASSERT_TRUE(lifecycle_gate_start(*gate));

  // Plays one program start on the given window. Each call opens the settings store anew from the
  // file, so a pin can pass from one start to the next only through that file. The caller holds
  // the returned pages while it uses the window.
  auto start_page = [&](test::OffscreenMainWindow& main) {
    auto store = open_settings_store(settings_path);
    EXPECT_TRUE(store.has_value());
    auto pages = test::make_pages(PageWiringParts{
        gate, &main.window(), main.facade(), folder.path(), std::make_shared<std::atomic<bool>>(false), std::nullopt,
        {}, std::make_shared<NamedMutex<FloatingWidgetRuntimeState>>("floating widget"), nullptr, nullptr,
        std::make_shared<NamedMutex<SettingsStore>>("settings store", std::move(*store))});
    HandlerContext context = test::handler_context();
    context.main_window = &main.window();
    context.gate = gate;
    context.pages = pages;
    install_main_window_handlers(main.facade(), context);
    main.facade().home_page().set_transform_input_from_clipboard(false);
    main.facade().home_page().set_transform_input_text("hello");
    // An empty query fills the home list, which the pin checks then read.
    main.facade().home_page().raise_transformation_query_changed("");
    return pages;
  };
  // A choice that is not listed counts as not pinned, so a true result proves both that it is
  // listed and that it is pinned.
  auto pinned = [](MainWindow& w, std::string_view id) {
    const auto choices = w.home_page().get_transformation_choices();
    const auto found = std::ranges::find(choices, std::string(id), &TransformationChoiceData::transformation_id);
    return found != choices.end() && found->pinned;
  };

  {
    // The block ends the first start: its window and the test's pages are gone before the file is
    // read and the second start begins.
    test::OffscreenMainWindow main;
    auto pages = start_page(main);
    EXPECT_TRUE(pinned(main.facade(), "text.case.upper"));
    EXPECT_FALSE(pinned(main.facade(), "text.base64.encode"));
    main.facade().home_page().raise_toggle_transformation_pin_requested("text.base64.encode");
    EXPECT_EQ(main.facade().get_status_text(), "Transformation pin saved.");
    EXPECT_TRUE(pinned(main.facade(), "text.base64.encode"));
  }
  const auto saved = nlohmann::json::parse(test::read_file_text(settings_path));
  // JSON arrays compare in order, so this also fixes the stored order: the base64 id stands first
  // although it was pinned later.
  EXPECT_EQ(saved["PinnedTransformationIds"], nlohmann::json({"text.base64.encode", "text.case.upper"}));

  // A new window and a newly opened store, so the pins seen here come from the file.
  test::OffscreenMainWindow restarted;
  auto pages = start_page(restarted);
  EXPECT_TRUE(pinned(restarted.facade(), "text.base64.encode"));
  EXPECT_TRUE(pinned(restarted.facade(), "text.case.upper"));
}

}  // namespace
}  // namespace rararodar

namespace rararodar {
namespace {

// The update buttons go through the table to one set of operations: a check shows its progress, runs
// the worker once and its completion writes the outcome; cancel reaches the same flag.
TEST(UpdateWiring, ButtonsReachTheOperationsGivenAtStartUp) {
  test::ensure_offscreen_application();
  test::OffscreenMainWindow main;
  // Thread bodies and completions are collected instead of run, so the test decides when each step
  // happens and can look at the page in between.
  std::vector<std::move_only_function<void()>> workers;
  std::vector<UiCompletion> posted;
  auto operations = std::make_shared<UpdateOperations>();
  // Decides the outcome of the check below: the worker reports this failure.
  operations->creation_status = UpdateOutcome::Failed;  // as when the service could not be made
  operations->cancel = std::make_shared<std::atomic<uint8_t>>(0);
  // Reports a successful start although nothing has run yet.
  operations->start_thread = [&](std::move_only_function<void()> body) -> std::expected<void, std::string> {
    workers.push_back(std::move(body));
    return {};
  };
  operations->post = [&](UiCompletion completion) {
    posted.push_back(std::move(completion));
    return true;
  };
  HandlerContext context = test::handler_context();
  context.main_window = &main.window();
  context.gate = LifecycleGate::create();
  ASSERT_TRUE(lifecycle_gate_start(*context.gate));
  context.update = operations;
  install_main_window_handlers(main.facade(), context);
  MainWindow& w = main.facade();

  w.update_page().raise_check_for_updates_requested();
  // The worker body has not run at this point, so the progress text and the running flag come from
  // the button's handler itself.
  EXPECT_EQ(w.update_page().get_update_status_text(), "Checking for updates\u2026");
  EXPECT_TRUE(w.update_page().get_update_check_running());
  w.update_page().raise_cancel_update_download_requested();
  // The flag goes from 0 to 1 while the check is still pending, which shows that cancel acts on
  // the shared flag directly and needs no worker.
  EXPECT_EQ(operations->cancel->load(), 1);
  // Still one worker: cancelling did not start another.
  ASSERT_EQ(workers.size(), 1u);
  // Runs the body on this thread. It only posts its result, and the page changes when the posted
  // completion runs.
  workers.front()();
  ASSERT_EQ(posted.size(), 1u);
  posted.front().run();
  // The outcome is the failure set at creation, even though cancel was raised in between.
  EXPECT_EQ(w.update_page().get_update_status_text(), update_status_text(UpdateOutcome::Failed));
  EXPECT_FALSE(w.update_page().get_update_check_running());

  w.update_page().raise_install_update_requested();
  // The second body is never run; the test checks only that the button reached the operations and
  // started a worker.
  EXPECT_EQ(workers.size(), 2u);
}

}  // namespace
}  // namespace rararodar
