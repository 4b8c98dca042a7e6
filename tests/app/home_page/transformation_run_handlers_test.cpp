/*
 * Drives the home page's run, completion, AI, consent, approval, pin and key handlers against an
 * in-memory clipboard and a history file in a temporary directory. Nothing runs on a real thread:
 * a started run lands in a worker queue and its completion in a UI queue, so a test can look at
 * the state between request, work and completion. The handlers share one run context that holds
 * the gate, the running flag, the loaded content and the pins. Tests either request a run and
 * drain both queues, or hand a ready-made completion straight to the completion handler. The
 * status text tests at the top level use no fixture.
 */
#include "app/home_page/home_keys.h"
#include "app/home_page/transformation_run_handlers.h"
#include "support/request_only_ai_service.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <deque>
#include <set>
#include <tuple>
#include <filesystem>

#include "services/clipboard_history_service.h"
#include "clipboard/system_clipboard_port.h"
#include "macro/channel/macro_error_code.h"
#include "platform/memory/memory_clipboard_system.h"
#include "store/history_full_store.h"
#include "store/shared_history.h"

namespace rararodar {
namespace {

namespace fs = std::filesystem;

// Content holding only text. The assembled result is dereferenced unchecked, so pass only values
// that assembly accepts.
ClipboardData text(std::string value) { return *assemble_clipboard_data(std::move(value), {}, {}, {}, {}); }

// Logs clear and capture calls in one list, so a test can assert their order as well as their
// arguments.
class ScriptedConsent final : public ConsentTargetPort {
 public:
  // Empty until a test fills it, which makes a capture fail; set it to let the consent question
  // open.
  std::optional<PendingConsentTarget> target;
  std::vector<std::string> calls;
  void clear_pending_consent_request() override { calls.push_back("clear"); }
  std::optional<PendingConsentTarget> capture_pending_consent(std::string_view purpose) override {
    calls.push_back("capture " + std::string(purpose));
    return target;
  }
};

// Text requests get the scripted answer, while image generation fails after its purpose is logged.
// An unneeded network call therefore cannot happen in these tests.
class ScriptedAi final : public test::RequestOnlyAiService {
 public:
  AiResult<AiAnswerText> text_answer = AiAnswerText{"an answer"};
  std::vector<std::string> purposes;
  AiResult<AiAnswerText> generate_text(std::string_view purpose, std::string_view) override {
    purposes.emplace_back(purpose);
    return text_answer;
  }
  AiResult<AiAnswerText> generate_text_with_image(std::string_view, std::string_view,
                                                              const Bgra8Image&) override {
    // Unlike the other two calls, this one leaves no entry in purposes.
    return text_answer;
  }
  std::expected<std::vector<std::byte>, NetworkErrorKind> generate_image(std::string_view purpose,
                                                                       std::string_view) override {
    purposes.emplace_back(purpose);
    // A fixed failure: an image request reaches the service and still ends as a failed request.
    return std::unexpected(NetworkErrorKind::MalformedAnswer);
  }
};

// The pages a run changes, recording each change; the pins' save answers as told.
class RecordingRunPages final : public RunPages {
 public:
  // Owns its strings, because the search text and pins arrive as views that may not outlive the
  // call.
  struct Refresh {
    std::string search, input;
    std::vector<std::string> pinned;
  };
  void refresh_list(HomePage, std::string_view search, const ClipboardData* input,
                    std::span<const std::string> pinned) override {
    refreshes.push_back({std::string(search), input && input->text() ? *input->text() : "<none>",
                         std::vector<std::string>(pinned.begin(), pinned.end())});
  }
  // Content without text is recorded as an empty string, so each call adds exactly one entry.
  void show_content(HomePage, const ClipboardData& content) override { loaded.push_back(content.text().value_or("")); }
  void reload_history(HistoryPage) override { ++history_refreshes; }
  bool save_pins(std::span<const std::string> ids) override {
    // The attempt is recorded before the answer, so refused saves appear here too.
    saved.emplace_back(ids.begin(), ids.end());
    return save_succeeds;
  }
  std::vector<Refresh> refreshes;
  std::vector<std::string> loaded;
  int history_refreshes = 0;
  std::vector<std::vector<std::string>> saved;
  // Refusing is the default; a test that expects pins to change must set this first.
  bool save_succeeds = false;
};

// Builds a started gate, a real registry and a real history service around the run context. Each
// test gets a fresh instance, so flags, queues and recordings do not carry over.
class RunHandlers : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/rararodar-run-handlers-XXXXXX";
    root_ = mkdtemp(pattern);
    history_ = new_shared_history(*open_history_full_store(root_ / "history.json"), 100);
    system_ = std::make_shared<MemoryClipboardSystem>();
    // The port works on the object behind system_, so that member has to stay alive as long as the
    // port is used. The wait function does nothing, so any pause the port asks for returns at
    // once.
    port_ = std::make_shared<SystemClipboardPort>(*system_, ClipboardLimits{}, [](std::chrono::milliseconds) {});
    service_ = std::make_shared<ClipboardHistoryService>(history_, port_);
    auto registry = create_transformation_registry(0);
    // A fatal failure here leaves SetUp and gtest then skips the test body, so the registry is not
    // moved out of an empty result below.
    ASSERT_TRUE(registry.has_value());

    context_ = std::make_shared<TransformationRunContext>();
    context_->gate = LifecycleGate::create();
    // A gate that was only created refuses runs, as RefusedGateAndThreadFailure shows, so it has
    // to be started before any request.
    ASSERT_TRUE(lifecycle_gate_start(*context_->gate).has_value());
    context_->snapshot = std::make_shared<ClipboardSnapshot>("clipboard snapshot");
    context_->pinned = std::make_shared<PinnedTransformations>("pinned transformations");
    context_->worker_template.registry = std::move(*registry);
    context_->worker_template.history_service = service_;
    context_->worker_template.paste_target = std::make_shared<NamedMutex<std::optional<PasteTarget>>>("paste target");
    context_->worker_template.auto_paste_enabled = std::make_shared<std::atomic<bool>>(false);
    // The worker runs when the test lets it; completions queue as the UI thread's would.
    context_->start_thread = [this](std::move_only_function<void()> work) {
      workers_.push_back(std::move(work));
      // True reports that the work was accepted; returning false instead is how tests play a
      // thread that could not be started.
      return true;
    };
    context_->post_to_ui = [this](std::move_only_function<void()> closure) {
      ui_queue_.push_back(std::move(closure));
      return true;
    };
    // A plain pointer to the fixture's own recorder; the context does not own it.
    context_->pages = &pages_;
  }
  void TearDown() override { fs::remove_all(root_); }

  // Runs the work first and the completions after it, all on the test's thread. Each closure is
  // moved out and popped before it is called, so it may queue more without disturbing the entry
  // being run. Work queued by a UI closure stays in workers_ until the next call, since the worker
  // loop is already over.
  void run_workers_and_ui() {
    while (!workers_.empty()) {
      auto work = std::move(workers_.front());
      workers_.pop_front();
      work();
    }
    while (!ui_queue_.empty()) {
      auto closure = std::move(ui_queue_.front());
      ui_queue_.pop_front();
      closure();
    }
  }
  // The number of operations the gate counts as still open. Tests expect 1 while one run is queued
  // and 0 once its completion has run or been dropped, which catches a token that was not
  // returned.
  uint64_t active_operations() { return context_->gate->lock().lock_ignoring_poison()->active; }

  fs::path root_;
  std::shared_ptr<SharedHistory> history_;
  std::shared_ptr<MemoryClipboardSystem> system_;
  std::shared_ptr<SystemClipboardPort> port_;
  std::shared_ptr<ClipboardHistoryService> service_;
  std::shared_ptr<TransformationRunContext> context_;
  std::deque<std::move_only_function<void()>> workers_;
  std::deque<std::move_only_function<void()>> ui_queue_;
  RecordingRunPages pages_;
  // The order of these four members matters: members are initialised as declared, window_ takes
  // the address of properties_, and page_ and services_ are both made from window_.
  MainWindowProperties properties_;
  MainWindow window_{&properties_};
  HomePage page_ = window_.home_page();
  HomePageServices services_ = HomePageServices(window_);
};

// The whole path of one run, from the loaded content to clipboard, snapshot, page and history.
TEST_F(RunHandlers, RunOnTheLoadedContentPublishesAndShowsTheResult) {
  *context_->snapshot->lock() = text("hello");
  *context_->pinned->lock() = {"text.case.upper"};
  run_transformation_requested(page_, services_, context_, "text.case.upper", "", true);
  EXPECT_EQ(window_.get_status_text(), "Transformation is running.");
  // Set by the request itself: the worker is still waiting in the queue at this point.
  EXPECT_TRUE(context_->running->load());
  EXPECT_EQ(active_operations(), 1u);
  run_workers_and_ui();

  EXPECT_EQ(window_.get_status_text(), "Transformation completed and copied.");
  EXPECT_FALSE(context_->running->load());
  EXPECT_EQ(active_operations(), 0u);  // the token went with the completion
  EXPECT_EQ(*read_clipboard_via_port(*service_)->text(), "HELLO");
  // The result replaces the loaded content, so a second run on it would start from "HELLO" and not
  // from "hello".
  EXPECT_EQ(*context_->snapshot->lock()->value().text(), "HELLO");
  EXPECT_EQ(pages_.loaded, std::vector<std::string>{"HELLO"});
  ASSERT_EQ(pages_.refreshes.size(), 1u);
  EXPECT_EQ(pages_.refreshes[0].search, "");
  EXPECT_EQ(pages_.refreshes[0].input, "HELLO");
  // The refreshed list is given the pins held in the context, not an empty list.
  EXPECT_EQ(pages_.refreshes[0].pinned, std::vector<std::string>{"text.case.upper"});
  EXPECT_EQ(pages_.history_refreshes, 1);
  EXPECT_EQ(list_history_entries_locked(*history_)->size(), 1u);  // recorded once
}

// A produced item whose AI answer was cut short is shown and copied all the same, under a status line that
// says it was cut.
TEST_F(RunHandlers, AResultCutAtTheOutputLimitIsShownWithItsOwnStatus) {
  for (const auto& [cut, status] :
       {std::pair{false, "Transformation completed and copied."},
        std::pair{true, "Transformation completed and copied, but the AI answer was cut off at the model's output "
                        "limit."}}) {
    SCOPED_TRACE(cut);
    // The recorder adds to the same list in both rounds, so without this the second round would
    // compare two entries with one.
    pages_.loaded.clear();
    TransformationCompletion completion;
    completion.transformation_id = "text.summarize.ai";
    completion.outcome = text("The first half");
    completion.answer_cut = cut;
    // Called directly, with no request before it: a completion can be handled without a worker or
    // a running flag.
    complete_transformation(page_, services_, *context_, std::move(completion));
    EXPECT_EQ(window_.get_status_text(), status);
    EXPECT_EQ(pages_.loaded, std::vector<std::string>{"The first half"});
    EXPECT_EQ(*context_->snapshot->lock()->value().text(), "The first half");
  }
}

// A second request is refused while the first is unfinished, and afterwards each kind of bad input
// is refused without leaving the running flag set.
TEST_F(RunHandlers, OneRunAtATimeAndTheInputRules) {
  *context_->snapshot->lock() = text("hello");
  run_transformation_requested(page_, services_, context_, "text.case.upper", "", true);
  run_transformation_requested(page_, services_, context_, "text.case.upper", "", true);
  EXPECT_EQ(window_.get_status_text(), "Another transformation is already running.");
  EXPECT_EQ(workers_.size(), 1u);
  EXPECT_EQ(active_operations(), 1u);  // the refused request gave its token back
  // The first run must finish before the table starts, or its rows would be answered with the
  // "already running" status.
  run_workers_and_ui();

  // With loaded true the input comes from the snapshot and text is left empty; with false the
  // input is text itself.
  struct Case {
    const char* description;
    std::function<void()> prepare;
    std::string text;
    bool loaded;
    std::string status;
  };
  // The rows share one context and run in order. The long text has 4194305 bytes, one more than 4
  // * 1024 * 1024 = 4194304, and is refused, while the three bytes of "abc" pass.
  const Case cases[] = {
      {"nothing loaded", [this] { *context_->snapshot->lock() = std::nullopt; }, "", true,
       "Transformation was not run because the ID or input is invalid."},
      {"page text over the limit", [] {}, std::string(4194305, 'a'), false,
       "Transformation was not run because the ID or input is invalid."},
      {"page text", [] {}, "abc", false, "Transformation completed and copied."},
      {"unknown id", [] {}, "abc", false, "Transformation was not run because the ID or input is invalid."},
      // Last: a result would find the poisoned snapshot in the completion, which is fatal there.
      {"poisoned snapshot", [this] { context_->snapshot->mark_poisoned(); }, "", true,
       "Transformation was not run because the ID or input is invalid."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    c.prepare();
    // The description also picks the ID: only the row named "unknown id" sends "no.such". Renaming
    // that row without changing this comparison would send a valid ID, and the run would complete.
    run_transformation_requested(page_, services_, context_,
                                 c.description == std::string("unknown id") ? "no.such" : "text.case.upper", c.text,
                                 c.loaded);
    run_workers_and_ui();
    EXPECT_EQ(window_.get_status_text(), c.status);
    // A refused run must leave the flag clear as well, otherwise the next row could not start.
    EXPECT_FALSE(context_->running->load());
  }
}

// Two ways a run fails to start: the gate turns it away, or the thread does not start. Neither may
// leave the running flag set.
TEST_F(RunHandlers, RefusedGateAndThreadFailure) {
  auto stopped = LifecycleGate::create();  // never started: refuses
  context_->gate = stopped;
  run_transformation_requested(page_, services_, context_, "text.case.upper", "x", false);
  EXPECT_EQ(window_.get_status_text(), "メニューから操作を選んでください。");
  EXPECT_FALSE(context_->running->load());

  context_->gate = LifecycleGate::create();
  ASSERT_TRUE(lifecycle_gate_start(*context_->gate).has_value());
  // The closure is destroyed unrun when this returns, so the handler itself has to clear the
  // running flag, and the count below shows that the token is returned too.
  context_->start_thread = [](std::move_only_function<void()>) { return false; };
  run_transformation_requested(page_, services_, context_, "text.case.upper", "x", false);
  EXPECT_EQ(window_.get_status_text(), "Transformation could not be started.");
  EXPECT_FALSE(context_->running->load());
  EXPECT_EQ(active_operations(), 0u);
}

TEST_F(RunHandlers, CompletionAfterTheWindowIsGoneChangesNothing) {
  *context_->snapshot->lock() = text("hello");
  // Held by pointer, unlike the fixture's own properties, so that the window's state can be
  // destroyed in the middle of the test.
  auto properties = std::make_unique<MainWindowProperties>();
  MainWindow doomed(properties.get());
  run_transformation_requested(doomed.home_page(), HomePageServices(doomed), context_, "text.case.upper", "", true);
  // Only the workers are drained here. The completion has to be still waiting in ui_queue_ when
  // the window goes away.
  while (!workers_.empty()) {
    workers_.front()();
    workers_.pop_front();
  }
  // From here on the doomed window has no state behind it, and the queued completion must notice
  // that before touching it.
  properties.reset();
  run_workers_and_ui();
  // The worker produced its result, yet the loaded content is unchanged: it is the completion that
  // stores it, and that was dropped. The token is returned all the same.
  EXPECT_EQ(*context_->snapshot->lock()->value().text(), "hello");
  EXPECT_TRUE(pages_.refreshes.empty());
  EXPECT_EQ(active_operations(), 0u);
}

TEST_F(RunHandlers, AiRequestsNeedAServiceAndReportTheirAnswer) {
  // With no AI service set the request is refused up front, so no worker is queued and no token
  // stays taken.
  generate_image_requested(services_, context_, "transformation-image-generate", "a cat");
  EXPECT_EQ(window_.get_ai_status_text(), "AI execution is unavailable for the current settings.");
  EXPECT_TRUE(workers_.empty());
  EXPECT_EQ(active_operations(), 0u);

  auto ai = std::make_shared<ScriptedAi>();
  context_->worker_template.ai_service = ai;
  // An earlier answer, put there to show that a new request clears it at once and not only when
  // its own answer arrives.
  window_.set_ai_result_text("old");
  generate_image_requested(services_, context_, "translate", "hello");
  EXPECT_EQ(window_.get_ai_result_text(), "");
  EXPECT_EQ(window_.get_ai_status_text(), "AI request running.");
  generate_image_requested(services_, context_, "transformation-image-generate", "a cat");
  EXPECT_EQ(workers_.size(), 2u);  // no single-run rule here
  run_workers_and_ui();
  // Workers run in the order they were queued, so the image request completes last and its failure
  // is the status that remains.
  EXPECT_EQ(ai->purposes, (std::vector<std::string>{"translate", "transformation-image-generate"}));
  EXPECT_EQ(window_.get_ai_status_text(), "AI request failed.");  // the image could not be decoded
  EXPECT_EQ(active_operations(), 0u);

  struct Case {
    AiResult<AiAnswerText> result;
    const char* status;
    const char* answer;
  };
  const Case cases[] = {
      {AiAnswerText{"translated"}, "AI request completed.", "translated"},
      // A cut answer is shown all the same, and the status line says it may end early.
      {AiAnswerText{"The first half", true},
       "AI request completed, but the answer was cut off at the model's output limit.", "The first half"},
      {std::unexpected(NetworkErrorKind::ConsentNotGranted), "AI consent is required for the current binding.", ""},
      {std::unexpected(NetworkErrorKind::Cancelled), "AI request cancelled.", ""},
      {std::unexpected(NetworkErrorKind::RequestBodyInvalid), "AI request failed.", ""},
  };
  for (const Case& c : cases) {
    window_.set_ai_result_text("");
    // Granted again for each row, so that a row which withdraws the grant can be told from one
    // that leaves it alone.
    window_.ai_consent_dialog().set_ai_consent_granted(true);
    complete_ai_request(services_, c.result);
    EXPECT_EQ(window_.get_ai_status_text(), c.status);
    EXPECT_EQ(window_.get_ai_result_text(), c.answer);
    // Only ConsentNotGranted takes the grant away: a cancelled request keeps it, and so does an
    // answer. has_value() is tested first because error() may not be called on a result that holds
    // a value.
    EXPECT_EQ(window_.ai_consent_dialog().get_ai_consent_granted(),
              c.result.has_value() || c.result.error() != NetworkErrorKind::ConsentNotGranted);
  }

  context_->start_thread = [](std::move_only_function<void()>) { return false; };
  generate_image_requested(services_, context_, "translate", "hello");
  EXPECT_EQ(window_.get_ai_status_text(), "AI request failed.");
  EXPECT_EQ(active_operations(), 0u);
}

// Codes outside the special cases share the general "could not be copied" text;
// "auto_paste_failed" and "history_not_ready" get it just as the misspelt last row does.
TEST(TransformationOutcomeStatus, EveryCodeHasItsText) {
  const std::pair<const char*, const char*> cases[] = {
      {"transform_rejected", "Transformation was not run because the ID or input is invalid."},
      {"ai_consent_required", "AI consent is required for this transformation."},
      {"ai_request_failed", "AI request failed."},
      {"macro_approval_required", "このマクロの初回承認が必要です。"},
      {"macro_advanced_disabled", "上級者モードを有効にしてからマクロを実行してください。"},
      {"history_after_clipboard_commit", "Transformation was copied, but its history record could not be saved."},
      {"auto_paste_failed", "Transformation could not be copied to the clipboard."},
      {"history_not_ready", "Transformation could not be copied to the clipboard."},
      {"transform_rejected_", "Transformation could not be copied to the clipboard."},  // whole texts only
  };
  for (const auto& [code, status] : cases) EXPECT_EQ(transformation_outcome_status(code), status) << code;
}

// A failed macro run said only that the copy failed; it now says why the run ended, with the code.
TEST(TransformationOutcomeStatus, AFailedMacroRunSaysWhyItEndedWithItsCode) {
  std::set<std::string> reasons;
  for (const std::string_view code : kMacroErrorCodeTexts) {
    // The skipped code is also why the count after the loop is one less than the number of codes.
    if (code == "macro_advanced_disabled") continue;  // has its own text, above
    const std::string status = transformation_outcome_status(code);
    EXPECT_TRUE(status.starts_with("マクロを実行できませんでした: ")) << code << ": " << status;
    EXPECT_TRUE(status.ends_with("（" + std::string(code) + "）。")) << status;
    reasons.insert(status);
  }
  EXPECT_EQ(reasons.size(), kMacroErrorCodeTexts.size() - 1) << "every code has its own reason";

  // Each part must occur somewhere in the status. MACRO_PROCESS_RUN_REFUSED is listed twice
  // because its one text has to contain both parts.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"macro_process_timed_out", "制限時間を超えました"},
      {"macro_process_boundary_invalid", "実行時間・繰り返し・再帰・メモリの上限"},
      {MACRO_HOST_CALL_REFUSED, "許可されていない機能を呼び出しました（macro_process_unavailable）"},
      {MACRO_PROCESS_RUN_REFUSED, "process.run は隔離ブローカーが用意されるまで停止中"},
      {MACRO_PROCESS_RUN_REFUSED, "process.runAdvanced"},
  };
  for (const auto& [code, part] : cases) {
    EXPECT_NE(transformation_outcome_status(code).find(part), std::string::npos) << transformation_outcome_status(code);
  }
  // The "macro_" prefix alone does not select the macro wording; a code that is not known falls
  // back to the general text.
  EXPECT_EQ(transformation_outcome_status("macro_unknown_code"), "Transformation could not be copied to the clipboard.");
}

// A run that ended on something the script named says what it was, with the code the run ended with.
TEST(TransformationOutcomeStatus, ACallThatNamedWhatIsNotThereNamesIt) {
  // Parts of a subject are separated by the byte 0x1f: "dtool", "/tmp/open" and the explanation
  // fill three places in turn. The literal before "Exec format error" is split on purpose. A hex
  // escape takes every hex digit that follows, so an E directly after \x1f would become part of
  // the escape.
  const std::tuple<std::string_view, std::string_view, std::string> cases[] = {
      {MACRO_PROGRAM_NOT_FOUND, "printf-missing", "プログラムまたはファイル「printf-missing」が見つかりません"},
      {MACRO_TRANSFORMATION_NOT_FOUND, "no.such", "「no.such」という変換はありません"},
      {MACRO_PATH_REFUSED, "/tmp/../x.txt", "書き込み先のパス「/tmp/../x.txt」を拒否しました"},
      {MACRO_OPEN_NO_HANDLER, "x-scheme://a", "「x-scheme://a」を開けるプログラムがありません"},
      {MACRO_FOLDER_CLOSED, "/root/bin", "フォルダー「/root/bin」に入れないため"},
      {MACRO_APPROVAL_FILE_DAMAGED, "/d/macro-approvals.json", "「/d/macro-approvals.json」が壊れていて読めません"},
      {MACRO_PROGRAM_CHANGED, "/d/tool", "「/d/tool」がこのマクロの承認の後に変わりました"},
      // Subjects of several parts fill the reason's places in order.
      {MACRO_PROGRAM_CANNOT_START, "/d/tool\x1f" "Exec format error", "「/d/tool」を起動できません（Exec format error）"},
      {MACRO_PROGRAM_PLACE_REFUSED, "dtool\x1f/tmp/open\x1f他のユーザーも書き込めるフォルダーです",
       "「dtool」を PATH から探しましたが、「/tmp/open」は他のユーザーも書き込めるフォルダーです。"},
  };
  for (const auto& [code, subject, part] : cases) {
    const std::string status = transformation_outcome_status(code, subject);
    EXPECT_NE(status.find(part), std::string::npos) << status;
    // A leftover "{}" would mean that the reason has more places than the subject had parts.
    EXPECT_EQ(status.find("{}"), std::string::npos) << status;
  }
  // The code shown at the end is the one the run ended with, which several reasons can share; the
  // more detailed constant picks only the wording.
  EXPECT_TRUE(transformation_outcome_status(MACRO_PROGRAM_NOT_FOUND, "p").ends_with("（macro_process_unavailable）。"));
  EXPECT_TRUE(transformation_outcome_status(MACRO_PATH_REFUSED, "p").ends_with("（macro_process_boundary_invalid）。"));
}

// A completion that ended for want of AI consent. Passing nullopt as payload gives one that cannot
// lead to a question, because there is nothing to tell the user about what would be sent.
TransformationCompletion needing_consent(std::optional<ConsentPayload> payload) {
  TransformationCompletion completion;
  completion.transformation_id = "custom.describe";
  completion.companion_text = "typed";
  completion.outcome = std::unexpected(std::string("ai_consent_required"));
  completion.purpose = "transformation-custom";
  completion.consent_payload = payload;
  completion.use_loaded_content = true;
  return completion;
}

TEST_F(RunHandlers, ConsentQuestionNamesTheTargetAndTheRealPayload) {
  complete_transformation(page_, services_, *context_, needing_consent(ConsentPayload{true, 16}));
  EXPECT_EQ(window_.get_status_text(), "AI request failed.");  // no AI service
  EXPECT_FALSE(window_.ai_consent_dialog().get_ai_consent_dialog_visible());

  auto consent = std::make_shared<ScriptedConsent>();
  context_->consent = consent;
  // Made visible beforehand, so that the failed capture can be seen to hide it.
  window_.ai_consent_dialog().set_ai_consent_dialog_visible(true);
  complete_transformation(page_, services_, *context_, needing_consent(ConsentPayload{true, 16}));
  EXPECT_EQ(window_.get_status_text(), "AI consent target could not be captured. Request consent again.");
  EXPECT_FALSE(window_.ai_consent_dialog().get_ai_consent_dialog_visible());
  // The old request is cleared before the new target is captured, and this happens even when the
  // capture then yields nothing.
  EXPECT_EQ(consent->calls, (std::vector<std::string>{"clear", "capture transformation-custom"}));

  consent->target = PendingConsentTarget{"OpenAI", "-", "gpt-x", "https://api.example.test", "transformation-custom"};
  // A grant left from before must not answer the new question, so opening the dialog has to reset
  // it.
  window_.ai_consent_dialog().set_ai_consent_granted(true);
  complete_transformation(page_, services_, *context_, needing_consent(ConsentPayload{true, 16}));
  EXPECT_TRUE(window_.ai_consent_dialog().get_ai_consent_dialog_visible());
  EXPECT_FALSE(window_.ai_consent_dialog().get_ai_consent_granted());
  EXPECT_EQ(window_.ai_consent_dialog().get_ai_consent_binding_summary(),
            "\nProvider: OpenAI | Backend: - | Model: gpt-x | Endpoint: https://api.example.test | Purpose: "
            "transformation-custom");
  EXPECT_EQ(window_.ai_consent_dialog().get_ai_consent_payload_text(), "Payload type: image | Size: 16 bytes");
  EXPECT_EQ(window_.ai_consent_dialog().get_ai_consent_purpose(), "transformation-custom");
  EXPECT_EQ(window_.ai_consent_dialog().get_ai_consent_pending_transformation_id(), "custom.describe");
  EXPECT_EQ(window_.ai_consent_dialog().get_ai_consent_pending_argument(), "typed");
  EXPECT_TRUE(window_.ai_consent_dialog().get_ai_consent_pending_paste());
  EXPECT_EQ(window_.get_status_text(), "AI consent is required for this transformation.");
  // The first payload field selects the wording, true for image and false for UTF-8 text; the
  // second is the size in bytes.
  EXPECT_EQ(consent_payload_text(ConsentPayload{false, 5}), "Payload type: UTF-8 text | Size: 5 bytes");

  // A completion that carries no consent request cannot ask.
  complete_transformation(page_, services_, *context_, needing_consent(std::nullopt));
  EXPECT_EQ(window_.get_status_text(), "AI request failed.");
}

// A second question must not replace the target or the pending run of the one on screen.
TEST_F(RunHandlers, AQuestionAskedWhileOneIsShownWaitsForIt) {
  auto consent = std::make_shared<ScriptedConsent>();
  consent->target = PendingConsentTarget{"ollama", "not-applicable", "llama3", "http://127.0.0.1", "transform"};
  context_->consent = consent;
  std::vector<std::move_only_function<void()>> waiting;
  // Returning true means the hook has kept the opening closure for later; false lets the question
  // open now. It refers to the local vector, so it may only be called while this test body runs.
  context_->wait_for_shown_consent_question = [&](AiConsentDialog dialog, std::move_only_function<void()> open) {
    if (!dialog.get_ai_consent_dialog_visible()) return false;
    waiting.push_back(std::move(open));
    return true;
  };
  window_.ai_consent_dialog().set_ai_consent_dialog_visible(true);
  window_.ai_consent_dialog().set_ai_consent_pending_transformation_id("shown.run");
  complete_transformation(page_, services_, *context_, needing_consent(ConsentPayload{false, 3}));
  EXPECT_TRUE(consent->calls.empty()) << "the shown question's target stays captured";
  EXPECT_EQ(window_.ai_consent_dialog().get_ai_consent_pending_transformation_id(), "shown.run");
  ASSERT_EQ(waiting.size(), 1u);

  // The shown question is closed first, then the kept closure is run. Only now are the clear and
  // capture calls made, and the dialog gets the run that was waiting.
  window_.ai_consent_dialog().set_ai_consent_dialog_visible(false);
  waiting.front()();
  EXPECT_EQ(consent->calls, (std::vector<std::string>{"clear", "capture transformation-custom"}));
  EXPECT_TRUE(window_.ai_consent_dialog().get_ai_consent_dialog_visible());
  EXPECT_EQ(window_.ai_consent_dialog().get_ai_consent_pending_transformation_id(), "custom.describe");
  EXPECT_EQ(window_.ai_consent_dialog().get_ai_consent_payload_text(), "Payload type: UTF-8 text | Size: 3 bytes");
}

TEST_F(RunHandlers, ApprovalQuestionOnlyWithADefinition) {
  TransformationCompletion completion;
  completion.transformation_id = "Macro::m1";
  completion.companion_text = "typed";
  completion.outcome = std::unexpected(std::string("macro_approval_required"));
  // Passed as a copy, so the same completion can be handed over again below with a definition ID
  // added.
  complete_transformation(page_, services_, *context_, completion);
  EXPECT_EQ(window_.get_status_text(), "このマクロの初回承認が必要です。");
  EXPECT_FALSE(window_.macro_approval_dialog().get_macro_approval_dialog_visible());

  // Without this ID the status alone asks for approval; with it the dialog opens and keeps the
  // run's ID and argument.
  completion.macro_definition_id = "m1";
  complete_transformation(page_, services_, *context_, completion);
  EXPECT_TRUE(window_.macro_approval_dialog().get_macro_approval_dialog_visible());
  EXPECT_EQ(window_.macro_approval_dialog().get_macro_approval_definition_id(), "m1");
  EXPECT_EQ(window_.macro_approval_dialog().get_macro_approval_pending_transformation_id(), "Macro::m1");
  EXPECT_EQ(window_.macro_approval_dialog().get_macro_approval_pending_argument(), "typed");
  EXPECT_FALSE(window_.macro_approval_dialog().get_macro_approval_pending_paste());
}

TEST_F(RunHandlers, PinToggleSavesThenRebuildsTheList) {
  *context_->pinned->lock() = {"b.x"};
  // The recorder still refuses saves here. The pins in the context change only after a successful
  // save, so they keep "b.x" and the list is not rebuilt.
  toggle_transformation_pin_requested(page_, services_, *context_, "a.x");
  EXPECT_EQ(window_.get_status_text(), "Transformation pin was not saved.");
  EXPECT_EQ(*context_->pinned->lock(), std::vector<std::string>{"b.x"});
  EXPECT_TRUE(pages_.refreshes.empty());

  pages_.save_succeeds = true;
  // The rebuild has to use the search text and page input of the moment, or toggling a pin would
  // undo the user's filter.
  window_.set_search_text("find");
  window_.home_page().set_transform_input_text("page");
  toggle_transformation_pin_requested(page_, services_, *context_, "a.x");
  // The complete new list is saved, not just the toggled ID.
  EXPECT_EQ(pages_.saved.back(), (std::vector<std::string>{"a.x", "b.x"}));
  EXPECT_EQ(*context_->pinned->lock(), (std::vector<std::string>{"a.x", "b.x"}));
  ASSERT_EQ(pages_.refreshes.size(), 1u);
  EXPECT_EQ(pages_.refreshes[0].search, "find");
  EXPECT_EQ(pages_.refreshes[0].input, "page");
  EXPECT_EQ(pages_.refreshes[0].pinned, (std::vector<std::string>{"a.x", "b.x"}));
  EXPECT_EQ(window_.get_status_text(), "Transformation pin saved.");
}

// The page's keys select through the key table and act through the page's own handlers: a digit selects
// and runs, the arrows move, Return runs the selection on the page's input, Ctrl+P turns its pin.
TEST_F(RunHandlers, KeysSelectRunAndPinThroughTheHandlers) {
  // Returns whether the key was handled; without further arguments no modifier is held.
  const auto press = [this](std::string_view key, bool control = false, bool alt = false) {
    return home_key_pressed(context_, page_, services_, key, control, alt);
  };
  EXPECT_FALSE(press("enter")) << "no list yet";
  TransformationChoiceData first, second;
  first.transformation_id = "text.case.upper";
  second.transformation_id = "text.case.snake";
  window_.home_page().set_transformation_choices({first, second});
  window_.home_page().set_transform_input_text("Big Word");
  // Makes runs take the page text "Big Word" as their input, not the loaded content.
  window_.home_page().set_transform_input_from_clipboard(false);
  window_.home_page().set_selected_transformation_id("");
  // Not handled: P needs Ctrl, Enter needs a selection, and 3 is past the end of a list of two.
  EXPECT_FALSE(press("p"));
  EXPECT_FALSE(press("enter"));
  EXPECT_FALSE(press("3"));

  // Digits count from one and indexes from zero, so "2" selects index 1, the snake case entry, and
  // runs it on "Big Word", giving "big_word".
  EXPECT_TRUE(press("2"));
  EXPECT_EQ(window_.home_page().get_transformation_selected_index(), 1);
  EXPECT_EQ(window_.home_page().get_transformation_scroll_index(), 1);
  EXPECT_EQ(window_.home_page().get_selected_transformation_id(), "text.case.snake");
  EXPECT_TRUE(context_->running->load()) << "the digit ran the transformation";
  run_workers_and_ui();
  EXPECT_EQ(window_.get_status_text(), "Transformation completed and copied.");
  ASSERT_FALSE(pages_.loaded.empty());
  EXPECT_EQ(pages_.loaded.back(), "big_word");

  EXPECT_TRUE(press("m", false, true));
  EXPECT_EQ(window_.home_page().get_selected_transformation_id(), "text.case.upper");
  EXPECT_FALSE(context_->running->load()) << "Alt+M only selects";
  EXPECT_TRUE(press("enter"));
  run_workers_and_ui();
  EXPECT_EQ(pages_.loaded.back(), "BIG_WORD");  // the page text in upper case, words joined as the case rules join them

  pages_.save_succeeds = true;
  // The upper-case letter works as well, and the pin goes to the entry selected by Alt+M, not to
  // the one the digit chose.
  EXPECT_TRUE(press("P", true));
  EXPECT_EQ(*context_->pinned->lock(), std::vector<std::string>{"text.case.upper"});
  EXPECT_FALSE(press("q"));
}

}  // namespace
}  // namespace rararodar
