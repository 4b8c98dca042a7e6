/*
 * Runs the update operations step by step, with no real thread or event loop. Starting an
 * operation queues its body in workers; running that body calls the scripted service and hands a
 * completion to post, which queues it in posted. settle() empties both queues in that order, so a
 * test sees the state in flight before the call and the outcome after it. The running flag, the
 * cancel flag and the page's properties are the state that handlers, worker and completion share.
 */
#include "app/update_page/update_handlers.h"
#include "app/update_page/update_operations.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>
#include <vector>

namespace rararodar {
namespace {

// Answers each operation with a scripted outcome and counts the calls.
class ScriptedService final : public UpdateService {
 public:
  UpdateOutcome check = UpdateOutcome::UpToDate;
  UpdateOutcome apply = UpdateOutcome::InstallerStarted;
  // Makes the check throw; apply_staged_update ignores it.
  bool fault = false;
  int checks = 0;
  int applies = 0;
  UpdateOutcome check_and_stage_update() override {
    // Counted before the throw, so a faulted check still shows up as a call.
    ++checks;
    if (fault) throw std::runtime_error("fault");
    return check;
  }
  UpdateOutcome apply_staged_update() override {
    ++applies;
    return apply;
  }
};

// A fixture with the page's properties, a worker that runs when the test says so, and the posted completions.
class UpdateOperationsTest : public ::testing::Test {
 protected:
  UpdateOperationsTest() {
    auto service = std::make_unique<ScriptedService>();
    // The raw pointer is taken before the move, since the unique_ptr is null afterwards.
    // SharedUpdateService owns the object from then on, so scripted is valid only while
    // operations.service is alive.
    scripted = service.get();
    operations.service = std::make_shared<SharedUpdateService>("update service", std::move(service));
    operations.cancel = std::make_shared<std::atomic<uint8_t>>(0);
    operations.exit_program = [this] { ++exit_requests; };
    // A refused start returns the error and destroys the body unrun, so no completion will ever
    // come from it. An accepted body waits in workers until settle().
    operations.start_thread = [this](std::move_only_function<void()> body) -> std::expected<void, std::string> {
      if (!threads_start) return std::unexpected(std::string("no threads"));
      workers.push_back(std::move(body));
      return {};
    };
    operations.post = [this](UiCompletion completion) {
      // The completion was passed by value, so returning here destroys it. The tests rely on that
      // destruction to clear the running flag.
      if (!event_loop) return false;  // dropped unrun
      posted.push_back(std::move(completion));
      return true;
    };
    frame.gate = LifecycleGate::create();
    frame.ui_thread = std::this_thread::get_id();
    // The gate has to be started before a handler can enter it. EXPECT is used because the ASSERT
    // macros return from the function, which a constructor does not allow.
    EXPECT_TRUE(lifecycle_gate_start(*frame.gate).has_value());
  }

  // Runs every waiting worker, then every posted completion on this (the UI) thread.
  void settle() {
    // Workers go first because they fill posted; with the loops swapped, their completions would
    // wait for the next settle().
    for (auto& worker : workers) worker();
    workers.clear();
    for (auto& completion : posted) completion.run();
    posted.clear();
  }

  UpdatePage window() { return UpdatePage(&properties); }
  // Carries no lifecycle token, names this thread as the UI thread and uses the properties as the
  // object whose life guards the page writes.
  CompletionContext completion_context() { return {std::nullopt, std::this_thread::get_id(), &properties}; }
  // The exits asked for since the last call.
  int exits() { return std::exchange(exit_requests, 0); }

  UpdatePageProperties properties;  // the page alone: its handlers need no window
  ScriptedService* scripted = nullptr;
  UpdateOperations operations;
  int exit_requests = 0;
  UpdateHandlerFrame frame;
  bool threads_start = true;
  bool event_loop = true;
  std::vector<std::move_only_function<void()>> workers;
  std::vector<UiCompletion> posted;
};

TEST_F(UpdateOperationsTest, CompletionShowsEachOutcome) {
  const std::pair<UpdateOutcome, const char*> table[] = {
      {UpdateOutcome::UpToDate, "Rararodar is up to date."},
      {UpdateOutcome::UpdateReady, "The installer was downloaded and its SHA-256 was verified."},
      {UpdateOutcome::Failed, "The installer update could not be verified or started."},
      {UpdateOutcome::Cancelled, "The update download was cancelled."},
  };
  for (const auto& [outcome, text] : table) {
    scripted->check = outcome;
    UpdatePage page = window();
    // Set to true beforehand so that the completion has something to clear: after UpToDate it must
    // read false, and only UpdateReady may leave it true.
    page.set_update_install_ready(true);
    EXPECT_EQ(start_update_worker(operations, UpdateOperation::Check, completion_context(), page), UpdateLaunch::started);
    // The worker is still waiting in the queue here, so the flag was raised by the start and not
    // by the worker.
    EXPECT_TRUE(operations.running->load());
    settle();
    EXPECT_EQ(page.get_update_status_text(), text);
    EXPECT_FALSE(page.get_update_check_running());
    EXPECT_EQ(page.get_update_install_ready(), outcome == UpdateOutcome::UpdateReady) << text;
    EXPECT_FALSE(operations.running->load());
  }
  EXPECT_EQ(exits(), 0);  // a check never exits
  // The table above leaves out these three outcomes, so their texts are read directly.
  EXPECT_EQ(update_status_text(UpdateOutcome::NotRun), "Ready to check for an installer update.");
  EXPECT_EQ(update_status_text(UpdateOutcome::InstallerStarted),
            "The installer was started. Rararodar will close for the update.");
  EXPECT_EQ(update_status_text(UpdateOutcome::Disabled), "Update checking is disabled in this development build.");
}

TEST_F(UpdateOperationsTest, InstallThatStartedAsksForTheExit) {
  UpdatePage page = window();
  start_update_worker(operations, UpdateOperation::Install, completion_context(), page);
  settle();
  EXPECT_EQ(scripted->applies, 1);
  EXPECT_EQ(page.get_update_status_text(), "The installer was started. Rararodar will close for the update.");
  EXPECT_EQ(exits(), 1);

  // Also when the window writes are skipped (the window is gone).
  CompletionContext no_window{std::nullopt, std::this_thread::get_id(), nullptr};
  // The null object in the context makes the completion skip its page writes. The exit must still
  // be requested, because the installer is already running.
  start_update_worker(operations, UpdateOperation::Install, std::move(no_window), page);
  settle();
  EXPECT_EQ(exits(), 1);

  scripted->apply = UpdateOutcome::Failed;
  start_update_worker(operations, UpdateOperation::Install, completion_context(), page);
  settle();
  EXPECT_EQ(exits(), 0);
}

TEST_F(UpdateOperationsTest, OneWorkerAtATimeAndTheFlagAlwaysClears) {
  UpdatePage page = window();
  // The first worker stays queued until settle(), which is what makes the second start overlap
  // with it.
  EXPECT_EQ(start_update_worker(operations, UpdateOperation::Check, completion_context(), page), UpdateLaunch::started);
  EXPECT_EQ(start_update_worker(operations, UpdateOperation::Install, completion_context(), page),
            UpdateLaunch::already_running);
  settle();
  // A sum of 1 shows that the refused install queued no worker of its own.
  EXPECT_EQ(scripted->checks + scripted->applies, 1);

  event_loop = false;  // the completion is dropped unrun
  start_update_worker(operations, UpdateOperation::Check, completion_context(), page);
  settle();
  // If the flag stayed set after a dropped completion, every later start would answer
  // already_running.
  EXPECT_FALSE(operations.running->load());

  threads_start = false;
  EXPECT_EQ(start_update_worker(operations, UpdateOperation::Check, completion_context(), page),
            UpdateLaunch::thread_failed);
  // No worker exists to clear the flag in this case, so the failed start has to give it back
  // itself.
  EXPECT_FALSE(operations.running->load());
}

TEST_F(UpdateOperationsTest, WorkerOutcomesWithoutAServiceOrAfterAFault) {
  // With no service to call, the Failed passed in is expected back.
  EXPECT_EQ(run_update_operation(nullptr, UpdateOutcome::Failed, UpdateOperation::Check), UpdateOutcome::Failed);
  scripted->fault = true;
  // The exception must not leave the worker. NotRun is passed in, so the Failed that comes back
  // can only stem from the fault.
  EXPECT_EQ(run_update_operation(operations.service.get(), UpdateOutcome::NotRun, UpdateOperation::Check),
            UpdateOutcome::Failed);
  // The fault left the lock poisoned: every later operation fails without calling the service.
  scripted->fault = false;
  EXPECT_EQ(run_update_operation(operations.service.get(), UpdateOutcome::NotRun, UpdateOperation::Install),
            UpdateOutcome::Failed);
  // Had the service been reached, it would have counted one call and returned InstallerStarted.
  EXPECT_EQ(scripted->applies, 0);
}

TEST_F(UpdateOperationsTest, HandlersPrepareThePageAndIgnoreASecondPress) {
  UpdatePage page = window();
  // A new check must reset this to 0, or the leftover cancel would apply to a download that nobody
  // cancelled.
  operations.cancel->store(1);  // a cancel given while idle
  check_for_updates_requested(page, frame, operations);
  EXPECT_EQ(page.get_update_status_text(), "Checking for updates\u2026");
  EXPECT_TRUE(page.get_update_check_running());
  EXPECT_EQ(operations.cancel->load(), 0);

  // A marker text: if an ignored press wrote any status, the comparison below would fail.
  page.set_update_status_text("unchanged");
  install_update_requested(page, frame, operations);  // ignored while the check runs
  check_for_updates_requested(page, frame, operations);
  EXPECT_EQ(page.get_update_status_text(), "unchanged");
  EXPECT_EQ(workers.size(), 1u);

  cancel_update_download_requested(operations);
  EXPECT_EQ(operations.cancel->load(), 1);
  // Finishes the check so that the running flag is free; otherwise the install press below would
  // be ignored as a second one.
  settle();

  threads_start = false;
  install_update_requested(page, frame, operations);
  // The handler had already prepared the page when the thread failed to start. It must show the
  // failure and end the running state itself, since no completion follows.
  EXPECT_EQ(page.get_update_status_text(), "The installer update could not be verified or started.");
  EXPECT_FALSE(page.get_update_check_running());
}

}  // namespace
}  // namespace rararodar
