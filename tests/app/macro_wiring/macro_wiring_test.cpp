// The program's macro wiring with the real stores and the real script worker process: a macro written and
// saved through the editor's handlers reaches the transformation worker, the test run and the approvals
// list through one runtime; ui.message waits in the program's message slot; fetches pass the allow-list.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <chrono>
#include <filesystem>
#include <future>
#include <thread>

#include "app/custom_ai/custom_ai_command_wiring.h"
#include "app/macro_editor/macro_editor_handlers.h"
#include "app/macro_editor/macro_editor_wiring.h"
#include "app/macro_wiring/macro_test_run.h"
#include "app/macro_wiring/macro_wiring.h"
#include "clipboard/system_clipboard_port.h"
#include "macro/trust/approval_matching.h"
#include "macro/trust/macro_fetch_service.h"
#include "macro/host/pending_message.h"
#include "macro/trust/trust_test_support.h"
#include "platform/memory/memory_clipboard_system.h"
#include "store/history_full_store.h"
#include "store/shared_history.h"
#include "support/request_only_ai_service.h"
#include "support/temp_folder.h"
#include "platform/desktop_opener.h"
#include "transform/file_dialog_requests.h"

namespace rararodar {
namespace {

using namespace std::chrono_literals;

// A run starts a worker process first; a loaded machine may take a while.
constexpr int kRunStartLimitMs = 10000;

// Function-local statics create the application on the first call and reuse it later, since Qt
// allows one instance per process. The argument count and vector are static too, because
// QCoreApplication keeps referring to them for as long as it lives.
void application() {
  static int argc = 1;
  static char name[] = "app_macro_wiring_tests";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
}

// Dereferences the assembled data without a check, so it suits plain text that the assembly
// accepts.
ClipboardData text_input(std::string text) { return *assemble_clipboard_data(std::move(text), {}, {}, {}, {}); }

// Stands behind the allow-list and answers every request with "body". An empty list of URLs
// therefore proves that a refused or unanswered fetch was stopped before it got this far.
class CountingNetwork final : public MacroFetchService {
 public:
  MacroFetchResult fetch(std::string_view url, bool, uint64_t, const CancelFlagByte&) override {
    urls.emplace_back(url);
    return "body";
  }
  std::vector<std::string> urls;
};

// Records each prompt together with its purpose, so a test can tell both what was sent and that
// nothing was. The prompt "hello abc" is kept as "macro-ai-prompt: hello abc" and answered with
// "answer to hello abc".
class PromptAi final : public test::EmptyAnswerAiService {
 public:
  // Read on each consent query, so a test can withdraw consent between two runs of the same
  // wiring.
  bool consent = true;
  std::vector<std::string> prompts;
  AiResult<bool> consent_status(std::string_view) override { return consent; }
  AiResult<AiAnswerText> generate_text_before_deadline(std::string_view purpose, std::string_view prompt, uint64_t,
                                                      const CancelCheck&) override {
    prompts.push_back(std::string(purpose) + ": " + std::string(prompt));
    return AiAnswerText{"answer to " + std::string(prompt)};
  }
};

// Connects editor, runtime, registry, history and window the way the tests need them, all over one
// temporary folder. The constructor body runs after every member is initialised, so it may use the
// window and the history service although they are declared further down.
struct Fixture {
  Fixture() {
    application();
    (void)publish_clipboard_via_port(*history_service, text_input("copied text"));
    // The editor works in the same folder that holds the wiring's settings file, which is how a
    // macro saved here becomes one the runtime can load.
    editor = make_macro_editor_context(folder.path(), nullptr, {});
    // Predictable ids in order of saving: the first macro of a fixture is "macro-1", the second
    // "macro-2".
    editor->new_definition_id = [this] { return std::optional<std::string>("macro-" + std::to_string(++ids)); };
    editor->start_thread = nullptr;
    // The test run normally crosses from the window to a worker and back. Here both hand-overs
    // call their function directly, so a run request returns only after its completion has run,
    // and the tests can read status, clipboard and history on the next line without waiting.
    connect_macro_editor(*editor, wiring, registry, macro_test_run_starter({
        .run_definition =
            [w = wiring](std::string_view id, const ClipboardData& input, bool advanced) {
              // The lambda holds its own shared pointer to the wiring, so the runtime it calls
              // lives at least as long as the starter does.
              return w->runtime().run_macro_definition(id, input, advanced);
            },
        .history_service = [this] { return history_service; },
        .start_thread =
            [](std::move_only_function<void()> body) {
              body();  // the worker's body, here on the test's thread
              return true;
            },
        .post_to_ui =
            [](std::move_only_function<void()> completion) {
              completion();
              return true;
            },
        .show_status = macro_test_run_status(window),
    }));
  }
  // Writes, checks and saves a macro through the editor's handlers; its id.
  std::string save(std::string_view script) {
    // Check and save receive the same name, script and formats, as they would from one open form.
    // The script is the only thing that varies between tests.
    MacroEditorPage page = window.macro_editor_page();
    page.set_macro_editor_visible(true);
    check_macro_input_requested(*editor, page, "", "Name", "", std::string(script), "Text,");
    save_macro_requested(*editor, page, macro_editor_services(window, editor), "", "Name", "", std::string(script),
                         "Text,", true, true);
    // This expectation does not end the helper: a refused save is reported with its script, and
    // the test then goes on with whatever id the page holds.
    EXPECT_EQ(page.get_macro_form_error(), "") << script;
    // The id was generated during the save, so the page is where a caller learns it.
    return page.get_macro_test_run_id();
  }
  // The placeholder tells a clipboard without text apart from one that holds an empty text.
  std::string clipboard_text() { return read_clipboard_via_port(*history_service)->text().value_or("<none>"); }

  // Declared first and so destroyed last: the wiring, the history and the editor are gone before
  // their folder is removed.
  test::TempFolder folder{"macro-wiring"};
  // Shared with the wiring, so a test can see a waiting message from its own thread and answer it
  // there.
  std::shared_ptr<MacroMessageSlot> slot = std::make_shared<MacroMessageSlot>();
  std::shared_ptr<const SecretProtector> protector = std::make_shared<test::PlainTextProtector>();
  // The wiring reads this through a callback instead of taking a copy at start. A test can
  // therefore fill the list after the fixture is built, and the next fetch is judged by the new
  // entries.
  std::vector<AllowedDestination> destinations;
  std::shared_ptr<CountingNetwork> network = std::make_shared<CountingNetwork>();
  std::shared_ptr<PromptAi> ai = std::make_shared<PromptAi>();
  // Follows the slot, protector, destinations, network and AI service because its initialiser uses
  // them; moved above them, it would be handed members that do not exist yet.
  std::shared_ptr<MacroWiring> wiring = MacroWiring::start({.settings_path = folder.path() / "settings.json",
                                                            .program = RARARODAR_PROGRAM,
                                                            .protector = protector,
                                                            .message_slot = slot,
                                                            .ai = ai,
                                                            .destinations = [this] { return destinations; },
                                                            .network = network});
  std::shared_ptr<TransformationRegistry> registry = std::move(*create_transformation_registry(0));
  std::shared_ptr<SharedHistory> history{new_shared_history(*open_history_full_store(folder.path() / "history.json"), 100)};
  std::shared_ptr<MemoryClipboardSystem> system = std::make_shared<MemoryClipboardSystem>();
  std::shared_ptr<SystemClipboardPort> port =
      std::make_shared<SystemClipboardPort>(*system, ClipboardLimits{}, [](std::chrono::milliseconds) {});
  std::shared_ptr<ClipboardHistoryService> history_service = std::make_shared<ClipboardHistoryService>(history, port);
  std::shared_ptr<MacroEditorContext> editor;
  MainWindowProperties properties;
  // Takes the address of the properties, which must therefore be declared above it and outlive it.
  MainWindow window{&properties};
  int ids = 0;
};

// Follows one macro from the save through each of its users: settings table, registry, home list,
// editor run and transformation run. After the delete, the same users must have lost it.
TEST(MacroWiring, ASavedMacroRunsFromTheEditorAndAsATransformation) {
  Fixture f;
  // Stops here with the wiring's own explanation when macros are off, since each later step would
  // otherwise fail for that one reason.
  ASSERT_TRUE(f.wiring->macros_enabled()) << f.wiring->disabled_message();
  const std::string id = f.save("return input.toUpperCase()");
  ASSERT_EQ(id, "macro-1");
  EXPECT_EQ(f.window.macro_page().get_macro_rows().size(), 1u) << "the settings table shows the saved macro";
  // The registry knows a macro under its id with a prefix, here "Macro::macro-1".
  EXPECT_TRUE(f.registry->transformation_accepts_input("Macro::" + id, text_input("x")))
      << "the registry learned the saved macro's formats";
  const auto listed = macro_list_entries(f.wiring->definitions());
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].macro_id, id);
  EXPECT_EQ(listed[0].recorded_name, "Name") << "the home list shows the name the store recorded";

  // The editor's test run: the clipboard in, the result on the clipboard and in the history.
  run_macro_requested(*f.editor, macro_editor_services(f.window, f.editor), "Safe", false, id);
  // Readable at once because the fixture runs the worker body and the completion inside the
  // request.
  EXPECT_EQ(f.window.get_macro_status_text(), kMacroCompletedText);
  EXPECT_EQ(f.window.get_status_text(), kMacroCompletedText);
  EXPECT_EQ(f.clipboard_text(), "COPIED TEXT");

  // The transformation worker's seam runs the same stored definition.
  const auto macros = transformation_macros(f.wiring);
  // This object is kept across the delete below, where it must refuse the id. It has to ask the
  // runtime's current definitions, not a list taken when it was made.
  const auto runnable = macros->check_macro_runnable(id);
  EXPECT_TRUE(runnable.allowed);
  EXPECT_FALSE(runnable.awaiting_approval) << "a script without network or advanced launches needs no grant";
  const auto output = macros->run_macro_definition(id, text_input("abc"), false);
  // The result holds either the output text or an error code. The type is asserted first because
  // std::get throws on the other one.
  ASSERT_TRUE(std::holds_alternative<MacroRuntime::OutputText>(output));
  EXPECT_EQ(std::get<MacroRuntime::OutputText>(output).text, "ABC");

  // After a delete the runtime no longer knows the macro.
  delete_macro_requested(*f.editor, macro_editor_services(f.window, f.editor), id);
  EXPECT_FALSE(macros->check_macro_runnable(id).allowed);
  EXPECT_TRUE(f.window.macro_page().get_macro_rows().empty());
  // A run of a deleted id must end in a status text and not in a run of the old script.
  run_macro_requested(*f.editor, macro_editor_services(f.window, f.editor), "Safe", false, id);
  EXPECT_EQ(f.window.get_macro_status_text(), kMacroRunUnavailableText);
}

// A macro store that no longer loads (here one definition file went missing behind the program's back)
// fails the save's reload: the program keeps the macros it runs instead of dropping every one of them.
TEST(MacroWiring, AReloadOverAStoreThatNoLongerLoadsKeepsTheRunningMacros) {
  Fixture f;
  ASSERT_TRUE(f.wiring->macros_enabled()) << f.wiring->disabled_message();
  // Saved first and second, so the two have the ids "macro-1" and "macro-2"; the final comparison
  // of the list relies on that order.
  const std::string kept = f.save("return input");
  const std::string lost = f.save("return input + '!'");
  ASSERT_EQ(macro_list_entries(f.wiring->definitions()).size(), 2u);
  // The path is taken from the loaded definitions, and remove returns false when there was no
  // file. The assertion thus proves that the store on disk really is broken before the next save.
  ASSERT_TRUE(std::filesystem::remove(f.wiring->definitions().macros.at(lost).definition_path));

  // Goes through the handlers by hand because the fixture's save helper expects an empty form
  // error, while this save has to fail.
  MacroEditorPage page = f.window.macro_editor_page();
  page.set_macro_editor_visible(true);
  check_macro_input_requested(*f.editor, page, "", "Third", "", "return input", "Text,");
  save_macro_requested(*f.editor, page, macro_editor_services(f.window, f.editor), "", "Third", "", "return input",
                       "Text,", true, true);
  EXPECT_EQ(page.get_macro_form_error(), kSaveFailedText) << "a reload that dropped the store passed as a save";
  // The form stays open after the failure, so what was typed is still there.
  EXPECT_TRUE(page.get_macro_editor_visible());
  std::vector<std::string> listed;
  for (const auto& entry : macro_list_entries(f.wiring->definitions())) listed.push_back(entry.macro_id);
  // The second macro is still listed although its file is gone, and the third is absent: the
  // failed reload changed nothing in the definitions held in memory.
  EXPECT_EQ(listed, (std::vector<std::string>{kept, lost})) << "the home list and the palette lost the user's macros";
  EXPECT_TRUE(transformation_macros(f.wiring)->check_macro_runnable(kept).allowed);
}

TEST(MacroWiring, TransformationRefusalsSayWhy) {
  Fixture f;
  // Saving a script that fetches succeeds even with the advanced mode off. The refusal comes
  // later, when the macro is checked for a run.
  const std::string fetching = f.save("return net.fetch('https://example.test/')");
  const std::string failing = f.save("throw new Error('no')");
  const auto macros = transformation_macros(f.wiring);
  EXPECT_FALSE(macros->check_macro_runnable("absent").allowed);
  // An unknown id must not be blamed on the advanced mode, because switching the mode on would not
  // make it runnable.
  EXPECT_NE(macros->check_macro_runnable("absent").refusal_reason, MacroRefusal::AdvancedModeOff);
  const auto fetch = macros->check_macro_runnable(fetching);
  EXPECT_FALSE(fetch.allowed);
  EXPECT_EQ(fetch.refusal_reason, MacroRefusal::AdvancedModeOff);
  // The text of the script's own exception is not passed on; the caller gets just the general code
  // for a run without a valid result.
  const auto failed = macros->run_macro_definition(failing, text_input("abc"), false);
  ASSERT_TRUE(std::holds_alternative<MacroRuntime::ErrorCode>(failed));
  EXPECT_EQ(std::get<MacroRuntime::ErrorCode>(failed).code, "macro_process_boundary_invalid");
}

// The status line names why a run ended; a call the script may not make is told apart from a failed one.
TEST(MacroWiring, AFailedTransformationRunReportsWhyItEnded) {
  Fixture f;
  // The subject stays empty unless a case names one, so the loop also proves that the other
  // failures report no subject.
  struct Case {
    const char* script;
    std::string_view code;
    std::string_view subject = {};
  };
  // An endless loop and an empty result end in the same code, so that code alone does not tell
  // them apart. The refused path is expected back exactly as the script wrote it, with its "..",
  // and not shortened to "/etc/macro-note.txt".
  const Case cases[] = {
      // A stored macro has no broker for process.run, whatever the machine offers.
      {"return process.run('/usr/bin/id', [])", MACRO_PROCESS_RUN_REFUSED},
      // A call hidden from the scan reaches the host without its capability.
      {"const g = (function () { return this; })(); return g['u' + 'i'].message('Hidden')", MACRO_HOST_CALL_REFUSED},
      {"while (true) {}", "macro_process_boundary_invalid"},
      {"return ''", "macro_process_boundary_invalid"},
      // A call that named what is not there, or what may not be used, names it.
      {"return transform.run('no.such.transformation')", MACRO_TRANSFORMATION_NOT_FOUND, "no.such.transformation"},
      {"fs.writeText('/tmp/../etc/macro-note.txt', 'x'); return 'x'", MACRO_PATH_REFUSED,
       "/tmp/../etc/macro-note.txt"},
  };
  const auto macros = transformation_macros(f.wiring);
  // All cases share one fixture and save one macro each. A run that ended badly must therefore
  // leave the runtime able to start the next one.
  for (const auto& [script, code, subject] : cases) {
    const std::string id = f.save(script);
    // Returns only when the run has ended. For the endless loop, that means the run was cut off
    // from outside the script.
    const auto failed = macros->run_macro_definition(id, text_input("abc"), false);
    ASSERT_TRUE(std::holds_alternative<MacroRuntime::ErrorCode>(failed)) << script;
    EXPECT_EQ(std::get<MacroRuntime::ErrorCode>(failed).code, code) << script;
    EXPECT_EQ(std::get<MacroRuntime::ErrorCode>(failed).subject, subject) << script;
  }

  // Notes without a recorded refusal: the code then follows from the error alone.
  MacroRunNotes plain;
  EXPECT_EQ(transformation_macro_failure_code(MacroErrorCode::ProcessUnavailable, plain), "macro_process_unavailable");
  EXPECT_EQ(transformation_macro_failure_code(MacroErrorCode::ProcessTimedOut, plain), "macro_process_timed_out");
  MacroRunNotes refused;
  // The flag is reached through a pointer and can be set while a run is in progress. With it set,
  // a timeout must still be reported as a timeout.
  refused.host_call_refused->store(true);
  // Only a run that ended unavailable is put down to the refusal.
  EXPECT_EQ(transformation_macro_failure_code(MacroErrorCode::ProcessTimedOut, refused), "macro_process_timed_out");
}

// The run blocks until its message is answered, so it needs a thread of its own while the test's
// thread plays the user.
TEST(MacroWiring, AMessageWaitsInTheProgramsSlotAndItsAnswerReachesTheScript) {
  Fixture f;
  const std::string id = f.save("return ui.message('Proceed?', 'Title', 'okCancel')");
  // The future of std::async waits for its task when destroyed. Being declared after the fixture,
  // it does so while the wiring and slot used by the run still exist.
  auto run = std::async(std::launch::async, [&] {
    return f.wiring->runtime().run_macro_definition(id, text_input("abc"), false);
  });
  const auto pending = test::wait_for_pending(*f.slot, kRunStartLimitMs);
  ASSERT_TRUE(pending) << "the message never reached the slot";
  EXPECT_EQ(pending->message.text, "Proceed?");
  EXPECT_EQ(pending->message.title, "Title");
  // Key and sequence come from the pending entry, so the answer goes to exactly the question that
  // was read.
  EXPECT_TRUE(f.slot->answer(pending->key, pending->sequence, {false, kMacroMessageCancel}));
  // The numeric answer code arrives in the script as the word "cancel", which the script returns
  // as its output.
  EXPECT_EQ(run.get(), "cancel");
}

TEST(MacroWiring, AiPromptAsksTheProgramsAiServiceOnlyUnderItsConsent) {
  Fixture f;
  // The script would return "refused" if the missing consent reached it as an exception. A run
  // that yields that text would therefore show the refusal had become catchable.
  const std::string id = f.save("try { return ai.prompt('hello ' + input) } catch (e) { return 'refused' }");
  // The input is appended by the script, so "abc" is sent as "hello abc".
  EXPECT_EQ(f.wiring->run_counted(id, text_input("abc"), false), "answer to hello abc");
  EXPECT_EQ(f.ai->prompts, std::vector<std::string>{"macro-ai-prompt: hello abc"});
  f.ai->consent = false;
  // Without consent the call is refused at the host and the run ends there: the script cannot catch it.
  const auto refused = f.wiring->run_counted(id, text_input("abc"), false);
  ASSERT_FALSE(refused.has_value()) << *refused;
  EXPECT_EQ(refused.error(), MacroErrorCode::ProcessUnavailable);
  // The one recorded prompt is from the first run, made while consent was given.
  EXPECT_EQ(f.ai->prompts.size(), 1u) << "nothing is sent without consent";
}

// Without consent a transformation run stops at the prompt, before anything is sent, and tells the
// consent question the size of that prompt, not of the clipboard.
TEST(MacroWiring, AMacroStopsAtItsPromptForTheConsentQuestionWithWhatItWouldSend) {
  Fixture f;
  // The prompt is built from a fixed text and the input, so its size differs from that of the
  // clipboard, and the test can tell which of the two was reported.
  const std::string prompting = f.save("return ai.prompt('Summarize this for me: ' + input)");
  const std::string plain = f.save("return input + '!'");
  const auto macros = transformation_macros(f.wiring);
  f.ai->consent = false;
  const auto stopped = macros->run_macro_definition(prompting, text_input("abc"), false);
  ASSERT_TRUE(std::holds_alternative<MacroRuntime::ErrorCode>(stopped));
  const auto& error = std::get<MacroRuntime::ErrorCode>(stopped);
  EXPECT_EQ(error.code, "ai_consent_required");
  EXPECT_EQ(error.consent_purpose, "macro-ai-prompt");
  // The complete prompt has 26 bytes, while the clipboard text "abc" has 3.
  EXPECT_EQ(error.consent_bytes, std::string("Summarize this for me: abc").size());
  EXPECT_TRUE(f.ai->prompts.empty()) << "nothing is sent without consent";
  // Missing consent stops just the macro that asks for it: one without a prompt still yields its
  // output.
  EXPECT_TRUE(std::holds_alternative<MacroRuntime::OutputText>(macros->run_macro_definition(plain, text_input("abc"), false)));
}

TEST(MacroWiring, TheProgramsEndReleasesAWaitingRunAndRefusesNewOnes) {
  Fixture f;
  const std::string id = f.save("return ui.message('Proceed?', 'Title', 'okCancel')");
  // Uses the counted entry point because stopping the interaction waits for the runs counted
  // there.
  auto run = std::async(std::launch::async, [&] { return f.wiring->run_counted(id, text_input("abc"), false); });
  // Waits until the message is pending, so that the stop below meets a run that is truly blocked
  // on an answer and not one still starting.
  ASSERT_TRUE(test::wait_for_pending(*f.slot, kRunStartLimitMs)) << "the message never reached the slot";
  EXPECT_TRUE(f.wiring->stop_interaction(std::chrono::milliseconds(kRunStartLimitMs)))
      << "the waiting run did not end";
  // The count falls as the run returns; its result reaches the future a moment later.
  EXPECT_EQ(run.wait_for(std::chrono::milliseconds(kRunStartLimitMs)), std::future_status::ready);
  (void)run.get();
  // The stop is lasting: a run begun afterwards is refused as cancelled and asks nothing.
  EXPECT_EQ(f.wiring->run_counted(id, text_input("abc"), false), std::unexpected(MacroErrorCode::ProcessCancelled));
}

TEST(MacroWiring, AFetchToAListedDestinationThatAsksWaitsForTheUsersOk) {
  Fixture f;
  // The last field is false, which marks a destination that is allowed but has to ask the user
  // first. In the allow-list test below, entries with true pass without a question.
  f.destinations = {{"https://ask.example.test/*", {"GET"}, false}};
  // A script that fetches is refused while the advanced mode is off, so the mode and a consent
  // identity are set before the macro is approved and run.
  f.wiring->runtime().configure_advanced_mode(true, Bytes16{std::byte{7}});
  const std::string id = f.save("return net.fetch('https://ask.example.test/items?q=1')");
  // The approval is given for the hash just described, which ties it to this exact definition.
  // Given once, it serves both runs of the loop, so the question that remains in each is the one
  // about the destination.
  const auto question = f.editor->runs->describe(id);
  ASSERT_TRUE(question);
  ASSERT_TRUE(f.editor->runs->approve(id, question->definition_hash));

  // Cancel has to come first. The check that nothing was sent before the answer looks at the whole
  // list of URLs, which would no longer be empty after a round answered with OK.
  for (const uint8_t code : {kMacroMessageCancel, kMacroMessageOk}) {
    auto run = std::async(std::launch::async, [&] {
      return f.wiring->runtime().run_macro_definition(id, text_input("abc"), false);
    });
    const auto pending = test::wait_for_pending(*f.slot, kRunStartLimitMs);
    ASSERT_TRUE(pending) << "the fetch never asked";
    EXPECT_EQ(pending->message.buttons, MessageButtons::OkCancel);
    // Host, path and query must all appear in the question, so the user sees what the request
    // would carry and not just where it goes.
    EXPECT_NE(pending->message.text.find("ask.example.test"), std::string::npos);
    EXPECT_NE(pending->message.text.find("/items?q=1"), std::string::npos);
    EXPECT_TRUE(f.network->urls.empty()) << "nothing is sent before the answer";
    EXPECT_TRUE(f.slot->answer(pending->key, pending->sequence, {false, code}));
    const auto output = run.get();
    if (code == kMacroMessageOk) {
      EXPECT_EQ(output, "body");
      EXPECT_EQ(f.network->urls, std::vector<std::string>{"https://ask.example.test/items?q=1"});
    } else {
      // After a cancel the run has no output at all, and the network was never asked.
      EXPECT_FALSE(output.has_value());
      EXPECT_TRUE(f.network->urls.empty());
    }
  }
}

TEST(MacroWiring, TheApprovalsListIsTheRuntimesGrantsFile) {
  Fixture f;
  f.wiring->runtime().configure_advanced_mode(true, Bytes16{std::byte{7}});
  const std::string id = f.save("return net.fetch('https://example.test/')");
  const auto admin = runtime_macro_approvals(f.wiring->approvals());
  // A store without grants lists as an empty value, which is different from having no value; the
  // damaged file at the end gives the latter.
  ASSERT_TRUE(admin->list().has_value());
  EXPECT_TRUE(admin->list()->empty());
  EXPECT_EQ(transformation_macros(f.wiring)->check_macro_runnable(id).awaiting_approval, true);

  // The editor's approval grants exactly the shown definition; the settings list shows that grant.
  const auto question = f.editor->runs->describe(id);
  ASSERT_TRUE(question);
  // Approves under the hash from the question, and the listed grant is then compared with that
  // same hash.
  ASSERT_TRUE(f.editor->runs->approve(id, question->definition_hash));
  EXPECT_EQ(transformation_macros(f.wiring)->check_macro_runnable(id).awaiting_approval, false);
  const auto listed = admin->list();
  ASSERT_TRUE(listed.has_value());
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ((*listed)[0].macro_id, id);
  EXPECT_EQ((*listed)[0].definition_hash, question->definition_hash);
  EXPECT_EQ((*listed)[0].launch_kind, "Persistent");

  // Revoked from the settings page, the next transformation run asks again.
  EXPECT_TRUE(admin->revoke_definition(" " + id + " "));
  EXPECT_TRUE(admin->list()->empty());
  EXPECT_EQ(transformation_macros(f.wiring)->check_macro_runnable(id).awaiting_approval, true);

  // Turning the advanced switch off voids the grants and refuses the fetch; on again under a new consent,
  // the definition must be approved anew.
  ASSERT_TRUE(f.editor->runs->approve(id, question->definition_hash));
  ASSERT_TRUE(apply_saved_advanced_mode(*f.wiring, false, std::nullopt));
  EXPECT_TRUE(admin->list()->empty());
  EXPECT_EQ(transformation_macros(f.wiring)->check_macro_runnable(id).refusal_reason, MacroRefusal::AdvancedModeOff);
  // The earlier consent began with 7 and this one with 8. The macro waits for approval again, so
  // switching the mode back on does not revive a grant from before.
  ASSERT_TRUE(apply_saved_advanced_mode(*f.wiring, true, Bytes16{std::byte{8}}));
  EXPECT_TRUE(transformation_macros(f.wiring)->check_macro_runnable(id).awaiting_approval);

  // A damaged grants file is fail-closed: no listing, no revocation recorded as done.
  test::write_file(f.folder.path() / std::string(kDefinitionGrantsFileName), "not sealed");
  EXPECT_FALSE(admin->list().has_value());
  EXPECT_FALSE(admin->revoke_definition(id));
}

// The earlier generation's runtime document in the data folder: its reviewed, enabled macro is offered with
// the formats its definition file names, the one awaiting review is not; advanced launches record into the
// store the document names, else into the data folder's own.
TEST(MacroWiring, TheRuntimeDocumentsRunnableMacrosTakeTheirFormatsAndItsApprovalStore) {
  // No fixture is built here, so the Qt application has to be created by hand.
  application();
  // The first round leaves the approval file out of the document, the second names one. Each round
  // gets its own folder, so neither can find the other's files.
  for (const std::string approval_file : {"", "their-approvals.json"}) {
    test::TempFolder folder{"macro-wiring-document"};
    // Both definition files are alike except for the id. What separates the two macros is the
    // review mark in the document below.
    for (const std::string id : {"legacy-run", "legacy-held"}) {
      test::write_file(folder.path() / (id + ".json"),
                       R"({"macroId":")" + id + R"(","macroSchemaVersion":1,"isEnabled":true,)"
                       R"("inputTypes":["Text","Html"],"inputType":"Text","outputType":"Text",)"
                       R"("trust":"PrivilegedReviewed","riskLevel":"Medium","declaredCapabilities":["ProcessExecute"],)"
                       R"("runtimeCapability":"ProcessExecute","launchKind":"SafePinned",)"
                       R"("source":{"legacySteps":[{"type":"Process","executable":"/usr/bin/id","captureStdout":true}]}})");
    }
    // With an empty name the text closes right after the macro list; otherwise an "approvalFile"
    // entry is put before the closing brace.
    test::write_file(folder.path() / "runtime-transformations.json",
                     R"({"schema":"rararodar-runtime-transformations-v1","macros":[)"
                     R"({"id":"legacy-run","definitionFile":"legacy-run.json"},)"
                     R"({"id":"legacy-held","definitionFile":"legacy-held.json","needsReview":true}])" +
                         (approval_file.empty() ? "" : R"(,"approvalFile":")" + approval_file + "\"") + "}");
    const auto wiring = MacroWiring::start({.settings_path = folder.path() / "settings.json",
                                            .program = RARARODAR_PROGRAM,
                                            .protector = std::make_shared<test::PlainTextProtector>()});
    ASSERT_TRUE(wiring->macros_enabled()) << wiring->disabled_message();
    // Comparing the whole map also proves that the held macro is absent, not merely that the
    // runnable one is present.
    EXPECT_EQ(wiring->macro_formats(), (MacroFormats{{"legacy-run", {"Html", "Text"}}}));
    // A name in the document is taken relative to the data folder, so "their-approvals.json" is
    // expected inside it.
    EXPECT_EQ(wiring->definitions().approval_file,
              folder.path() / (approval_file.empty() ? std::string("macro-approvals.json") : approval_file));
  }
}

TEST(MacroWiring, AReloadComposesFromTheStoreTheCustomAiEditorWrites) {
  application();
  test::TempFolder folder{"macro-wiring-custom-ai"};
  const auto settings_path = folder.path() / "settings.json";
  // Loaded once at start, as the program does: the custom AI editor's store is the one the runtime reads.
  MacroDefinitionsAtStart definitions = load_macro_definitions_at_start(settings_path);
  auto gate = LifecycleGate::create();
  ASSERT_TRUE(lifecycle_gate_start(*gate));
  // Has to come before the wiring is started, because that call moves the definitions away. The
  // editor's state is then passed to the wiring as well, so that both work on one store.
  auto custom_ai = make_custom_ai_command_context(definitions, gate, nullptr);
  auto wiring = MacroWiring::start({.settings_path = settings_path,
                                    .program = RARARODAR_PROGRAM,
                                    .protector = std::make_shared<test::PlainTextProtector>(),
                                    .message_slot = std::make_shared<MacroMessageSlot>(),
                                    .definitions = std::move(definitions),
                                    .custom_ai = custom_ai->state});
  MainWindowProperties properties;
  MainWindow window{&properties};

  CustomAiPage page = window.custom_ai_page();
  const CustomAiWindowServices services = custom_ai_window_services(window);
  // Ignores the change notice, so nothing reloads by itself and the explicit reload calls below
  // are what the test measures.
  struct NoList final : CustomAiCommandsFollower {
    void custom_ai_commands_changed() override {}
  } no_list;
  page.set_custom_ai_editor_visible(true);
  save_custom_ai_command_requested(page, services, *custom_ai, no_list,
                                   {"", "Polite", "desc", "Rewrite: {0}", "Wand", "Text", "Text", true});
  ASSERT_EQ(window.get_status_text(), custom_ai_saved_text);
  // The command was saved without an id, so the generated one is read from the first row of the
  // table.
  const std::string id = page.get_custom_ai_command_rows().at(0).id;
  // Must find the new command, which did not exist when the definitions were first loaded.
  ASSERT_TRUE(wiring->reload());
  EXPECT_TRUE(wiring->definitions().custom_ai.contains(id)) << "the reload composed from a stale copy of the store";

  delete_custom_ai_command_requested(page, services, *custom_ai, no_list, id);
  ASSERT_EQ(window.get_status_text(), custom_ai_deleted_text);
  // The opposite direction: a reload from the copy loaded at start could not know of the delete.
  ASSERT_TRUE(wiring->reload());
  EXPECT_FALSE(wiring->definitions().custom_ai.contains(id)) << "the reload brought a deleted command back";
}

// The advanced mode a run starts with follows the consent the settings keep, not a flag alone.
TEST(MacroWiring, TheAdvancedModeStartsOnlyWithItsStoredConsent) {
  application();
  test::TempFolder folder{"macro-wiring-start"};
  const Bytes16 identity{std::byte{5}, std::byte{6}};
  const auto protector = std::make_shared<test::PlainTextProtector>();
  // Each call starts a new wiring over the same folder and varies just the flag and the stored
  // identity, so these two alone decide the outcome.
  auto start = [&](bool consented, std::optional<Bytes16> epoch) {
    return MacroWiring::start({.settings_path = folder.path() / "settings.json",
                               .program = RARARODAR_PROGRAM,
                               .advanced_consented = consented,
                               .consent_identity = epoch,
                               .protector = protector});
  };
  const auto on = start(true, identity);
  EXPECT_TRUE(on->runtime().advanced_switch());
  EXPECT_EQ(on->runtime().advanced_consent_epoch(), identity);
  // Identity without flag here, flag without identity on the next line: either half alone leaves
  // the mode off.
  EXPECT_FALSE(start(false, identity)->runtime().advanced_switch()) << "the switch is off in the file";
  EXPECT_FALSE(start(true, std::nullopt)->runtime().advanced_switch()) << "no consent is stored";

  // Approvals switched off under this consent spend it; a store that does not exist yet does not.
  const ApprovalStore approvals{folder.path() / "approvals.json", protector};
  EXPECT_TRUE(advanced_mode_at_start(true, identity, approvals, 1000));
  ASSERT_TRUE(enable_macro_approvals(approvals, identity, 100000, 1000).has_value());
  EXPECT_TRUE(advanced_mode_at_start(true, identity, approvals, 1000));
  // The loaded store is passed on for the change; value() throws if it cannot be read, which fails
  // the test at this point.
  ASSERT_TRUE(disable_macro_approvals(approvals, load_approval_store(approvals, 1000).value()).has_value());
  EXPECT_FALSE(advanced_mode_at_start(true, identity, approvals, 1000));
  // Only the consent under which approvals were switched off is spent. The identity beginning with
  // 9 is a different one and still starts the mode.
  EXPECT_TRUE(advanced_mode_at_start(true, Bytes16{std::byte{9}}, approvals, 1000)) << "a newer consent";
  EXPECT_FALSE(advanced_mode_at_start(false, identity, std::nullopt, 1000));
  EXPECT_FALSE(advanced_mode_at_start(true, std::nullopt, std::nullopt, 1000));
}

// A fetch has to match an entry in scheme, host, port, path and method, and the entry must allow
// it without a question. The refused cases each miss one of these, except the last, whose host is
// on no entry.
TEST(AllowListedMacroFetch, OnlyListedDestinationsThatNeedNoQuestionReachTheNetwork) {
  const std::vector<AllowedDestination> destinations = {
      {"https://api.example.test/v1/*", {"GET"}, true},
      {"https://ask.example.test/*", {"GET"}, false},
      {"https://post.example.test/*", {"POST"}, true},
  };
  struct Case {
    const char* url;
    bool reaches_network;
  } cases[] = {
      {"https://api.example.test/v1/items?q=1", true},
      {"https://api.example.test/v2/items", false},
      {"http://api.example.test/v1/items", false},
      {"https://api.example.test:8443/v1/items", false},
      {"https://ask.example.test/x", false},
      {"https://post.example.test/x", false},
      {"https://unlisted.example.test/", false},
  };
  for (const auto& c : cases) {
    // A new network for each case keeps the count at 0 or 1, independent of the cases before it.
    auto network = std::make_shared<CountingNetwork>();
    // Built without a way to ask the user, so a destination that requires a question is refused.
    AllowListedMacroFetchService gate([&] { return destinations; }, network);
    const CancelFlagByte cancel{};
    const auto body = gate.fetch(c.url, false, 0, cancel);
    EXPECT_EQ(body.has_value(), c.reaches_network) << c.url;
    // Checked besides the result because a refusal returned after the request had already gone out
    // would still look right to the caller.
    EXPECT_EQ(network->urls.size(), c.reaches_network ? 1u : 0u) << c.url;
  }
  // A destination that asks reaches the network once the user says yes.
  auto network = std::make_shared<CountingNetwork>();
  // Answers yes straight away. The same URL was refused in the table above, so the question is
  // what makes the difference.
  AllowListedMacroFetchService asking([&] { return destinations; }, network,
                                      [](std::string_view, const CancelFlagByte&, uint64_t) { return true; });
  const CancelFlagByte cancel{};
  EXPECT_EQ(asking.fetch("https://ask.example.test/x", false, 0, cancel), "body");
}

// Keeps the target and reports success, so the script continues as if a browser had opened while
// nothing is started on the machine.
class RecordingOpener final : public DesktopOpener {
 public:
  std::expected<void, LaunchError> open(const std::string& target) override {
    opened.push_back(target);
    return {};
  }
  std::vector<std::string> opened;
};
// The program hands a macro's browser.open to its desktop opener; a macro needs no capability for it.
TEST(MacroWiring, BrowserOpenReachesTheDesktopOpener) {
  Fixture f;
  auto opener = std::make_shared<RecordingOpener>();
  auto shell = std::make_shared<ShellDialogPort>(nullptr, opener);
  // A second wiring over the fixture's folder, this time with a shell port, which the fixture's
  // own wiring does not get.
  auto wiring = MacroWiring::start({.settings_path = f.folder.path() / "settings.json",
                                    .program = RARARODAR_PROGRAM,
                                    .protector = f.protector,
                                    .message_slot = f.slot,
                                    .shell = shell});
  const std::string id = f.save("browser.open('https://example.com/z'); return 'opened'");
  // The save went through the editor connected to the fixture's wiring. This one was started
  // earlier and has to reload from the folder before it knows the macro.
  ASSERT_TRUE(wiring->reload());
  auto out = wiring->run_counted(id, text_input("abc"), false);
  ASSERT_TRUE(out.has_value()) << macro_error_text(out.error());
  EXPECT_EQ(*out, "opened");
  EXPECT_EQ(opener->opened, std::vector<std::string>{"https://example.com/z"});
}

}  // namespace
}  // namespace rararodar
