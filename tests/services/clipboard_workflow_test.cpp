/*
 * Drives the clipboard capture workflow against an in-memory clipboard system, with the history
 * kept in a temporary folder. The fixture builds one ClipboardCaptureContext and keeps handles to
 * its gate, port, clock and history, so a test can change the surroundings between runs. A test
 * places content, hands its sequence number to run_clipboard_workflow or to the capture and store
 * threads, and then reads the completions that post_completion gathered. Each fixture test first
 * calls use_history_service or use_fallback_road, which fill different parts of the context.
 * Gathered completions also hold the lifecycle gate, so clearing them is a step in the shutdown
 * tests.
 */
#include "services/clipboard_capture.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "clipboard/clipboard_listener.h"
#include "clipboard/system_clipboard_port.h"
#include "platform/memory/memory_clipboard_system.h"
#include "store/history_full_store.h"
#include "store/shared_history.h"
#include "support/small_disk.h"
#include "support/temp_folder.h"

namespace rararodar {
namespace {
namespace fs = std::filesystem;

// The result is dereferenced unchecked, so the value has to be one that assemble_clipboard_data
// accepts.
ClipboardData text(std::string value) { return *assemble_clipboard_data(std::move(value), {}, {}, {}, {}); }
ClipboardData image(uint32_t width, uint32_t height) {
  // Rows are packed without padding: a 4 by 3 image takes 4 * 3 * 4 = 48 bytes with a stride of
  // 16. Starting from size_t keeps the product out of 32-bit arithmetic.
  auto pixels = make_bgra8_image(std::vector<std::byte>(size_t{width} * height * 4, std::byte{0x7f}), width, height,
                                 width * 4, "image/bgra8", 64u << 20);
  return *assemble_clipboard_data(std::nullopt, std::nullopt, std::move(*pixels), {}, {});
}

// Time moves only when a test writes `now`, so a deadline can be met to the millisecond without
// waiting.
class ManualClock final : public Clock {
 public:
  uint64_t now_ms() const override { return now; }
  // Tests set deadlines relative to this value: one 30'000 ms ahead lies at 1'030'000.
  uint64_t now = 1'000'000;
};

// Reports the numbers the test gives it, the way the clipboard thread does.
class ReportingSource : public ClipboardUpdateSource {
 public:
  uint32_t sequence_number() override { return 0; }
  // Keeps the callback so that the test itself can report numbers. There is room for one listener;
  // a second registration would replace the first.
  std::optional<ClipboardUpdateListenerId> add_update_listener(std::function<void(uint32_t)> on_update) override {
    report = std::move(on_update);
    return 1;
  }
  bool remove_update_listener(ClipboardUpdateListenerId) override { return true; }
  // Empty until a listener has registered; calling it before that throws std::bad_function_call.
  std::function<void(uint32_t)> report;
};

// The workflow mostly runs on the test's own thread, so completions_ has no lock.
// capture_after_stop joins its store thread before it returns, and only then do its callers read
// the completions.
class ClipboardWorkflowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_.emplace("workflow");
    root_ = folder_->path();
    system_ = std::make_shared<MemoryClipboardSystem>();
    // The callback receives a duration and returns at once, so a wait the port asks for through it
    // costs the test no real time.
    port_ = std::make_shared<SystemClipboardPort>(*system_, ClipboardLimits{}, [](std::chrono::milliseconds) {});
    gate_ = LifecycleGate::create();
    // The gate must be started here: a gate that was only created makes the workflow drop each
    // change without a completion.
    ASSERT_TRUE(lifecycle_gate_start(*gate_).has_value());

    context_.gate = gate_;
    context_.history_entries = new_history_entries_lock();
    context_.clipboard_system = system_;
    // The context wraps the same port object that port_ holds, so what a test publishes through
    // port_ is what the workflow reads.
    context_.clipboard_port = std::make_shared<NamedMutex<std::shared_ptr<ClipboardPort>>>("clipboard port", port_);
    context_.pending_screen_capture = std::make_shared<NamedMutex<PendingScreenCapture>>("pending screen capture");
    context_.quick_action_settings = std::make_shared<NamedMutex<QuickActionSettings>>("quick action settings");
    context_.clock = clock_;
    // Looks at the flag when called, so a test can change it between runs. This lambda and the
    // next capture the fixture, so no copy of the context may be used after the fixture is gone.
    context_.foreground_is_own_process = [this] { return foreground_is_own_; };
    context_.post_completion = [this](ClipboardChangeCompletion completion) {
      // Moving the completion into the vector keeps its gate token alive until the vector is
      // cleared.
      completions_.push_back(std::move(completion));
      return true;
    };
  }
  // PendingScreenCaptureSettles also calls this by hand between its cases. Without the clear,
  // completions of an earlier case would break the count in only_completion.
  void TearDown() override {
    completions_.clear();
    folder_.reset();
  }

  void use_history_service() {
    // The path is taken from root_ at this moment, so a test that wants the history elsewhere must
    // change root_ before it calls this method.
    auto store = open_history_full_store(root_ / "history.json");
    ASSERT_TRUE(store.has_value()) << describe(store.error());
    history_ = new_shared_history(std::move(*store), 100);
    // The service works on the same history_ and port_ as the fixture. A test can therefore
    // publish through it and expect the workflow to recognise that number as an own write.
    service_ = std::make_shared<ClipboardHistoryService>(history_, port_);
    context_.history_service = service_;
  }
  void use_fallback_road(bool with_document = true) {
    ClipboardWorkflowState state;
    // Without the document legacy_history stays empty while the workflow state itself still
    // exists, which is the case where the fallback has nowhere to save.
    if (with_document) state.legacy_history = HistoryStore{root_ / "history.json", {}, std::nullopt};
    state.max_items = 100;
    context_.workflow_state = new_clipboard_workflow_lock(std::move(state));
  }

  // Another program's copy: the sequence number it gives.
  uint32_t copy_elsewhere(const ClipboardData& data) { return *port_->publish_clipboard_item(data); }
  uint32_t copy_text_elsewhere(std::string value) { return copy_elsewhere(text(std::move(value))); }

  const ClipboardChangeCompletion& only_completion() {
    // An EXPECT, because ASSERT macros work only in functions that return void. The reference
    // returned points into completions_ and ends when the vector grows or is cleared.
    EXPECT_EQ(completions_.size(), 1u);
    return completions_.back();
  }
  // Counts the list held in the context, not the stored history; tests that care about both check
  // each of them.
  size_t listed_entries() { return context_.history_entries->lock()->size(); }
  // The listener reports `numbers` and is stopped; then the capture thread, already told to stop, runs from
  // `first_sequence` with a store thread behind a queue of `queue_items`. Call inside ASSERT_NO_FATAL_FAILURE.
  void capture_after_stop(uint32_t first_sequence, const std::vector<uint32_t>& numbers, size_t queue_items) {
    // Declared before the listener that registers with it, so it is destroyed after it.
    ReportingSource source;
    auto listener = start_clipboard_listener(source);
    ASSERT_TRUE(listener.has_value());
    auto receiver = listener->take_sequence_receiver();
    ASSERT_TRUE(receiver.has_value());
    for (const uint32_t number : numbers) source.report(number);
    // The listener thread hands the numbers on before it handles the stop posted after them.
    ASSERT_TRUE(stop_clipboard_listener(*listener, std::chrono::seconds(20)).thread_joined);
    // Already true before the capture thread's function starts, so the changes it handles come
    // from the starting number and the numbers received earlier, not from a wait for new ones.
    const std::atomic<bool> stop{true};
    CaptureQueue queue(queue_items, size_t{1} << 20);
    // Capture runs on this thread, so the store needs its own. With a queue of one and nobody
    // emptying it, the second change would find no room.
    std::thread store([&] { run_clipboard_store_thread(context_, queue); });
    run_clipboard_capture_thread(context_, *receiver, first_sequence, stop, queue);
    // Closing the queue is what lets the store thread finish once it has emptied it; joining first
    // would wait for an end that does not come.
    queue.close_senders();
    store.join();
    drop_clipboard_listener(*listener);
  }
  // Leaves the state of a screen capture request: its deadline and the clipboard number at the
  // time of asking. All fields are set under one lock, so no reader sees half a request.
  void await_screen_capture(uint32_t sequence, uint64_t deadline_ms) {
    auto pending = context_.pending_screen_capture->lock();
    pending->deadline_ms = deadline_ms;
    pending->generation += 1;
    pending->clipboard_sequence = sequence;
  }
  // A request counts as pending for as long as it has a deadline; settling it clears that field.
  bool screen_capture_pending() { return context_.pending_screen_capture->lock()->deadline_ms.has_value(); }

  // Optional, so that SetUp can create a new folder and TearDown can delete it more than once in
  // the same test.
  std::optional<test::TempFolder> folder_;
  fs::path root_;
  std::shared_ptr<MemoryClipboardSystem> system_;
  std::shared_ptr<SystemClipboardPort> port_;
  std::shared_ptr<LifecycleGate> gate_;
  std::shared_ptr<SharedHistory> history_;
  std::shared_ptr<ClipboardHistoryService> service_;
  // Created with the fixture and not in SetUp, so time carries over when a test repeats SetUp.
  // Deadlines must be computed from clock_->now and not from the starting value.
  std::shared_ptr<ManualClock> clock_ = std::make_shared<ManualClock>();
  bool foreground_is_own_ = false;
  ClipboardCaptureContext context_;
  std::vector<ClipboardChangeCompletion> completions_;
};

TEST_F(ClipboardWorkflowTest, ForeignCopyIsStoredListedAndPassedOn) {
  use_history_service();
  run_clipboard_workflow(context_, copy_text_elsewhere("from elsewhere"));

  const auto& completion = only_completion();
  EXPECT_EQ(completion.status, ClipboardCaptureStatus::Saved);
  ASSERT_TRUE(completion.new_clipboard_content.has_value());
  EXPECT_EQ(*completion.new_clipboard_content->text(), "from elsewhere");
  EXPECT_TRUE(completion.gate_token.has_value());
  ASSERT_EQ(listed_entries(), 1u);
  // An entry made by capture carries this fixed name where a transformation's result would carry
  // another.
  EXPECT_EQ(context_.history_entries->lock()->front().transformation_name(), CAPTURE_TRANSFORMATION_NAME);
}

// Changes that wait in the queue are stored together; each still gets its own completion, in order.
TEST_F(ClipboardWorkflowTest, WaitingChangesAreStoredTogetherInOrder) {
  use_history_service();
  CaptureQueue queue(16, size_t{1} << 20);
  // Each change is observed straight after its copy, because the next copy replaces the clipboard
  // content. Five changes fit in a queue of 16, so a push with no waiting time has to succeed.
  auto observe = [&](uint32_t sequence) {
    auto change = observe_clipboard_change(context_, sequence);
    ASSERT_TRUE(change.has_value());
    ASSERT_EQ(queue.push_for(*change, 1, std::chrono::milliseconds(0)), CaptureQueue::PushResult::Pushed);
  };
  observe(copy_text_elsewhere("one"));
  observe(copy_text_elsewhere("two"));
  observe(copy_text_elsewhere("one"));  // equal to the first: moved to the top
  // Goes through the service, so it must come out as OwnWrite in fourth place, between foreign
  // copies that are stored.
  auto published = publish_clipboard_via_port(*service_, text("ours"));
  ASSERT_TRUE(published);
  observe(*published);
  observe(copy_text_elsewhere("three"));
  // The store function runs on this thread and returns when the queue is closed and empty. Filling
  // the queue completely beforehand is what makes the changes wait together.
  queue.close_senders();
  run_clipboard_store_thread(context_, queue);

  ASSERT_EQ(completions_.size(), 5u);
  const std::vector<ClipboardCaptureStatus> statuses = {ClipboardCaptureStatus::Saved, ClipboardCaptureStatus::Saved,
                                                        ClipboardCaptureStatus::Saved, ClipboardCaptureStatus::OwnWrite,
                                                        ClipboardCaptureStatus::Saved};
  for (size_t index = 0; index < statuses.size(); ++index) EXPECT_EQ(completions_[index].status, statuses[index]);
  EXPECT_EQ(*completions_[4].new_clipboard_content->text(), "three");
  const auto entries = *context_.history_entries->lock();
  // Five changes leave three entries: the second "one" moves the first instead of adding to it,
  // and "ours" is not listed by the workflow.
  ASSERT_EQ(entries.size(), 3u);
  // The list holds each entry's detail text; the whole text is read from the store.
  auto listed_text = [&](size_t index) {
    auto data = load_history_original_data_locked(*history_, entries[index].id());
    // Each layer is checked before it is opened, so a failed load or an entry without text gives
    // an empty string and a failed comparison instead of a crash.
    return data && *data && (*data)->text() ? *(*data)->text() : std::string();
  };
  EXPECT_EQ(listed_text(0), "three");
  EXPECT_EQ(listed_text(1), "one");
  EXPECT_EQ(listed_text(2), "two");
}

// A store that cannot write (here its safety copy is a link) drops the copy; the completion says why.
TEST_F(ClipboardWorkflowTest, AChangeTheHistoryCannotSaveCarriesTheReason) {
  use_history_service();
  run_clipboard_workflow(context_, copy_text_elsewhere("first"));
  ASSERT_EQ(completions_.back().status, ClipboardCaptureStatus::Saved);
  EXPECT_TRUE(completions_.back().failure.empty());

  // create_symlink fails when the name is taken, so the safety copy goes first. Removing a file
  // that does not exist is no error.
  fs::remove(root_ / "history.json.bak");
  fs::create_symlink(root_ / "elsewhere", root_ / "history.json.bak");
  run_clipboard_workflow(context_, copy_text_elsewhere("second"));
  EXPECT_EQ(completions_.back().status, ClipboardCaptureStatus::NotSaved);
  EXPECT_EQ(completions_.back().failure, "the history could not save it: invalid: " +
                                            (root_ / "history.json.bak").string() + " is a symbolic link");
  EXPECT_FALSE(completions_.back().out_of_space) << "a refused link is no want of space";
}

// A copy the full disk refused is marked so, beside its reason; once room is made the next copy is saved.
TEST_F(ClipboardWorkflowTest, ACopyTheFullDiskRefusedIsMarkedSo) {
  // The disk replaces the temporary folder as root_, and this has to happen before
  // use_history_service opens the store there.
  test::SmallDisk disk;
  if (!disk.mounted()) GTEST_SKIP() << disk.why_not();
  root_ = disk.path();
  use_history_service();
  // A first save while there is room shows that the store works on this disk, so the later refusal
  // can be put down to space.
  run_clipboard_workflow(context_, copy_text_elsewhere("first"));
  ASSERT_EQ(completions_.back().status, ClipboardCaptureStatus::Saved);
  EXPECT_FALSE(completions_.back().out_of_space);

  ASSERT_TRUE(disk.fill());
  // Larger than a page, so no room left in a file's last block can take it.
  run_clipboard_workflow(context_, copy_text_elsewhere(std::string(64 * 1024, 'x')));
  EXPECT_EQ(completions_.back().status, ClipboardCaptureStatus::NotSaved);
  EXPECT_TRUE(completions_.back().out_of_space);
  // This is the system's own wording for ENOSPC, which the failure text has to pass on.
  EXPECT_NE(completions_.back().failure.find("No space left on device"), std::string::npos)
      << completions_.back().failure;

  // Only the filler goes; the store is not reopened, so the same history has to recover from the
  // failed write by itself.
  fs::remove(disk.path() / "filler");
  run_clipboard_workflow(context_, copy_text_elsewhere("after room was made"));
  EXPECT_EQ(completions_.back().status, ClipboardCaptureStatus::Saved);
  EXPECT_FALSE(completions_.back().out_of_space);
}

// A clipboard that offers nothing (nobody copied since the login, or the program that copied quit) was
// reported as a copy that could not be saved. A copy whose read fails keeps its failure.
TEST_F(ClipboardWorkflowTest, AClipboardThatOffersNothingIsNoCopyToSave) {
  use_history_service();
  run_clipboard_workflow(context_, system_->sequence_number());
  ASSERT_EQ(completions_.size(), 1u);
  EXPECT_EQ(completions_.back().status, ClipboardCaptureStatus::NothingOffered);
  EXPECT_TRUE(completions_.back().failure.empty());

  run_clipboard_workflow(context_, copy_text_elsewhere("copied, then its program quit"));
  ASSERT_EQ(completions_.back().status, ClipboardCaptureStatus::Saved);
  // Replaces the content with no formats at all. The number is read again afterwards, because the
  // workflow needs the one that belongs to this empty state.
  system_->place({});
  run_clipboard_workflow(context_, system_->sequence_number());
  EXPECT_EQ(completions_.back().status, ClipboardCaptureStatus::NothingOffered);
  // An emptied clipboard does not take back the entry that was saved from it.
  EXPECT_EQ(listed_entries(), 1u);

  // Offered, but nothing in it can be kept: still a failed copy.
  system_->place({{CF_UNICODETEXT, std::vector<std::byte>(2, std::byte{0})}});
  // Two zero bytes are just the terminator of UTF-16 text: a format is offered but holds no
  // characters, which separates NotSaved from NothingOffered.
  run_clipboard_workflow(context_, system_->sequence_number());
  EXPECT_EQ(completions_.back().status, ClipboardCaptureStatus::NotSaved);
}

TEST_F(ClipboardWorkflowTest, TransformationResultIsRecordedOnceAndItsChangeIsAnOwnWrite) {
  use_history_service();
  auto published = publish_transformation_result(*service_, text("TRANSFORMED"), new_item_identity());
  ASSERT_TRUE(published.has_value());

  run_clipboard_workflow(context_, published->sequence);

  const auto& completion = only_completion();
  EXPECT_EQ(completion.status, ClipboardCaptureStatus::OwnWrite);
  EXPECT_FALSE(completion.new_clipboard_content.has_value());
  // The one entry was recorded by publish_transformation_result. The workflow that then sees the
  // change must not add a second.
  EXPECT_EQ(list_history_entries_locked(*history_)->size(), 1u);
}

TEST_F(ClipboardWorkflowTest, GateThatNeverStartedDropsTheChangeUnread) {
  use_history_service();
  const uint32_t sequence = copy_text_elsewhere("never read");
  // Replaces the gate in the context with one that was created but not started; gate_ itself keeps
  // running.
  context_.gate = LifecycleGate::create();

  run_clipboard_workflow(context_, sequence);

  // There is no completion at all here, unlike a failed save, which still posts one with NotSaved.
  EXPECT_TRUE(completions_.empty());
  EXPECT_EQ(list_history_entries_locked(*history_)->size(), 0u);
}

// A copy made just before the session ended is stored; the exit waits for it, opens no card for it, and
// drains cleanly once its completion is released.
TEST_F(ClipboardWorkflowTest, ChangeReportedAfterTheShutdownBeganIsStoredAndItsCompletionReleasesTheDrain) {
  use_history_service();
  *context_.quick_action_settings->lock() = {true, true, true, true};
  const uint32_t sequence = copy_text_elsewhere("copied as the session ended");
  ASSERT_TRUE(lifecycle_gate_begin_shutdown(*gate_).has_value());

  run_clipboard_workflow(context_, sequence);

  const auto& completion = only_completion();
  EXPECT_EQ(completion.status, ClipboardCaptureStatus::Saved);
  // All quick actions are switched on above, so it is the shutdown that holds the preview back.
  EXPECT_FALSE(completion.quick_action_preview.has_value());
  auto stored = list_history_entries_locked(*history_);
  ASSERT_EQ(stored->size(), 1u);
  EXPECT_EQ(stored->front().description(), "copied as the session ended");
  EXPECT_EQ(listed_entries(), 1u);
  EXPECT_FALSE(lifecycle_gate_may_exit(*gate_, false));
  // Releases the gate token and also ends the `completion` reference taken above, so nothing may
  // read that after this line.
  completions_.clear();
  EXPECT_TRUE(lifecycle_gate_may_exit(*gate_, false));
  EXPECT_TRUE(shutdown_drain_check(*gate_, nullptr));
}

// Numbers received before the stop are copies made before it: the stopped capture thread still takes them
// and hands them over, though the store thread is behind (a queue of one).
TEST_F(ClipboardWorkflowTest, StoppedCaptureThreadTakesTheNumbersAlreadyReceived) {
  use_history_service();
  const uint32_t at_start = system_->sequence_number();
  // Braces evaluate their elements from left to right, so "first" is copied before "second" and
  // the numbers rise in that order.
  const std::vector<uint32_t> reported{copy_text_elsewhere("first"), copy_text_elsewhere("second")};
  ASSERT_NO_FATAL_FAILURE(capture_after_stop(at_start, reported, 1));

  // The content at the start once, then both numbers received.
  ASSERT_EQ(completions_.size(), 3u);
  // Both copies were made before capture ran, so even the read for the starting number finds
  // "second" on the clipboard. That is why the newest entry is "second".
  EXPECT_EQ(completions_[0].status, ClipboardCaptureStatus::Saved);
  EXPECT_EQ(list_history_entries_locked(*history_)->front().description(), "second");
}

// The clipboard can change between the moment the watch takes its first number and the moment its listener
// registers: the listener then reports a number the first read already covers, which is not read again.
TEST_F(ClipboardWorkflowTest, ANumberReportedThatIsNotAfterTheFirstChangeIsNotReadAgain) {
  use_history_service();
  const uint32_t older = copy_text_elsewhere("replaced before the watch");
  const uint32_t first = copy_text_elsewhere("held as the watch began");
  // `older` lies before the starting number and `first` equals it, so neither is after it and only
  // the starting read gives a completion.
  ASSERT_NO_FATAL_FAILURE(capture_after_stop(first, {older, first}, 4));

  EXPECT_EQ(completions_.size(), 1u);
  const auto stored = list_history_entries_locked(*history_);
  ASSERT_EQ(stored->size(), 1u);
  EXPECT_EQ(stored->front().description(), "held as the watch began");
}

// A copy the clipboard was told of but had not reported when the capture stops, as with an exit signal just
// after a copy on a busy machine, is still stored.
TEST_F(ClipboardWorkflowTest, StoppingCaptureStoresTheCopyTheClipboardHadNotReportedYet) {
  use_history_service();
  // Reports a change only when asked to catch up, like a clipboard thread that has not read its event yet.
  class LateSource final : public ReportingSource {
   public:
    void catch_up() override {
      // The number is taken out before it is reported, so a further catch_up reports nothing
      // instead of repeating it.
      if (unread) report(*std::exchange(unread, std::nullopt));
    }
    std::optional<uint32_t> unread;
  };
  LateSource source;
  const uint32_t at_start = copy_text_elsewhere("before");
  auto listener = start_clipboard_listener(source);
  ASSERT_TRUE(listener.has_value());
  // The copy shares the locks of context_, so listed_entries() sees what the capture's own threads
  // store.
  auto context = std::make_shared<ClipboardCaptureContext>(context_);
  auto capture = start_clipboard_capture(std::move(*listener), context, at_start);
  ASSERT_TRUE(capture.has_value()) << capture.error();
  // Limits the polling to 20 seconds, so a capture that stores nothing ends in the assertion below
  // and not in a hang.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (listed_entries() == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(listed_entries(), 1u) << "the content at the start was not stored";

  // Copied only after "before" is stored, since the starting read would otherwise find this text
  // instead. The number reaches the listener only if stopping asks the source to catch up.
  source.unread = copy_text_elsewhere("just before the end");
  (*capture)->stop();
  ASSERT_EQ(listed_entries(), 2u);
  EXPECT_EQ(list_history_entries_locked(*history_)->front().description(), "just before the end");
}

TEST_F(ClipboardWorkflowTest, CompletionHoldsTheGateUntilItIsReleased) {
  use_history_service();
  run_clipboard_workflow(context_, copy_text_elsewhere("counted"));
  ASSERT_TRUE(lifecycle_gate_begin_shutdown(*gate_).has_value());
  // The workflow has returned by now, yet the exit stays barred: the completion in completions_
  // still holds its token.
  EXPECT_FALSE(lifecycle_gate_may_exit(*gate_, false));
  completions_.clear();
  EXPECT_TRUE(lifecycle_gate_may_exit(*gate_, false));
}

TEST_F(ClipboardWorkflowTest, HistoryThatIsNotReadyGivesNotSavedWithAFreshRead) {
  use_history_service();
  *context_.quick_action_settings->lock() = {true, true, true, true};
  // Makes the history unusable while the clipboard stays readable, so saving fails but there is
  // still content to preview.
  mark_history_state_poisoned_for_test(*history_);
  run_clipboard_workflow(context_, copy_text_elsewhere("still shown"));

  const auto& completion = only_completion();
  EXPECT_EQ(completion.status, ClipboardCaptureStatus::NotSaved);
  EXPECT_FALSE(completion.new_clipboard_content.has_value());
  ASSERT_TRUE(completion.quick_action_preview.has_value());
  EXPECT_EQ(completion.quick_action_preview->text, "still shown");
  EXPECT_EQ(listed_entries(), 0u);
}

TEST_F(ClipboardWorkflowTest, PendingScreenCaptureSettles) {
  struct Case {
    const char* name;
    bool image_copied;
    bool own_write;
    // Gives the request the number of the content itself, meaning it was on the clipboard before
    // the request and cannot be its result.
    bool same_sequence_as_request;
    bool past_deadline;
    ScreenCaptureOutcome expected;
  };
  const Case cases[] = {
      {"image from the clip tool", true, false, false, false, ScreenCaptureOutcome::Captured},
      {"text before the image", false, false, false, false, ScreenCaptureOutcome::None},
      {"deadline passed, any content", false, false, false, true, ScreenCaptureOutcome::Expired},
      {"our own image publish", true, true, false, false, ScreenCaptureOutcome::None},
      {"the content of the request itself", true, false, true, false, ScreenCaptureOutcome::None},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Gives each case a new folder, port, gate and history. Only the clock runs on, which is
    // harmless because the deadlines are relative to it.
    TearDown();
    SetUp();
    use_history_service();
    const ClipboardData content = c.image_copied ? image(4, 3) : text("words");
    uint32_t sequence = 0;
    if (c.own_write) {
      sequence = *publish_clipboard_via_port(*service_, content);
    } else {
      sequence = copy_elsewhere(content);
    }
    // One less than the change's number makes the request older than the content, so the content
    // may answer it.
    await_screen_capture(c.same_sequence_as_request ? sequence : sequence - 1, clock_->now + 30'000);
    // Brings the clock exactly to the deadline, from 1'000'000 to 1'030'000, so reaching it
    // already counts as expired.
    if (c.past_deadline) clock_->now += 30'000;

    run_clipboard_workflow(context_, sequence);

    const auto& completion = only_completion();
    EXPECT_EQ(completion.captured_screen_image.has_value(), c.expected == ScreenCaptureOutcome::Captured);
    EXPECT_EQ(completion.screen_capture_expired, c.expected == ScreenCaptureOutcome::Expired);
    EXPECT_FALSE(completion.screen_capture_failed);
    // Only None leaves the request waiting; a captured or expired request is settled and must not
    // be answered again.
    EXPECT_EQ(screen_capture_pending(), c.expected == ScreenCaptureOutcome::None);
  }
}

TEST_F(ClipboardWorkflowTest, UnreadableChangeEndsAPendingScreenCaptureAsFailed) {
  use_history_service();
  const uint32_t sequence = copy_text_elsewhere("gone");
  await_screen_capture(sequence - 1, clock_->now + 30'000);
  system_->refuse_next_opens(1000);  // another program keeps the clipboard open
  run_clipboard_workflow(context_, sequence);
  system_->refuse_next_opens(0);

  const auto& completion = only_completion();
  EXPECT_EQ(completion.status, ClipboardCaptureStatus::NotSaved);
  // The unread change came after the request and before its deadline. Readable text in that
  // position leaves the request pending, but a failed read ends it.
  EXPECT_TRUE(completion.screen_capture_failed);
  EXPECT_FALSE(screen_capture_pending());
}

TEST_F(ClipboardWorkflowTest, QuickActionPreviewOnlyForEnabledKindsCopiedInOtherPrograms) {
  struct Case {
    const char* name;
    // The values stand for the whole widget, text, images and files, in that order: {true, false,
    // true, false} lets only images through.
    QuickActionSettings settings;
    bool copied_in_our_window;
    bool expect_preview;
  };
  const Case cases[] = {
      {"widget off", {false, true, true, true}, false, false},
      {"images enabled", {true, false, true, false}, false, true},
      {"images not enabled", {true, true, false, true}, false, false},
      {"copied in our own window", {true, true, true, true}, true, false},
  };
  use_history_service();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    completions_.clear();
    *context_.quick_action_settings->lock() = c.settings;
    foreground_is_own_ = c.copied_in_our_window;
    // The cases share one history and copy equal images. Each copy has its own number, so a
    // preview does not depend on the image being new to the history.
    run_clipboard_workflow(context_, copy_elsewhere(image(2, 2)));
    const auto& completion = only_completion();
    EXPECT_EQ(completion.preview_present, c.expect_preview);
    EXPECT_EQ(completion.quick_action_preview.has_value(), c.expect_preview);
  }
}

TEST_F(ClipboardWorkflowTest, FallbackRoadStoresTextOnly) {
  use_fallback_road();
  const uint32_t first = copy_text_elsewhere("legacy");
  run_clipboard_workflow(context_, first);
  // The same number a second time is recognised before its content matters; the later copy of the
  // same text has a new number and moves the entry to the top instead.
  run_clipboard_workflow(context_, first);
  run_clipboard_workflow(context_, copy_elsewhere(image(2, 2)));
  run_clipboard_workflow(context_, copy_text_elsewhere("legacy"));
  {
    // The fallback has no service to record own writes, so the test marks one by hand. The inner
    // scope releases the lock before the workflow needs that state.
    auto state = context_.workflow_state->lock();
    state->own_write_pending = true;
    state->own_write_sequence = copy_text_elsewhere("ours");
  }
  run_clipboard_workflow(context_, system_->sequence_number());

  ASSERT_EQ(completions_.size(), 5u);
  EXPECT_EQ(completions_[0].status, ClipboardCaptureStatus::Saved);
  EXPECT_EQ(completions_[1].status, ClipboardCaptureStatus::AlreadySeen);
  EXPECT_EQ(completions_[2].status, ClipboardCaptureStatus::NonTextIgnored);
  EXPECT_EQ(completions_[3].status, ClipboardCaptureStatus::SavedMovedToTop);
  EXPECT_EQ(completions_[4].status, ClipboardCaptureStatus::OwnWrite);
  for (const auto& completion : completions_) EXPECT_FALSE(completion.new_clipboard_content.has_value());
  EXPECT_EQ(listed_entries(), 1u);
  // The mark serves for one change and is cleared when it matches, so a later foreign copy is not
  // mistaken for ours.
  EXPECT_FALSE(context_.workflow_state->lock()->own_write_pending);
}

TEST_F(ClipboardWorkflowTest, FallbackRoadWithoutItsDocumentSavesNothing) {
  use_fallback_road(false);
  run_clipboard_workflow(context_, copy_text_elsewhere("nowhere to go"));
  EXPECT_EQ(only_completion().status, ClipboardCaptureStatus::NotSaved);
  // The missing document is not created on the way: no history file may appear.
  EXPECT_FALSE(fs::exists(root_ / "history.json"));
}

TEST(QuickActionPreview, TitleAndKindFollowTheContent) {
  const QuickActionSettings all{true, true, true, true};
  struct Case {
    const char* name;
    ClipboardData content;
    const char* title;
    const char* kinds;
  };
  // For files the title is the last part of the first path plus the number of the others, so two
  // paths give "a.txt and 1 more".
  const Case cases[] = {
      {"text, first line collapsed", text("  first\nsecond  "), "first second", "TEXT"},
      {"image", image(3, 2), "Image preview", "IMAGE"},
      {"files", *assemble_clipboard_data(std::nullopt, std::nullopt, std::nullopt, {"C:\\a.txt", "C:\\b.txt"}, {}),
       "a.txt and 1 more", "FILE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto preview = build_quick_action_preview(c.content, all);
    ASSERT_TRUE(preview.has_value());
    EXPECT_EQ(preview->text, c.title);
    EXPECT_EQ(preview->kind, c.kinds);
    EXPECT_EQ(preview->image.has_value(), c.content.image().has_value());
  }
  EXPECT_FALSE(build_quick_action_preview(text("t"), {true, false, true, true}).has_value());
}

}  // namespace
}  // namespace rararodar
