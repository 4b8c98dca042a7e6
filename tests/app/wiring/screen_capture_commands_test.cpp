// The palette's screen-capture commands over a capture context: what a start leaves pending, what a
// cancel or a failed launch leaves, and the text the palette shows for each.
#include "app/wiring/screen_capture_commands.h"

#include <gtest/gtest.h>

#include "platform/memory/memory_clipboard_system.h"
#include "runtime/ui_thread_dispatch.h"
#include "ui/offscreen_window.h"

namespace rararodar {
namespace {

// The capture commands ask no page for anything.
class NoPageRequest final : public PalettePages {
 public:
  // Any call into a page fails the test at once, which shows that run_palette_command serves the
  // capture command without asking a page.
  void open_settings(MainWindow&) override { ADD_FAILURE(); }
  void save_settings(MainWindow&, const SaveSettingsRequest&) override { ADD_FAILURE(); }
  void run_transformation(MainWindow&, const std::string&) override { ADD_FAILURE(); }
  void copy_snippet(MainWindow&, const std::string&) override { ADD_FAILURE(); }
};

// Time stands still at 5000 unless a test writes now, so a deadline can be compared exactly
// instead of within a tolerance.
class ManualClock final : public Clock {
 public:
  uint64_t now_ms() const override { return now; }
  uint64_t now = 5000;
};

// Counts each launch, even one that answers with an error. A default-made answer is a success, so
// only the tests of a failing launch have to set it.
class ScriptedLauncher final : public ScreenClipLauncher {
 public:
  std::expected<void, std::string> launch() override {
    ++launches;
    return answer;
  }
  std::expected<void, std::string> answer;
  int launches = 0;
};

class ScreenCaptureCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::ensure_offscreen_application();
    // The registry is reset before and after each test, so a wait timer left by one test cannot
    // satisfy or spoil has_named_timer in the next.
    reset_ui_thread_registry();
    context->pending_screen_capture = std::make_shared<NamedMutex<PendingScreenCapture>>("pending screen capture");
    context->clipboard_system = clipboard;
    context->clock = clock;
  }
  void TearDown() override { reset_ui_thread_registry(); }
  // With capture_runs false the provider yields a null context, which is the state before the
  // capture road runs. The lambda holds its own shared pointer, so the commands do not depend on
  // the local variable.
  CaptureRoadScreenCapture commands(bool capture_runs = true) {
    auto given = capture_runs ? context : nullptr;
    return CaptureRoadScreenCapture([given] { return given; }, launcher, MainWindow(&properties));
  }
  // Returns a copy, so the lock lasts only for this call and the commands under test can take it
  // again.
  PendingScreenCapture pending() { return **context->pending_screen_capture->try_lock_tolerant(); }

  // Each MainWindow here is built on a pointer to this member, so it must outlive the windows made
  // in the test bodies.
  MainWindowProperties properties;
  std::shared_ptr<ClipboardCaptureContext> context = std::make_shared<ClipboardCaptureContext>();
  std::shared_ptr<MemoryClipboardSystem> clipboard = std::make_shared<MemoryClipboardSystem>();
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  std::shared_ptr<ScriptedLauncher> launcher = std::make_shared<ScriptedLauncher>();
};

TEST_F(ScreenCaptureCommandsTest, AStartWaitsThirtySecondsForAnImageAfterTheCurrentClipboard) {
  CaptureRoadScreenCapture capture = commands();
  ASSERT_TRUE(capture.start());
  EXPECT_EQ(launcher->launches, 1);
  EXPECT_EQ(pending().deadline_ms, std::optional<uint64_t>(5000 + kScreenCaptureWaitMs));
  // The start records the clipboard's present number, so that only a change after it can count as
  // the awaited image.
  EXPECT_EQ(pending().clipboard_sequence, clipboard->sequence_number());
  EXPECT_TRUE(has_named_timer(kCaptureWaitTimer));

  // A cancel ends the wait and its timeout; a second one finds nothing waiting.
  EXPECT_TRUE(capture.cancel());
  EXPECT_FALSE(pending().deadline_ms.has_value());
  EXPECT_FALSE(has_named_timer(kCaptureWaitTimer));
  EXPECT_FALSE(capture.cancel());
}

TEST_F(ScreenCaptureCommandsTest, AFailedOrImpossibleStartLeavesNothingWaiting) {
  // This one error code has its own status text; the other launch error below ends in the general
  // text for a failed start.
  launcher->answer = std::unexpected(std::string(kScreenClipToolMissing));
  MainWindow window(&properties);
  NoPageRequest no_page_request;
  CaptureRoadScreenCapture capture = commands();
  run_palette_command(window, "system:screen-capture", capture, no_page_request);
  EXPECT_EQ(window.get_status_text(), kCaptureToolMissingText);
  EXPECT_FALSE(pending().deadline_ms.has_value());
  EXPECT_FALSE(has_named_timer(kCaptureWaitTimer));

  launcher->answer = std::unexpected(std::string("screen_capture_launch_failed"));
  run_palette_command(window, "system:screen-capture", capture, no_page_request);
  EXPECT_EQ(window.get_status_text(), kCaptureStartFailedText);

  // Before the capture road runs no tool is started: nothing could take its image.
  launcher->answer = {};
  // The failed starts above were counted too, so the check compares with the count so far and not
  // with zero.
  const int launched = launcher->launches;
  CaptureRoadScreenCapture before_the_road = commands(false);
  run_palette_command(window, "system:screen-capture", before_the_road, no_page_request);
  EXPECT_EQ(window.get_status_text(), kCaptureStartFailedText);
  EXPECT_EQ(launcher->launches, launched);
  EXPECT_FALSE(before_the_road.cancel());
}

}  // namespace
}  // namespace rararodar
