// Completions and the shutdown steps, without an event loop.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/window/handler_frame.h"
#include "app/window/run_registries.h"
#include "app/startup/shutdown_sequence.h"
#include "support/temp_folder.h"

namespace rararodar {
namespace {

// The guard is a temporary that lives until the count has been copied, so the gate is unlocked
// again on return.
uint64_t active_operations(LifecycleGate& gate) { return gate.lock().lock_ignoring_poison()->active; }

// All that a completion touches: a started gate, a window object, a raised running flag and a
// current generation of 5. A completion carrying 5 is the newest; one carrying 4 is stale.
struct Completion {
  std::shared_ptr<LifecycleGate> gate = LifecycleGate::create();
  std::unique_ptr<QObject> window = std::make_unique<QObject>();
  std::shared_ptr<std::atomic<bool>> running = std::make_shared<std::atomic<bool>>(true);
  std::shared_ptr<std::atomic<uint64_t>> generation = std::make_shared<std::atomic<uint64_t>>(5);
  int applied = 0;

  Completion() { EXPECT_TRUE(lifecycle_gate_start(*gate)); }

  UiCompletion make(uint64_t carried, std::thread::id ui_thread = std::this_thread::get_id()) {
    // Entering the gate here raises its active count to 1, and the token holds it there until the
    // completion runs or is destroyed.
    CompletionContext context{lifecycle_gate_enter(gate), ui_thread, window.get()};
    EXPECT_TRUE(context.token);
    // The callback captures this, so the struct must outlive the completions it makes. The tests
    // declare it first, which destroys it last.
    UiCompletion completion(std::move(context), [this] { ++applied; });
    completion.only_if_newest(generation, carried).clearing(running);
    return completion;
  }
};

TEST(UiCompletionFrame, AppliesOnlyTheNewestOnTheUiThreadAndAlwaysCleansUp) {
  // The first row meets every condition and each later row breaks exactly one. applied differs
  // between them, while the flag and the token must be released in all four.
  struct Case {
    const char* name;
    uint64_t carried;
    bool other_thread;
    bool window_gone;
    int applied;
  } cases[] = {
      {"newest", 5, false, false, 1},
      {"stale generation", 4, false, false, 0},
      {"not the UI thread", 5, true, false, 0},
      {"window gone", 5, false, true, 0},
  };
  for (const auto& c : cases) {
    Completion f;
    std::thread::id ui = std::this_thread::get_id();
    // Borrows the id of a thread that has already been joined. It cannot equal the id of the
    // thread running the test, so the completion finds itself on the wrong thread.
    if (c.other_thread) std::thread([&] { ui = std::this_thread::get_id(); }).join();
    auto completion = f.make(c.carried, ui);
    // The window goes after the context took its pointer, so the completion has to notice the
    // deletion by itself.
    if (c.window_gone) f.window.reset();
    ASSERT_EQ(active_operations(*f.gate), 1u) << c.name;
    completion.run();
    EXPECT_EQ(f.applied, c.applied) << c.name;
    EXPECT_FALSE(f.running->load()) << c.name;
    EXPECT_EQ(active_operations(*f.gate), 0u) << c.name;
    completion.run();  // a second run does nothing
    EXPECT_EQ(f.applied, c.applied) << c.name;
  }
}

TEST(UiCompletionFrame, DroppedUnrunReleasesTokenAndClearsFlag) {
  Completion f;
  {
    auto completion = f.make(5);
    auto moved = std::move(completion);  // the moved-from one releases nothing twice
    // The move carries the token along without releasing or doubling it, so the count stays at 1
    // until the block ends.
    EXPECT_EQ(active_operations(*f.gate), 1u);
    EXPECT_TRUE(f.running->load());
  }
  EXPECT_EQ(active_operations(*f.gate), 0u);
  EXPECT_FALSE(f.running->load());
  EXPECT_EQ(f.applied, 0);

  // No event loop in this process: the post drops the completion, which still cleans up.
  f.running->store(true);
  EXPECT_FALSE(post_completion(f.make(5)));
  EXPECT_EQ(active_operations(*f.gate), 0u);
  EXPECT_FALSE(f.running->load());
  EXPECT_EQ(f.applied, 0);
}

TEST(WorkerStart, NamedWorkerRunsDetached) {
  std::atomic<bool> ran = false;
  // ASSERT ends the test at once if no worker started, instead of polling for 15 seconds in vain.
  // A detached thread cannot be joined, so the flag is the only sign that it ran.
  ASSERT_TRUE(start_worker("rararodar-transformation", [&] { ran = true; }));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (!ran && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_TRUE(ran);
}

// Writes down each step by name and returns the results a test has set. Left alone, the three
// results are successes and the bridge fault is null, which makes a clean shutdown.
class RecordingParts final : public ShutdownParts {
 public:
  std::vector<std::string> steps;
  ShutdownResult listener, resident_window, endpoint;
  std::exception_ptr bridge_fault;

  void stop_repeating_timers() override { steps.push_back("timers"); }
  void cancel_update_download() override { steps.push_back("update cancel"); }
  void flush_deferred_hooks() override { steps.push_back("hooks"); }
  void stop_macro_message_window() override { steps.push_back("macro message window"); }
  void stop_macro_interaction(std::chrono::seconds limit) override {
    // The limit becomes part of the step's name, so the order test also pins the 3 seconds that
    // run_shutdown passes.
    steps.push_back("macro interaction " + std::to_string(limit.count()) + "s");
  }
  void delete_temporary_files() override { steps.push_back("temporary files"); }
  void close_paste_port() override { steps.push_back("paste port"); }
  void join_macro_workers() override { steps.push_back("macro workers"); }
  void restore_window_procedure() override { steps.push_back("window procedure"); }
  void hide_main_window() override { steps.push_back("hide"); }
  ShutdownResult stop_clipboard_listener() override {
    // Recorded before the result is returned, so a step that fails still counts as run. The two
    // steps below do the same.
    steps.push_back("listener");
    return listener;
  }
  ShutdownResult stop_resident_window() override {
    steps.push_back("resident window");
    return resident_window;
  }
  ShutdownResult close_resident_endpoint() override {
    steps.push_back("endpoint");
    return endpoint;
  }
  void drop_resident_sender() override { steps.push_back("sender"); }
  // A fault in the bridge comes back as a pointer and is not thrown, so the shutdown can turn it
  // into a result.
  std::exception_ptr join_resident_bridge() override {
    steps.push_back("bridge");
    return bridge_fault;
  }
};

// The gate is started but no token is taken, so nothing is active and there is nothing to wait
// for.
std::shared_ptr<LifecycleGate> drained_gate() {
  auto gate = LifecycleGate::create();
  EXPECT_TRUE(lifecycle_gate_start(*gate));
  return gate;
}

TEST(Shutdown, StepsRunInTheirOrder) {
  RecordingParts parts;
  auto gate = drained_gate();
  EXPECT_TRUE(run_shutdown(parts, *gate, false, WindowStartResult::Completed));
  const std::vector<std::string> order = {
      "timers", "update cancel", "hooks", "macro message window", "macro interaction 3s", "temporary files",
      "paste port", "macro workers", "window procedure", "hide", "listener", "resident window", "endpoint",
      "sender", "bridge"};
  EXPECT_EQ(parts.steps, order);
  // The test never begins the shutdown on the gate itself, so run_shutdown must have moved it to
  // Stopping.
  EXPECT_EQ(gate->lock().lock_ignoring_poison()->state, GateState::Stopping);
}

constexpr ShutdownResult unclean = std::unexpected(ShutdownError::Unclean);
constexpr ShutdownResult window_failed = std::unexpected(ShutdownError::ResidentWindowFailed);
constexpr ShutdownResult endpoint_open = std::unexpected(ShutdownError::EndpointNotClosed);

// The step count tells which failures cut the sequence short. Ten steps come before the listener,
// so a listener failure stops at 11 and ResidentWindowFailed at 12. The other failures are
// remembered and all 15 steps still run.
TEST(Shutdown, ResultFollowsTheFirstFailure) {
  struct Case {
    const char* name;
    // Gets references to everything that run_shutdown will read, so each row changes only what it
    // is about. A row that changes nothing is the clean case.
    std::function<void(RecordingParts&, LifecycleGate&, bool&, WindowStartResult&)> arrange;
    ShutdownResult result;
    size_t steps;
  } cases[] = {
      {"clean", [](auto&, auto&, auto&, auto&) {}, {}, 15},
      {"window start never reported",
       [](auto&, auto&, auto&, WindowStartResult& hook) { hook = WindowStartResult::NotReported; }, unclean, 15},
      {"window start failed", [](auto&, auto&, auto&, WindowStartResult& hook) { hook = WindowStartResult::Failed; },
       unclean, 15},
      {"event loop error", [](auto&, auto&, bool& loop_failed, auto&) { loop_failed = true; }, unclean, 15},
      {"forced exit", [](auto&, LifecycleGate& gate, auto&, auto&) { gate.lock().lock_ignoring_poison()->forced_exit = true; },
       unclean, 15},
      {"bridge fault",
       [](RecordingParts& p, auto&, auto&, auto&) { p.bridge_fault = std::make_exception_ptr(std::runtime_error("x")); },
       unclean, 15},
      {"listener slot poisoned", [](RecordingParts& p, auto&, auto&, auto&) { p.listener = unclean; }, unclean, 11},
      {"resident window slot poisoned",
       [](RecordingParts& p, auto&, auto&, auto&) { p.resident_window = window_failed; }, window_failed, 12},
      {"resident window stop failed, endpoint too",
       [](RecordingParts& p, auto&, auto&, auto&) {
         // Both stops fail with different errors, and the earlier one must win: the result is
         // Unclean, not EndpointNotClosed. Unlike ResidentWindowFailed, this failure lets the
         // later steps go on.
         p.resident_window = unclean;
         p.endpoint = endpoint_open;
       },
       unclean, 15},
      {"endpoint close failed", [](RecordingParts& p, auto&, auto&, auto&) { p.endpoint = endpoint_open; },
       endpoint_open, 15},
  };
  for (const auto& c : cases) {
    RecordingParts parts;
    // A new gate and new parts for each row, because a shutdown leaves the gate in Stopping and
    // the step list filled.
    auto gate = drained_gate();
    bool loop_failed = false;
    WindowStartResult hook = WindowStartResult::Completed;
    c.arrange(parts, *gate, loop_failed, hook);
    EXPECT_EQ(run_shutdown(parts, *gate, loop_failed, hook), c.result) << c.name;
    EXPECT_EQ(parts.steps.size(), c.steps) << c.name;
  }
}

TEST(RunRegistries, TemporaryFilesGoWithTheirEmptyFolders) {
  test::TempFolder root("temp-files");
  const auto alone = root.path() / "alone";
  const auto shared = root.path() / "shared";
  std::filesystem::create_directories(alone);
  std::filesystem::create_directories(shared);
  // Each stream is a temporary that closes at the end of its statement, so no file is still open
  // when delete_all runs.
  for (const auto& file : {alone / "a.html", shared / "b.html", shared / "keep.txt"}) std::ofstream(file) << "x";
  TemporaryFileList list;
  list.add(alone / "a.html");
  list.add(shared / "b.html");
  // A listed file may never have been created, and delete_all must pass over it.
  list.add(root.path() / "never-written.html");
  list.delete_all();
  EXPECT_FALSE(std::filesystem::exists(alone));
  // The listed file goes, but keep.txt was never listed, so its folder is not empty and must stay.
  EXPECT_FALSE(std::filesystem::exists(shared / "b.html"));
  EXPECT_TRUE(std::filesystem::exists(shared / "keep.txt"));
}

TEST(RunRegistries, WorkersAreJoinedWithinTheDeadlineOnly) {
  WorkerList workers;
  std::atomic<bool> release = false;
  std::atomic<int> finished = 0;
  workers.start([&] { ++finished; });
  // Spins until the test releases it, so it is certain to miss the deadline below, while the first
  // worker ends at once.
  workers.start([&] {
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ++finished;
  });
  const auto start = std::chrono::steady_clock::now();
  // The return value counts the workers still running at the deadline: two were started, one
  // finished within 200 ms, so 1 is left.
  EXPECT_EQ(workers.join_until(start + std::chrono::milliseconds(200)), 1u);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(finished, 1);
  release = true;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  // The remaining worker uses release and finished by reference. Waiting for it here keeps both
  // alive until it has made its last change.
  while (finished < 2 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(finished, 2);
}

}  // namespace
}  // namespace rararodar
