// The smart-action recommendation in the running program: which answers reach the home page, what the
// cancel button and the switches stop, and a new clipboard content through the page wiring.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>

#include <condition_variable>
#include <fstream>
#include <functional>
#include <mutex>

#include "ai/smart_action_recommendation.h"
#include "app/ai_settings/ai_form_handlers.h"
#include "app/ai_settings/ai_settings_parts.h"
#include "app/ai_settings/smart_action_run.h"
#include "app/ai_settings/smart_actions_switch.h"
#include "app/history_page/history_handlers.h"
#include "app/snippets_page/snippet_handlers.h"
#include "app/startup/startup_settings_file.h"
#include "app/startup/window_start.h"
#include "app/window/runtime_components.h"
#include "app/wiring/page_wiring.h"
#include "clipboard/clipboard_data.h"
#include "clipboard/item_identity.h"
#include "clipboard/system_clipboard_port.h"
#include "common/clock.h"
#include "platform/memory/memory_clipboard_system.h"
#include "platform/secret_sealing.h"
#include "store/history_full_store.h"
#include "store/history_store.h"
#include "store/shared_history.h"
#include "support/event_loop_wait.h"
#include "support/request_only_ai_service.h"
#include "support/temp_folder.h"
#include "support/test_pages.h"
#include "ui/offscreen_window.h"

namespace rararodar {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// SetUp saves this string as SmartActionsConsentIdentity, so it has to match what the service
// reports; otherwise the consent would not count and no test would see a request. The refusal case
// for another binding saves 64 times '1' instead.
const std::string kBinding(64, '0');  // the binding the fake service reports


// Dereferences the assembled result unchecked, so it suits only values that can be assembled.
// Blank text such as "   " is among them: refusing it is left to
// start_smart_action_recommendation.
ClipboardData text(std::string value) { return *assemble_clipboard_data(std::move(value), {}, {}, {}, {}); }

// The id goes into the JSON unescaped, so it must hold no quote or backslash.
std::string answer_for(std::string_view id) {
  return R"({"transformation_id":")" + std::string(id) + R"(","confidence":0.9,"reason_code":"best-match"})";
}

// Holds each request until the test releases it; a cancelled request ends as cancelled at once.
// The pieces of work the gate counts: a recommendation worker holds its token until its completion has run
// on the UI thread.
uint64_t active_work(LifecycleGate& gate) { return (*gate.lock().try_lock_tolerant())->active; }

// Requests run on a worker thread while the test reads the counters from its own, so mutex_ guards
// the records, the counters and released_. Once released, the service answers later requests
// without holding them, until hold() is called.
class HeldRecommendationService : public test::RequestOnlyAiService {
 public:
  // The other kinds of request answer at once and record nothing, so requests() and finished()
  // count recommendation requests alone.
  AiResult<AiAnswerText> generate_text(std::string_view, std::string_view) override { return AiAnswerText{}; }
  AiResult<AiAnswerText> generate_text_with_image(std::string_view, std::string_view, const Bgra8Image&) override {
    return AiAnswerText{};
  }
  AiResult<std::vector<std::byte>> generate_image(std::string_view, std::string_view) override { return {}; }
  AiResult<bool> consent_status(std::string_view) override { return granted; }

  AiResult<AiAnswerText> generate_text_before_deadline(std::string_view, std::string_view prompt, uint64_t deadline_ms,
                                                      const CancelCheck& cancel) override {
    // The lock is given up only inside wait_for, which lets the test read the counters while a
    // request is held. The wait has a 2 ms limit because neither a cancellation nor release()
    // notifies changed_; the request notices both on its next turn.
    std::unique_lock lock(mutex_);
    // Recorded before the wait, so a test that sees requests() == 1 knows that the request has
    // reached the service and not merely that a worker was started.
    prompts_.emplace_back(prompt);
    deadlines_.push_back(deadline_ms);
    while (!released_ && !cancel.cancelled()) changed_.wait_for(lock, 2ms);
    // Counts cancelled requests as well as answered ones. While released_ is false, a rise in
    // finished() can therefore only come from a cancellation.
    ++finished_;
    // Checked again after the loop, so a request that was both cancelled and released ends as
    // Cancelled and not with an answer.
    if (cancel.cancelled()) return std::unexpected(NetworkErrorKind::Cancelled);
    return AiAnswerText{answer};
  }

  void release() {
    std::lock_guard lock(mutex_);
    released_ = true;
  }
  // Undoes an earlier release() for requests that come later. A request that has already left its
  // waiting loop is not called back.
  void hold() {
    std::lock_guard lock(mutex_);
    released_ = false;
  }
  // at() throws for a request that has not arrived yet, so wait for requests() to pass the index
  // first.
  uint64_t deadline(size_t index) {
    std::lock_guard lock(mutex_);
    return deadlines_.at(index);
  }
  size_t requests() {
    std::lock_guard lock(mutex_);
    return prompts_.size();
  }
  size_t finished() {
    std::lock_guard lock(mutex_);
    return finished_;
  }
  // Returns a copy made under the lock, because a later request may grow prompts_ and move its
  // strings.
  std::string prompt(size_t index) {
    std::lock_guard lock(mutex_);
    return prompts_.at(index);
  }

  // Atomic because a test changes it without taking mutex_.
  std::atomic<bool> granted = true;
  // Names the same row as kUpper, so tests that go through the service and tests that deliver a
  // completion directly expect the same row to be marked.
  std::string answer = answer_for("text.case.upper");

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool released_ = false;
  size_t finished_ = 0;
  std::vector<std::string> prompts_;
  std::vector<uint64_t> deadlines_;
};

// Leaves the suggestion fields at their defaults, so a mark found later was set by the completion
// under test.
TransformationChoiceData row(std::string id, std::string title, bool pinned = false) {
  TransformationChoiceData choice;
  choice.transformation_id = std::move(id);
  choice.title = std::move(title);
  choice.available = true;
  choice.pinned = pinned;
  return choice;
}

// Keeps the order of the list, so a comparison also checks how the rows were sorted.
std::vector<std::string> ids(const std::vector<TransformationChoiceData>& choices) {
  std::vector<std::string> out;
  for (const auto& c : choices) out.push_back(c.transformation_id);
  return out;
}

// The members are public because the arrange functions of one test reach them through a
// SmartActionRun&, an access that C++ refuses for protected members even inside the derived test
// class.
class SmartActionRun : public ::testing::Test {
 public:
  // Also called again by a test that loops over cases. It puts the current service into the new
  // context, so a replacement service has to be assigned before the call.
  void SetUp() override {
    test::ensure_offscreen_application();
    open_settings(R"({"SmartActionsEnabled": true, "SmartActionsDataTransmissionConsent": true,
                      "SmartActionsConsentIdentity": ")" + kBinding + R"("})");
    gate = LifecycleGate::create();
    ASSERT_TRUE(lifecycle_gate_start(*gate));
    ai = std::make_shared<AiSettingsContext>();
    ai->service = service;
    // The shared flag is separate from the SmartActionsEnabled value saved above. A recommendation
    // needs both, and NothingStartsUnlessSwitchedOnAndConsented turns each off alone.
    ai->preferences.smart_actions_enabled->store(true);
    auto made = create_transformation_registry(0);
    ASSERT_TRUE(made);
    registry = std::shared_ptr<TransformationRegistry>(std::move(*made));
  }

  // Replaces the settings file and the store opened from it. Parts built earlier keep the former
  // store, so call parts() after this. A failed ASSERT leaves only this function, not the test
  // that called it.
  void open_settings(const std::string& json) {
    const fs::path path = root.path() / "Rararodar" / "settings.json";
    fs::create_directories(path.parent_path());
    // The temporary stream is closed at the end of this statement, so the text is in the file
    // before open_startup_settings reads it.
    std::ofstream(path, std::ios::trunc) << json;
    auto opened = open_startup_settings({path, false}, path);
    ASSERT_TRUE(opened) << opened.error().message;
    settings = std::make_shared<NamedMutex<SettingsStore>>("settings store", opened->view.store);
  }

  // Built anew on each call, so it picks up a service, context or settings store that the test has
  // just replaced. The thread id is the caller's, which has to be the thread that runs the event
  // loop.
  SmartActionRunParts parts() { return {gate, std::this_thread::get_id(), ai, settings, registry}; }
  MainWindow& w() { return main.facade(); }

  AiSettingsParts settings_parts() { return {gate, std::this_thread::get_id(), settings, nullptr, ai, &main.window()}; }

  // Lets a test deliver an outcome without a worker or a service. The generation has to come from
  // the current ai->recommendation, since that is the state the completion is checked against.
  RecommendationCompletion completion(uint64_t generation, RecommendationOutcome outcome) {
    return {generation, std::move(outcome), ai->recommendation, ai->preferences};
  }

  // Declared first and so destroyed last: the folder outlives the fixture's own handles on the
  // settings store inside it.
  test::TempFolder root{"smart-action-run"};
  test::OffscreenMainWindow main;
  std::shared_ptr<HeldRecommendationService> service = std::make_shared<HeldRecommendationService>();
  std::shared_ptr<NamedMutex<SettingsStore>> settings;
  std::shared_ptr<LifecycleGate> gate;
  std::shared_ptr<AiSettingsContext> ai;
  std::shared_ptr<TransformationRegistry> registry;
};

const SmartActionRecommendation kUpper{"text.case.upper", std::string(kRecommendationReason), 0.9};

TEST_F(SmartActionRun, OnlyTheRegisteredRequestWithSmartActionsOnIsApplied) {
  struct Case {
    const char* name;
    std::function<uint64_t(SmartActionState&)> deliver;  // arranges the state, returns the generation delivered
    bool switched_on;
    bool applied;
  } cases[] = {
      {"the current request", [](SmartActionState& s) { return s.begin_recommendation().generation; }, true, true},
      {"a request a newer one replaced",
       [](SmartActionState& s) {
         // Two requests are begun and the first one's generation is delivered, as when a slow
         // answer arrives after a newer request has started.
         const uint64_t older = s.begin_recommendation().generation;
         (void)s.begin_recommendation();
         return older;
       },
       true, false},
      {"a cancelled request",
       [](SmartActionState& s) {
         const uint64_t g = s.begin_recommendation().generation;
         s.cancel_current_recommendation();
         return g;
       },
       true, false},
      {"a request applied once already",
       [](SmartActionState& s) {
         const uint64_t g = s.begin_recommendation().generation;
         // The first finish succeeds and uses the registration up, so the completion delivered
         // afterwards is a second one for the same generation.
         EXPECT_TRUE(s.finish_recommendation(g));
         return g;
       },
       true, false},
      {"Smart Actions switched off meanwhile", [](SmartActionState& s) { return s.begin_recommendation().generation; },
       false, false},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new state for each case, so no registration or cancellation carries over from the case
    // before.
    ai->recommendation = std::make_shared<SmartActionState>();
    ai->preferences.smart_actions_enabled->store(c.switched_on);
    w().home_page().set_transformation_choices({row("text.case.lower", "Lower"), row("text.case.upper", "Upper")});
    // Running and "before" are values that an applied completion changes, so a dropped one shows
    // by leaving both in place.
    w().set_smart_actions_running(true);
    w().set_smart_actions_status_text("before");
    const uint64_t generation = c.deliver(*ai->recommendation);
    apply_recommendation_completion(w(), completion(generation, kUpper));
    // A dropped completion must not clear the running mark, because a newer request may own it by
    // then.
    EXPECT_EQ(w().get_smart_actions_running(), !c.applied);
    EXPECT_EQ(w().get_smart_actions_status_text(), c.applied ? kRecommendationCompleted : "before");
    // Applying moves the recommended row to the front: lower, upper becomes upper, lower. If the
    // completion is dropped, the front row is still lower, which carries no mark.
    EXPECT_EQ(w().home_page().get_transformation_choices().front().suggested, c.applied);
  }
}

TEST_F(SmartActionRun, AnswerMarksTheRowAndSelectsItOnlyWithAutoSelect) {
  for (const bool auto_select : {false, true}) {
    SCOPED_TRACE(auto_select);
    ai->preferences.auto_select_top->store(auto_select);
    w().home_page().set_transformation_choices(
        {row("text.case.lower", "Lower", true), row("json.format", "Format JSON"), row("text.case.upper", "Upper")});
    // Selects a row other than the recommended one, so that a selection moved without auto-select
    // would show.
    w().home_page().set_selected_transformation_id("text.case.lower");
    apply_recommendation_completion(w(), completion(ai->recommendation->begin_recommendation().generation, kUpper));

    const auto choices = w().home_page().get_transformation_choices();
    // Pinned rows stay first; the recommended row comes before the other unpinned ones.
    EXPECT_EQ(ids(choices), (std::vector<std::string>{"text.case.lower", "text.case.upper", "json.format"}));
    EXPECT_TRUE(choices[1].suggested);
    EXPECT_EQ(choices[1].suggestion, kRecommendationReason);
    EXPECT_FALSE(choices[0].suggested);
    EXPECT_FALSE(choices[2].suggested);
    // The line under the list names the row by its id, not by its title "Upper".
    EXPECT_EQ(w().home_page().get_transformation_suggestion_text(),
              std::string(kRecommendationReason) + " \u2014 text.case.upper");
    EXPECT_EQ(w().home_page().get_selected_transformation_id(), auto_select ? "text.case.upper" : "text.case.lower");
    EXPECT_EQ(w().get_smart_actions_status_text(), kRecommendationCompleted);
  }
}

TEST_F(SmartActionRun, ErrorsNameCancellationAndLeaveTheRowsAlone) {
  // Only a cancellation has a text of its own; a missed deadline and a malformed answer share the
  // general failure text.
  for (const auto& [error, status] : {std::pair{NetworkErrorKind::Cancelled, kRecommendationCancelled},
                                      std::pair{NetworkErrorKind::DeadlineReached, kRecommendationFailed},
                                      std::pair{NetworkErrorKind::MalformedAnswer, kRecommendationFailed}}) {
    w().home_page().set_transformation_choices({row("text.case.lower", "Lower"), row("text.case.upper", "Upper")});
    w().set_smart_actions_running(true);
    apply_recommendation_completion(
        w(), completion(ai->recommendation->begin_recommendation().generation, std::unexpected(error)));
    EXPECT_FALSE(w().get_smart_actions_running());
    EXPECT_EQ(w().get_smart_actions_status_text(), status);
    EXPECT_EQ(ids(w().home_page().get_transformation_choices()),
              (std::vector<std::string>{"text.case.lower", "text.case.upper"}));
  }
}

TEST_F(SmartActionRun, NothingStartsUnlessSwitchedOnAndConsented) {
  struct Case {
    const char* name;
    std::function<void(SmartActionRun&)> arrange;
  } cases[] = {
      {"switch off", [](SmartActionRun& t) { t.ai->preferences.smart_actions_enabled->store(false); }},
      // A renewed consent saves the switch off and leaves the shared flag as it was.
      {"switch saved off beside a current consent",
       [](SmartActionRun& t) {
         t.open_settings(R"({"SmartActionsEnabled": false, "SmartActionsDataTransmissionConsent": true,
                             "SmartActionsConsentIdentity": ")" + kBinding + R"("})");
       }},
      {"consent recorded for another binding",
       [](SmartActionRun& t) {
         t.open_settings(R"({"SmartActionsEnabled": true, "SmartActionsDataTransmissionConsent": true,
                             "SmartActionsConsentIdentity": ")" + std::string(64, '1') + R"("})");
       }},
      {"consent withdrawn at the service", [](SmartActionRun& t) { t.service->granted = false; }},
      {"no service", [](SmartActionRun& t) { t.ai->service = nullptr; }},
      {"no settings", [](SmartActionRun& t) { t.settings = nullptr; }},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // With a new service here and a new gate from SetUp, the zero counts below belong to this case
    // alone, and granted is true again after the case that withdrew it.
    service = std::make_shared<HeldRecommendationService>();
    SetUp();
    c.arrange(*this);
    w().set_smart_actions_status_text("idle");
    start_smart_action_recommendation(w(), parts(), text("hello"));
    // Reliable without waiting: a worker gives its token back only through a completion on this
    // thread, and no events are processed between the start and this check.
    EXPECT_EQ(active_work(*gate), 0u) << "a worker was started";
    EXPECT_EQ(service->requests(), 0u);
    EXPECT_FALSE(w().get_smart_actions_running());
    EXPECT_EQ(w().get_smart_actions_status_text(), "idle");
  }
}

TEST_F(SmartActionRun, ContentThatCannotBeSentSaysWhy) {
  start_smart_action_recommendation(w(), parts(), text("   "));
  EXPECT_EQ(w().get_smart_actions_status_text(), kRecommendationNeedsText);
  // One character over the limit, the shortest text that is too large.
  start_smart_action_recommendation(w(), parts(), text(std::string(kMaxRecommendationTextCharacters + 1, 'a')));
  EXPECT_EQ(w().get_smart_actions_status_text(), kRecommendationTextTooLarge);
  EXPECT_EQ(service->requests(), 0u);
  EXPECT_FALSE(w().get_smart_actions_running());
}

TEST_F(SmartActionRun, CancelButtonStopsTheRequestAndItsAnswerIsNeverShown) {
  // Shares the ai context with parts(), so the cancel below reaches the same recommendation state
  // that the start registers its request in.
  auto ai_parts = settings_parts();
  w().home_page().set_transformation_choices({row("text.case.lower", "Lower"), row("text.case.upper", "Upper")});
  start_smart_action_recommendation(w(), parts(), text("hello"));
  EXPECT_TRUE(w().get_smart_actions_running());
  EXPECT_EQ(w().get_smart_actions_status_text(), kRecommendationRunning);
  ASSERT_TRUE(test::wait_until_processed([&] { return service->requests() == 1; }));

  // The cancel has to come before the release; the other way round, the held request could leave
  // with its answer first.
  cancel_smart_actions_requested(ai_settings_window_services(w()), ai_parts);
  service->release();
  ASSERT_TRUE(test::wait_until_processed([&] { return active_work(*gate) == 0; }));  // its completion has run
  EXPECT_FALSE(w().get_smart_actions_running());
  EXPECT_EQ(w().get_smart_actions_status_text(), kRecommendationCancelled);
  EXPECT_FALSE(w().home_page().get_transformation_choices()[1].suggested);

  // Switching Smart Actions on again waits for a new consent.
  EXPECT_FALSE(ai->recommendation->not_cancelled());
  ai_parts.sealer = std::make_shared<KeyFolderSecretProtector>(root.path() / "key");
  w().ai_settings_page().set_saved_smart_actions_enabled(false);
  ai_preference_changed(w().ai_settings_page(), ai_settings_window_services(w()), ai_parts, true, false);
  EXPECT_EQ(w().get_settings_status_text(), kSmartActionsNotSavedText);
}

TEST_F(SmartActionRun, ContentThatStartsNothingStillStopsTheRunningRecommendation) {
  w().home_page().set_transformation_choices({row("text.case.lower", "Lower"), row("text.case.upper", "Upper")});
  start_smart_action_recommendation(w(), parts(), text("hello"));
  ASSERT_TRUE(test::wait_until_processed([&] { return service->requests() == 1; }));
  // Blank text starts no worker, yet it still has to cancel the request for "hello", whose content
  // is no longer current.
  start_smart_action_recommendation(w(), parts(), text("   "));
  service->release();
  ASSERT_TRUE(test::wait_until_processed([&] { return active_work(*gate) == 0; }));  // its completion has run
  EXPECT_FALSE(w().get_smart_actions_running());
  // The stopped request's completion has run by now and must not replace this text with the
  // cancelled one.
  EXPECT_EQ(w().get_smart_actions_status_text(), kRecommendationNeedsText);
  EXPECT_FALSE(w().home_page().get_transformation_choices()[1].suggested);
}

TEST_F(SmartActionRun, NewClipboardContentThroughThePagesReplacesTheOlderRecommendation) {
  ai->preferences.auto_select_top->store(true);
  auto pages = test::make_pages(PageWiringParts{
      gate, &main.window(), main.facade(), root.path(), std::make_shared<std::atomic<bool>>(false), std::nullopt, {},
      std::make_shared<NamedMutex<FloatingWidgetRuntimeState>>("floating widget"), service, nullptr, settings});
  // Takes the registry from the pages, not the fixture's own, so the recommendation chooses among
  // the transformations that the pages list.
  const SmartActionRunParts smart_actions{gate, std::this_thread::get_id(), ai, settings, pages->registry()};
  auto changed = [&](std::string value) {
    ClipboardChangeCompletion completion;
    completion.new_clipboard_content = text(std::move(value));
    follow_clipboard_change(*pages, w(), smart_actions, completion);
  };

  changed("first copy");
  ASSERT_TRUE(test::wait_until_processed([&] { return service->requests() == 1; }));
  // Sent only once the first request is at the service, which fixes the order of the prompts:
  // index 0 is the first copy, index 1 the second.
  changed("second copy");
  // The first request is stopped and its late answer changes nothing.
  ASSERT_TRUE(test::wait_until_processed([&] { return service->requests() == 2 && service->finished() == 1; }));
  // Only the second request's worker still holds the gate: the first one's completion has run.
  ASSERT_TRUE(test::wait_until_processed([&] { return active_work(*gate) == 1; }));
  // The first request's completion has run without clearing the running mark, which now belongs to
  // the second request.
  EXPECT_TRUE(w().get_smart_actions_running());
  EXPECT_EQ(w().get_smart_actions_status_text(), kRecommendationRunning);
  EXPECT_NE(service->prompt(0).find("\nfirst copy"), std::string::npos);
  EXPECT_NE(service->prompt(1).find("\nsecond copy"), std::string::npos);

  service->release();
  ASSERT_TRUE(test::wait_until_processed([&] { return w().get_smart_actions_status_text() == kRecommendationCompleted; }));
  EXPECT_FALSE(w().get_smart_actions_running());
  EXPECT_EQ(w().home_page().get_selected_transformation_id(), "text.case.upper");
  const auto choices = w().home_page().get_transformation_choices();
  // Looked up by id, since these rows come from the real registry and its order is not fixed by
  // this test.
  const auto upper = std::ranges::find_if(choices, [](const auto& c) { return c.transformation_id == "text.case.upper"; });
  ASSERT_NE(upper, choices.end());
  EXPECT_TRUE(upper->suggested);
  EXPECT_EQ(upper->suggestion, kRecommendationReason);
}

// The request clock counts from its first reading; read it before any window is built, so that it is past
// its start when a test reads it.
const uint64_t kRequestClockStarted = monotonic_now_ms();

TEST_F(SmartActionRun, TheExitWaitsForTheWorkerUntilItsCompletionHasRun) {
  // Read before the start, so that this reading and one taken afterwards enclose the deadline.
  // With 1000 before and 1040 after, a deadline 15 s ahead has to lie between 16000 and 16040.
  const uint64_t before = monotonic_now_ms();
  start_smart_action_recommendation(w(), parts(), text("hello"));
  ASSERT_TRUE(test::wait_until_processed([&] { return service->requests() == 1; }));
  // If the clock stood at 0 here, a deadline of a bare 15000 that left out the current time would
  // pass the lower bound below.
  ASSERT_GT(before, kRequestClockStarted);
  EXPECT_GE(service->deadline(0), before + kRecommendationDeadlineMs) << "15 s from now on the request clock";
  EXPECT_LE(service->deadline(0), monotonic_now_ms() + kRecommendationDeadlineMs);

  ASSERT_TRUE(lifecycle_gate_begin_shutdown(*gate));
  EXPECT_FALSE(lifecycle_gate_may_exit(*gate, false)) << "the recommendation worker holds the gate";
  // What the exit does: the request stops at its next check, and its completion gives the token back.
  ai->recommendation->cancel_current_recommendation();
  ASSERT_TRUE(test::wait_until_processed([&] { return lifecycle_gate_may_exit(*gate, false); }));
  // The service was never released, so the request ended through the cancellation.
  EXPECT_EQ(service->finished(), 1u);
  EXPECT_TRUE(lifecycle_gate_drained_cleanly(*gate));
}

// The pages as the program wires them: a clipboard change starts a recommendation; loading a history item
// and copying a snippet each stop it, and the stopped request's answer never reaches the home page.
TEST_F(SmartActionRun, LoadingAHistoryItemOrCopyingASnippetStopsTheRecommendationForTheOlderContent) {
  auto snippet_store = open_snippet_store(root.path() / "snippets.json");
  ASSERT_TRUE(snippet_store);
  // Unlike in the test before, ai->recommendation is passed to the wiring, so that the page
  // handlers can stop the same state that smart_actions starts requests in.
  auto pages = test::make_pages(PageWiringParts{
      gate, &main.window(), main.facade(), root.path(), std::make_shared<std::atomic<bool>>(false),
      std::move(*snippet_store), {}, std::make_shared<NamedMutex<FloatingWidgetRuntimeState>>("floating widget"),
      service, nullptr, settings, ai->recommendation});
  const SmartActionRunParts smart_actions{gate, std::this_thread::get_id(), ai, settings, pages->registry()};

  auto full_store = open_history_full_store(root.path() / "history.json");
  ASSERT_TRUE(full_store);
  std::shared_ptr<SharedHistory> history = new_shared_history(std::move(*full_store), 100);
  auto clipboard = std::make_shared<MemoryClipboardSystem>();
  clipboard->place({});
  auto capture = std::make_shared<ClipboardCaptureContext>();
  capture->gate = gate;
  capture->history_entries = new_history_entries_lock();
  capture->clipboard_system = clipboard;
  // The empty function returns at once, so a wait the port asks of it takes no time.
  capture->history_service = std::make_shared<ClipboardHistoryService>(
      history, std::make_shared<SystemClipboardPort>(*clipboard, ClipboardLimits{}, [](std::chrono::milliseconds) {}));
  pages->capture_started(capture);
  const auto item = *new_item_identity();
  ASSERT_TRUE(append_history_locked(*history, item.id, item.timestamp, text("from history"), nullptr, "capture"));
  SnippetsPage snippets = w().snippets_page();
  save_snippet_requested(*pages->snippet_context(), snippets,
                         SnippetForm{"", "Greeting", "General", "", "from a snippet"});
  ASSERT_EQ(snippets.get_snippet_rows().size(), 1u);
  // The form was saved without an id, so the one the snippet received is read back from its row.
  const std::string snippet_id = snippets.get_snippet_rows()[0].snippet_id;

  const struct {
    const char* name;
    std::function<void()> load;
    std::string loaded_text;
  } roads[] = {
      {"history item", [&] { copy_history_item_requested(*pages->history_context(), w().history_page(), item.id); },
       "from history"},
      {"snippet", [&] { copy_snippet_requested(*pages->snippet_context(), snippets, snippet_id, false); },
       "from a snippet"},
  };
  // Counts on across both roads because they share one service: the first waits for request 1, the
  // second for request 2.
  size_t requests = 0;
  for (const auto& road : roads) {
    SCOPED_TRACE(road.name);
    // The first road ends with the service released. Without holding it again, the second request
    // could be answered before road.load() has anything to stop.
    service->hold();
    ClipboardChangeCompletion change;
    change.new_clipboard_content = text(std::string("copied before ") + road.name);
    follow_clipboard_change(*pages, w(), smart_actions, change);
    ASSERT_TRUE(test::wait_until_processed([&] { return service->requests() == requests + 1; }));
    ++requests;
    EXPECT_TRUE(w().get_smart_actions_running());

    road.load();
    // Checked without processing events, so the loading itself has to stop the recommendation and
    // not leave that to the late completion.
    EXPECT_FALSE(w().get_smart_actions_running());
    EXPECT_EQ(w().get_smart_actions_status_text(), "AI Smart Actions are idle.");
    EXPECT_EQ(w().home_page().get_transform_input_text(), road.loaded_text);
    // Released now, the older request would have answered; it was stopped and its completion is dropped.
    service->release();
    ASSERT_TRUE(test::wait_until_processed([&] { return active_work(*gate) == 0; }));
    // The same text as before the wait: the dropped completion must not turn idle into cancelled
    // either.
    EXPECT_EQ(w().get_smart_actions_status_text(), "AI Smart Actions are idle.");
    EXPECT_TRUE(
        std::ranges::none_of(w().home_page().get_transformation_choices(), [](const auto& c) { return c.suggested; }));
  }
}

}  // namespace
}  // namespace rararodar
