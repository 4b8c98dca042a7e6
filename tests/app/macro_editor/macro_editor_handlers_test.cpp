// The macro editor's handlers on the window facade with a real macro store in a temporary folder, and
// the first-run approval question against a fake runtime.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "app/macro_editor/macro_approval_prompt.h"
#include "app/macro_editor/macro_editor_handlers.h"
#include "app/macro_editor/macro_form_rules.h"
#include "support/recorded_run_repeat.h"
#include "support/request_only_ai_service.h"
#include "support/temp_folder.h"

namespace rararodar {
namespace {

// Creates the one Qt application of the process on the first call and returns the same one
// afterwards, so every fixture can call it. argc and argv are static because Qt keeps referring to
// them.
QCoreApplication& application() {
  static int argc = 1;
  static char name[] = "app_macro_editor_tests";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
  return app;
}

// Answers with what the test has set and records the text requests, so a test can count what was
// really sent. A request is recorded before the answer is returned, whatever that answer is. The
// image calls end as cancelled and leave no record.
class ScriptedAi : public test::RequestOnlyAiService {
 public:
  AiResult<bool> consent_status(std::string_view) override { return consent; }
  AiResult<AiAnswerText> generate_text(std::string_view purpose, std::string_view prompt) override {
    requests.emplace_back(std::string(purpose) + ": " + std::string(prompt));
    return answer;
  }
  AiResult<AiAnswerText> generate_text_with_image(std::string_view, std::string_view, const Bgra8Image&) override {
    return std::unexpected(NetworkErrorKind::Cancelled);
  }
  AiResult<std::vector<std::byte>> generate_image(std::string_view, std::string_view) override {
    return std::unexpected(NetworkErrorKind::Cancelled);
  }

  bool consent = true;
  // A complete draft in the expected JSON form. Its script is the same text as kScript, which lets
  // a test compare the applied draft with that constant.
  AiResult<AiAnswerText> answer = AiAnswerText{R"({"name":"Loud","description":"Upper case","script":"return clip.readText().toUpperCase();"})"};
  std::vector<std::string> requests;
};

// It reads the clipboard and does no more, so the check rates it Medium. The tests use it as the
// form that passes.
constexpr std::string_view kScript = "return clip.readText().toUpperCase();";

// Wires the editor to a real store in a temporary folder and replaces threads, the UI queue, the
// runtime reload and the id source with closures. These closures capture this, so a fixture must
// stay where it was built. The flags are read when a closure runs, which lets a test change the
// outcome between two calls.
struct Fixture {
  Fixture() {
    application();
    context = std::make_shared<MacroEditorContext>();
    auto store = NativeMacroStore::load(folder.path());
    EXPECT_TRUE(store.has_value());
    context->store = std::make_shared<MacroAuthoringStore>("macro authoring store", std::move(*store));
    context->reload_runtime = [this] { return reload_succeeds; };
    context->refresh_lists = [this](MacroPage) { ++refreshes; };
    context->ai = ai;
    // A false return means that the thread did not start, and the body is dropped without running.
    // Otherwise the body has finished by the time the request returns: the AI has been asked and
    // the answer is waiting in posted.
    context->start_thread = [this](std::move_only_function<void()> body) {
      if (!threads_start) return false;
      body();  // the worker's body, here on the test's thread
      return true;
    };
    // Only queues the closure. The editor's fields stay as they are until run_posted, which gives
    // a test room to send another request or close the editor before the answer arrives.
    context->post_to_ui = [this](std::move_only_function<void()> closure) {
      posted.push_back(std::move(closure));
      return true;
    };
    // Every new macro gets this same id, so saving a second new macro collides with the first.
    context->new_definition_id = [] { return std::optional<std::string>("3f2504e0-4f89-41d3-9a0c-0305e82c3301"); };
    // A draft request does nothing while the editor is hidden, so the tests start with it open.
    editor.set_macro_editor_visible(true);
  }
  // The queue is taken over before anything runs, so a closure that posts again adds to the next
  // batch and does not disturb this loop. The clear is needed because a moved-from vector has no
  // guaranteed content.
  void run_posted() {
    auto closures = std::move(posted);
    posted.clear();
    for (auto& closure : closures) closure();
  }
  // Checks the form as a new macro, with an empty id and the fixed description that save() also
  // passes. Both have to agree, since a save is accepted only for the form that was checked.
  void check(std::string_view name, std::string_view script, std::string_view kinds = "Text,") {
    check_macro_input_requested(*context, editor, "", std::string(name), "desc", std::string(script),
                                std::string(kinds));
  }
  // The kinds arrive as one comma-separated string with a trailing comma. The last argument is the
  // user's confirmation of the check result, given by default so that a test names it only to
  // withhold it.
  void save(std::string_view id, std::string_view name, std::string_view script, std::string_view kinds = "Text,",
            bool confirmed = true) {
    save_macro_requested(*context, editor, services(), std::string(id), std::string(name), "desc",
                         std::string(script), std::string(kinds), true, confirmed);
  }
  // Built anew for each call. Without an argument the consent request is empty, so a test that
  // expects the consent question has to pass its own.
  MacroEditorServices services(AiConsentRequest ask_consent = {}) {
    MacroEditorServices made = macro_editor_services(window, context, std::move(ask_consent));
    made.refresh_run_choices = [this] { ++run_choice_refreshes; };
    return made;
  }
  // Dereferences the optional inside the locked store, so it may be called only while the store
  // holds a value and not after a test has set it to nullopt.
  std::vector<NativeMacroEntry> stored() { return (*context->store->lock())->list(); }

  test::TempFolder folder{"macro-editor"};
  std::shared_ptr<ScriptedAi> ai = std::make_shared<ScriptedAi>();
  std::shared_ptr<MacroEditorContext> context;
  MainWindowProperties properties;
  MainWindow window{&properties};
  MacroEditorPage editor = window.macro_editor_page();
  bool reload_succeeds = true;
  bool threads_start = true;
  int refreshes = 0;
  int run_choice_refreshes = 0;
  std::vector<std::move_only_function<void()>> posted;
};

// The three checks run on one fixture on purpose: the last one shows which results of the one
// before it remain after a failure.
TEST(MacroInputCheck, ReportsRiskAndCapabilitiesOrTheFailure) {
  Fixture f;
  // Set beforehand so that the check has a confirmation to take back.
  f.editor.set_macro_review_confirmed(true);
  f.check("Upper", kScript);
  EXPECT_TRUE(f.editor.get_macro_input_check_current());
  EXPECT_FALSE(f.editor.get_macro_review_confirmed()) << "the user confirms the new result again";
  // Every script macro runs in a worker process, so ProcessExecute is always among its capabilities.
  EXPECT_EQ(f.editor.get_macro_input_check_detail(), "Medium");
  EXPECT_EQ(f.editor.get_macro_input_check_status(),
            "入力チェック成功 · リスク Medium · capability: ClipboardRead, ProcessExecute");
  EXPECT_EQ(f.editor.get_macro_form_error(), "");

  // Three host calls appear here and each adds its capability: net.fetch gives NetworkHttp,
  // writeText gives ClipboardWrite and readText gives ClipboardRead. The risk rises from Medium to
  // High.
  f.check("Fetch", "const body = net.fetch(\"https://example.com/\"); clip.writeText(body); return clip.readText();");
  EXPECT_EQ(f.editor.get_macro_input_check_status(),
            "入力チェック成功 · リスク High · capability: ClipboardRead, ClipboardWrite, NetworkHttp, ProcessExecute");

  f.check("", kScript);  // a macro needs a name
  EXPECT_FALSE(f.editor.get_macro_input_check_current());
  EXPECT_EQ(f.editor.get_macro_input_check_status(), "入力チェック失敗");
  EXPECT_EQ(f.editor.get_macro_form_error(), "名前、JavaScript、入力形式、Host APIを確認してください。");
  EXPECT_EQ(f.editor.get_macro_input_check_detail(), "High") << "a failed check keeps the last risk";
  EXPECT_TRUE(f.stored().empty()) << "checking stores nothing";
}

// One check is followed by several saves that must fail and then by one that matches. The failing
// saves change one thing at a time: the confirmation, the script, then the input kinds.
TEST(MacroSave, NeedsTheConfirmedCheckOfExactlyTheSavedForm) {
  Fixture f;
  f.check("Upper", kScript);
  f.save("", "Upper", kScript, "Text,", false);
  EXPECT_EQ(f.editor.get_macro_form_error(), std::string(kSaveFailedText)) << "not confirmed";

  // The UI clears the flags on edits; should it miss one, the digest still catches the change.
  f.save("", "Upper", "return 'other';");
  EXPECT_EQ(f.editor.get_macro_form_error(), std::string(kSaveFailedText));
  f.save("", "Upper", kScript, "Text,Html,");
  EXPECT_EQ(f.editor.get_macro_form_error(), std::string(kSaveFailedText)) << "other kinds than were checked";
  EXPECT_TRUE(f.stored().empty());
  EXPECT_TRUE(f.editor.get_macro_editor_visible());

  // The refused saves did not use up the check, so the matching form can still be saved with it.
  // An id of blanks alone counts as no id.
  f.save("  ", "Upper", kScript);
  ASSERT_EQ(f.stored().size(), 1u);
  const NativeMacroEntry entry = f.stored().front();
  EXPECT_EQ(entry.id, "3f2504e0-4f89-41d3-9a0c-0305e82c3301") << "blanks make a new macro";
  EXPECT_EQ(entry.script, kScript);
  EXPECT_EQ(entry.risk_level, "Medium");
  EXPECT_FALSE(f.editor.get_macro_editor_visible());
  // The new macro's id goes straight into the test-run field, so the user can try the macro
  // without looking it up.
  EXPECT_EQ(f.editor.get_macro_test_run_id(), entry.id);
  EXPECT_EQ(f.window.get_macro_status_text(), "マクロを保存して実行runtimeへ反映しました。");
  EXPECT_EQ(f.window.get_status_text(), "マクロを保存して実行runtimeへ反映しました。");
  EXPECT_EQ(f.refreshes, 1);
  EXPECT_EQ(f.run_choice_refreshes, 1) << "the home page's list and the palette offer the saved macro";

  // A successful save closed the editor, so it is opened again. The form is the same as before,
  // yet the save fails because its check is spent.
  f.editor.set_macro_editor_visible(true);
  f.save(entry.id, "Upper", kScript);
  EXPECT_EQ(f.editor.get_macro_form_error(), std::string(kSaveFailedText)) << "one check allows one save";
}

TEST(MacroSave, StoresEachKindOnceAndReportsStoreAndReloadFailures) {
  Fixture f;
  // The string splits into Html, Text, an empty part and Html again. The stored set holds Html and
  // Text: the empty part is dropped and the duplicate merges.
  f.check("Upper", kScript, "Html,Text,,Html,");
  f.save("", "Upper", kScript, "Html,Text,,Html,");
  ASSERT_EQ(f.stored().size(), 1u);
  EXPECT_EQ(f.stored().front().input_types, (std::set<std::string>{"Html", "Text"}));

  f.editor.set_macro_editor_visible(true);
  // The old text is cleared so that the error read below can only come from the steps that follow.
  f.editor.set_macro_form_error("");
  f.check("Upper", kScript);
  f.save("", "Upper", kScript);  // the new id is taken already
  EXPECT_EQ(f.editor.get_macro_form_error(), std::string(kSaveFailedText));

  // The store is written before the runtime reloads. A failed reload is reported as a failed save
  // and keeps the editor open, but the new name is already in the store.
  f.reload_succeeds = false;
  f.check("Renamed", kScript);
  f.save(f.stored().front().id, "Renamed", kScript);
  EXPECT_EQ(f.editor.get_macro_form_error(), std::string(kSaveFailedText));
  EXPECT_EQ(f.stored().front().name, "Renamed") << "the file keeps a change the runtime did not take";
  EXPECT_TRUE(f.editor.get_macro_editor_visible());

  // Reloading works again, so the next failure can only come from the missing store.
  f.reload_succeeds = true;
  *f.context->store->lock() = std::nullopt;  // the store could not be opened at start-up
  f.check("Upper", kScript);
  f.save("", "Upper", kScript);
  // No store_problem is set in this test, so the general text appears; the next test sets one and
  // expects that text instead.
  EXPECT_EQ(f.editor.get_macro_form_error(), std::string(kSaveFailedText));
  delete_macro_requested(*f.context, f.services(), "3f2504e0-4f89-41d3-9a0c-0305e82c3301");
  EXPECT_EQ(f.window.get_status_text(), "マクロを削除できませんでした。");
}

// A store that could not be read at start-up: the save and the delete say what happened and where.
TEST(MacroSave, AnUnreadableStoreSaysWhyNothingIsSaved) {
  Fixture f;
  *f.context->store->lock() = std::nullopt;
  // Both handlers prefer this text to their general one when there is no store. It names the full
  // path of the macro file, so the user knows which file to look at.
  f.context->store_problem = macro_store_unreadable_text(f.folder.path());
  EXPECT_NE(f.context->store_problem.find((f.folder.path() / "macro-commands.json").string()), std::string::npos);
  f.check("Upper", kScript);
  f.save("", "Upper", kScript);
  EXPECT_EQ(f.editor.get_macro_form_error(), f.context->store_problem);
  EXPECT_TRUE(f.editor.get_macro_editor_visible());
  delete_macro_requested(*f.context, f.services(), "3f2504e0-4f89-41d3-9a0c-0305e82c3301");
  EXPECT_EQ(f.window.get_status_text(), f.context->store_problem);
}

TEST(MacroDelete, RemovesTheMacroOrSaysItCouldNot) {
  Fixture f;
  f.check("Upper", kScript);
  f.save("", "Upper", kScript);
  ASSERT_EQ(f.stored().size(), 1u);
  // The save has already raised the counter, so later counts are compared with this value and not
  // with zero.
  const int refreshes_after_save = f.run_choice_refreshes;
  // The leading blank makes this a different id. A delete does not trim, while a test run does, so
  // nothing is removed here and the run choices are not refreshed.
  delete_macro_requested(*f.context, f.services(), " " + f.stored().front().id);
  EXPECT_EQ(f.window.get_macro_status_text(), "マクロを削除できませんでした。") << "the id is used as given";
  EXPECT_EQ(f.run_choice_refreshes, refreshes_after_save) << "nothing was deleted";
  delete_macro_requested(*f.context, f.services(), f.stored().front().id);
  EXPECT_TRUE(f.stored().empty());
  EXPECT_EQ(f.window.get_macro_status_text(), "マクロを削除しました。");
  EXPECT_EQ(f.window.get_status_text(), "マクロを削除しました。");
  EXPECT_EQ(f.run_choice_refreshes, refreshes_after_save + 1) << "the home page's list and the palette drop it";
}

// The form's error field also carries progress and consent messages, so the texts compared here
// are not all failures.
TEST(MacroDrafting, RefusesWhatCannotBeSentAndAsksForConsent) {
  Fixture f;
  struct Case {
    std::string instruction;
    const char* error;
  };
  // The cases mark the limits: blanks alone count as empty, 32769 characters are refused and 32768
  // are accepted. The accepted ones still show the progress text because their answers wait in the
  // queue and are never run here.
  const Case cases[] = {{" \t ", "AIに作らせる指示を入力してください。"},
                        {std::string(32769, 'a'), "AIに作らせる指示を入力してください。"},
                        {std::string(32768, 'a'), "AIがマクロ案を生成しています。"},
                        {" 大文字にして ", "AIがマクロ案を生成しています。"}};
  for (const Case& c : cases) {
    generate_macro_with_ai_requested(f.context, f.editor, f.services(), c.instruction);
    EXPECT_EQ(f.editor.get_macro_form_error(), c.error) << c.instruction.size();
  }
  // Of the four instructions only the last two reached the AI.
  ASSERT_EQ(f.ai->requests.size(), 2u);
  // The prompt is built from the trimmed instruction: the blanks around the case's text are gone.
  EXPECT_EQ(f.ai->requests.back(), "macro-authoring: " + macro_authoring_prompt("大文字にして"));
  // The generation number grows only for accepted requests. The two refused instructions did not
  // move it.
  EXPECT_EQ(f.editor.get_macro_authoring_generation(), 2);

  // Without consent the request turns into a question: the purpose and the full prompt go to
  // ask_consent, and the AI is not called.
  f.ai->consent = false;
  std::vector<std::string> consent_requests;
  const AiConsentRequest ask_consent = [&](MainWindow&, std::string_view purpose, std::string_view payload) {
    consent_requests.push_back(std::string(purpose) + ": " + std::string(payload));
  };
  f.window.ai_consent_dialog().set_ai_consent_pending_transformation_id("text.case.upper");  // a run that asked before
  generate_macro_with_ai_requested(f.context, f.editor, f.services(ask_consent), "大文字にして");
  EXPECT_EQ(consent_requests, std::vector<std::string>{"macro-authoring: " + macro_authoring_prompt("大文字にして")});
  // The window keeps the instruction, and no run, for the consent dialog to send once the consent is given.
  EXPECT_EQ(f.window.ai_consent_dialog().get_ai_consent_pending_argument(), "大文字にして");
  EXPECT_EQ(f.window.ai_consent_dialog().get_ai_consent_pending_transformation_id(), "");
  EXPECT_EQ(f.editor.get_macro_form_error(), "マクロ作成の送信先と指示内容を確認し、同意すると生成します。");
  EXPECT_EQ(f.ai->requests.size(), 2u) << "nothing is sent without consent";

  f.ai->consent = true;
  // Stays off until the end of the test. The text about a generation that could not start
  // therefore shows, further down, that a request got past the earlier checks.
  f.threads_start = false;
  generate_macro_with_ai_requested(f.context, f.editor, f.services(), "大文字にして");
  EXPECT_EQ(f.editor.get_macro_form_error(), "AI生成を開始できませんでした。");

  // With the editor hidden the handler returns before it writes any field, which the marker text
  // makes visible.
  f.editor.set_macro_editor_visible(false);
  f.editor.set_macro_form_error("unchanged");
  generate_macro_with_ai_requested(f.context, f.editor, f.services(), "大文字にして");
  EXPECT_EQ(f.editor.get_macro_form_error(), "unchanged") << "no editor, no request";

  // The service follows the runtime: while it has no provider nothing is asked, once it has one it is.
  f.editor.set_macro_editor_visible(true);
  bool ready = false;
  // Captures ready by reference and is asked again at each request, so a change of the flag takes
  // effect without rebuilding the context.
  f.context->ai_ready = [&] { return ready; };
  const size_t sent = f.ai->requests.size();
  generate_macro_with_ai_requested(f.context, f.editor, f.services(), "大文字にして");
  EXPECT_EQ(f.editor.get_macro_form_error(), "AI接続を利用できません。");
  EXPECT_EQ(f.ai->requests.size(), sent);
  ready = true;
  generate_macro_with_ai_requested(f.context, f.editor, f.services(), "大文字にして");
  EXPECT_EQ(f.editor.get_macro_form_error(), "AI生成を開始できませんでした。") << "asked, though no thread starts";

  // A context without any service gives the same message as one whose service is not ready.
  f.context->ai = nullptr;
  generate_macro_with_ai_requested(f.context, f.editor, f.services(), "大文字にして");
  EXPECT_EQ(f.editor.get_macro_form_error(), "AI接続を利用できません。");
}

TEST(MacroDrafting, AppliesOnlyTheNewestAnswerAndCanBeUndone) {
  Fixture f;
  // The starting values differ from the draft's in name and script, so both applying the draft and
  // undoing it can be seen. The check flags are set so that the draft has something to clear.
  f.editor.set_macro_editor_name("Mine");
  f.editor.set_macro_editor_script("return 1;");
  f.editor.set_macro_editor_accepts_html(true);
  f.editor.set_macro_input_check_current(true);
  f.editor.set_macro_review_confirmed(true);
  // Both requests are sent before any answer is applied. The second raises the generation number,
  // and that is what makes the first answer stale.
  generate_macro_with_ai_requested(f.context, f.editor, f.services(), "first");
  generate_macro_with_ai_requested(f.context, f.editor, f.services(), "second");
  ASSERT_EQ(f.posted.size(), 2u);
  f.run_posted();  // the first answer is stale by now; the second applies
  EXPECT_EQ(f.editor.get_macro_editor_name(), "Loud");
  EXPECT_EQ(f.editor.get_macro_editor_script(), kScript);
  EXPECT_TRUE(f.editor.get_macro_editor_accepts_html()) << "the kinds are not the draft's";
  // A draft replaces the checked script, so the old check and its confirmation no longer describe
  // the form.
  EXPECT_FALSE(f.editor.get_macro_input_check_current());
  EXPECT_FALSE(f.editor.get_macro_review_confirmed());
  EXPECT_EQ(f.editor.get_macro_input_check_status(), "AI生成後の入力チェックを実行してください。");
  EXPECT_EQ(f.editor.get_macro_form_error(), "AIからマクロ案を生成しました。保存前に入力チェックしてください。");
  EXPECT_TRUE(f.editor.get_macro_draft_undo_available());

  // Brings back the fields from before the draft and can be used once. The check flag was set
  // before the draft but does not return: the restored form has to be checked again.
  undo_macro_draft_requested(*f.context, f.editor);
  EXPECT_EQ(f.editor.get_macro_editor_name(), "Mine");
  EXPECT_EQ(f.editor.get_macro_editor_script(), "return 1;");
  EXPECT_FALSE(f.editor.get_macro_draft_undo_available());
  EXPECT_FALSE(f.editor.get_macro_input_check_current());

  // An answer that arrives after the editor closed, or that is no macro, changes no field.
  generate_macro_with_ai_requested(f.context, f.editor, f.services(), "third");
  f.editor.set_macro_editor_visible(false);
  f.run_posted();
  EXPECT_EQ(f.editor.get_macro_editor_name(), "Mine");
  f.editor.set_macro_editor_visible(true);
  // The JSON sits behind a sentence of prose. The answer is refused as a whole, so the name inside
  // it never reaches the form.
  f.ai->answer = AiAnswerText{"Here is your macro: {\"name\":\"x\"}"};
  generate_macro_with_ai_requested(f.context, f.editor, f.services(), "fourth");
  f.run_posted();
  EXPECT_EQ(f.editor.get_macro_editor_name(), "Mine");
  EXPECT_EQ(f.editor.get_macro_form_error(),
            "AI生成に失敗しました。macro-authoring目的の同意と応答形式を確認してください。");
}

// Plays the approval runtime and the run starter. The tests change its definitions while a dialog
// is open to imitate an edit, and set starts or stores to false to imitate a refusal.
class RecordingRuns : public MacroRunPort {
 public:
  // Records the attempt even when it then reports failure, so a missing entry proves that the
  // handler never asked.
  bool start_test_run(std::string_view id, bool advanced) override {
    runs.push_back(std::string(id) + (advanced ? " advanced" : " safe"));
    return starts;
  }
  // An unknown id gives no question at all, which stands for a definition that cannot be read.
  std::optional<ApprovalQuestion> describe(std::string_view id) override {
    const auto found = definitions.find(std::string(id));
    if (found == definitions.end()) return std::nullopt;
    return found->second;
  }
  // Also records before it answers. An empty approvals list therefore means that the prompt
  // stopped by itself, not that storing failed.
  bool approve(std::string_view id, std::string_view hash) override {
    approvals.push_back(std::string(id) + " " + std::string(hash));
    return stores;
  }

  bool starts = true;
  bool stores = true;
  std::map<std::string, ApprovalQuestion> definitions;
  std::vector<std::string> runs;
  std::vector<std::string> approvals;
};

// The handler first has to accept the id, the mode and the consent; only then is the port asked.
TEST(MacroTestRun, StartsOnlyWithAnIdAndTheConsentItsModeNeeds) {
  Fixture f;
  auto runs = std::make_shared<RecordingRuns>();
  f.context->runs = runs;
  struct Case {
    const char* mode;
    bool consent;
    const char* id;
    const char* status;
  };
  // The mode is compared exactly, so "advanced" in small letters runs as a safe macro and needs no
  // consent. The first case also shows that the id is trimmed: " upper " is started as "upper".
  const Case cases[] = {{"Safe", false, " upper ", "Macro is running."},
                        {"advanced", false, "upper", "Macro is running."},  // only "Advanced" is advanced
                        {"Advanced", false, "upper", "Advanced macro consent is required."},
                        {"Advanced", true, "upper", "Macro is running."},
                        {"Safe", false, "  ", "Macro execution is unavailable."}};
  for (const Case& c : cases) {
    run_macro_requested(*f.context, f.services(), c.mode, c.consent, c.id);
    EXPECT_EQ(f.window.get_macro_status_text(), c.status) << c.mode << " " << c.id;
    EXPECT_EQ(f.window.get_status_text(), c.status);
  }
  // Five cases leave three starts. The Advanced run without consent and the blank id never reached
  // the port.
  EXPECT_EQ(runs->runs, (std::vector<std::string>{"upper safe", "upper safe", "upper advanced"}));
  // A port that refuses leads to the same message as a blank id.
  runs->starts = false;
  run_macro_requested(*f.context, f.services(), "Safe", false, "upper");
  EXPECT_EQ(f.window.get_status_text(), "Macro execution is unavailable.");
}

// Builds the prompt on the recording port and installs it on the window's dialog, so raising the
// dialog's request runs the real approval path. The refresh count and the repeated runs show what
// followed an approval.
struct ApprovalFixture {
  ApprovalFixture() {
    application();
    // The hashes have the length of real ones, and each uses its own letter, so a mixed-up
    // definition shows at once in a failing comparison.
    runs->definitions["upper"] = {"sha256:" + std::string(64, 'a'), "ClipboardRead, NetworkHttp"};
    runs->definitions["lower"] = {"sha256:" + std::string(64, 'b'), "ProcessExecuteAdvanced"};
    install_macro_approval_prompt(
        dialog, services, prompt,
        {.refresh_approvals = [this] { ++approval_refreshes; }, .run = repeats});
  }

  std::shared_ptr<RecordingRuns> runs = std::make_shared<RecordingRuns>();
  std::shared_ptr<MacroApprovalPrompt> prompt = std::make_shared<MacroApprovalPrompt>(runs);
  MainWindowProperties properties;
  MainWindow window{&properties};
  MacroApprovalDialog dialog = window.macro_approval_dialog();
  MacroApprovalServices services = macro_approval_services(window);
  std::shared_ptr<test::RecordedRunRepeat> repeats = std::make_shared<test::RecordedRunRepeat>();
  int approval_refreshes = 0;
};

// Three questions arrive for two macros. The prompt shows one at a time, queues the other and
// merges a repeated question for the shown macro into the one already open.
TEST(MacroApproval, QuestionsQueueAndApprovingRepeatsTheWaitingRun) {
  ApprovalFixture f;
  f.prompt->ask(f.dialog, f.services, {"upper", "Macro::upper", "abc", true});
  f.prompt->ask(f.dialog, f.services, {"lower", "Macro::lower", "xyz", false});
  f.prompt->ask(f.dialog, f.services, {"upper", "Macro::upper", "abcd", true});  // the shown one: only the run changes
  EXPECT_EQ(f.dialog.get_macro_approval_definition_id(), "upper");
  EXPECT_EQ(f.dialog.get_macro_approval_capabilities(), "ClipboardRead, NetworkHttp");
  EXPECT_EQ(f.dialog.get_macro_approval_definition_hash(), "sha256:" + std::string(64, 'a'));
  // Only "lower" waits. The second question for "upper" replaced the input "abc" with "abcd" and
  // did not join the queue.
  EXPECT_EQ(f.prompt->waiting(), 1u);

  // Approving passes on the hash the dialog shows, repeats the latest waiting run once and
  // refreshes the approvals. The true in the question comes back as the "paste" mark of the
  // repeated run.
  f.dialog.raise_approve_macro_definition_requested("upper");
  EXPECT_EQ(f.runs->approvals, std::vector<std::string>{"upper sha256:" + std::string(64, 'a')});
  EXPECT_EQ(f.repeats->repeated, std::vector<std::string>{"Macro::upper|abcd|paste"});
  EXPECT_EQ(f.approval_refreshes, 1);
  // The queued question follows at once.
  EXPECT_TRUE(f.dialog.get_macro_approval_dialog_visible());
  EXPECT_EQ(f.dialog.get_macro_approval_definition_id(), "lower");
  EXPECT_EQ(f.dialog.get_macro_approval_capabilities(), "ProcessExecuteAdvanced");

  // Cancelling (what the dialog writes) closes it and leaves the queue empty.
  f.dialog.set_macro_approval_dialog_visible(false);
  f.dialog.set_macro_approval_definition_id("");
  EXPECT_FALSE(f.dialog.get_macro_approval_dialog_visible());
  // The one entry is still the run for "upper": cancelling the question for "lower" drops its run.
  EXPECT_EQ(f.repeats->repeated.size(), 1u);
}

TEST(MacroApproval, GrantsOnlyTheDefinitionTheUserSaw) {
  ApprovalFixture f;
  f.prompt->ask(f.dialog, f.services, {"upper", "Macro::upper", "abc", false});
  // The dialog shows "upper" while the request names "lower". The ids differ, so it is refused
  // although "lower" has a valid definition.
  f.dialog.raise_approve_macro_definition_requested("lower");
  EXPECT_EQ(f.window.get_status_text(), std::string(kApprovalTargetChangedText)) << "another id";

  // Changes the definition after the dialog has read it. The dialog still shows the hash made of
  // a, the port now reports the one made of c, and approving must notice the difference.
  f.runs->definitions["upper"].definition_hash = "sha256:" + std::string(64, 'c');  // edited meanwhile
  f.dialog.raise_approve_macro_definition_requested("upper");
  EXPECT_EQ(f.window.get_status_text(), std::string(kApprovalTargetChangedText));
  // Both refusals happened before the port was asked to store anything.
  EXPECT_TRUE(f.runs->approvals.empty());
  EXPECT_TRUE(f.dialog.get_macro_approval_dialog_visible());

  f.dialog.set_macro_approval_dialog_visible(false);
  // Asking again after hiding the dialog loads the current hash. The comparison now succeeds, and
  // the next failure comes from storing alone.
  f.prompt->ask(f.dialog, f.services, {"upper", "Macro::upper", "abc", false});
  f.runs->stores = false;
  f.dialog.raise_approve_macro_definition_requested("upper");
  EXPECT_EQ(f.window.get_status_text(), std::string(kApprovalNotStoredText));
  // After a failed store the question stays open and the waiting run is not repeated, so the user
  // can try again or cancel.
  EXPECT_TRUE(f.dialog.get_macro_approval_dialog_visible());
  EXPECT_TRUE(f.repeats->repeated.empty());

  f.dialog.set_macro_approval_dialog_visible(false);
  f.prompt->ask(f.dialog, f.services, {"missing", "Macro::missing", "", false});
  EXPECT_EQ(f.dialog.get_macro_approval_definition_hash(), "");
  // The dialog is open with an empty hash, since no definition was found. Approving it ends with
  // the same text as a changed target, so nothing can be granted unseen.
  f.dialog.raise_approve_macro_definition_requested("missing");
  EXPECT_EQ(f.window.get_status_text(), std::string(kApprovalTargetChangedText)) << "an unreadable definition";
}

}  // namespace
}  // namespace rararodar
