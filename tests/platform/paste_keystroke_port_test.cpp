/*
 * Checks when the port lets the paste keys go out. A test captures the window in front as the
 * expected target, then scripts what the desktop, the clock, the clipboard sequence and the
 * closing flag report next. The port must compare that target with the window in front, before the
 * keys and again after them, and must leave desktop and clipboard alone once closing is set.
 */
#include "platform/paste_keystroke_port.h"

#include <gtest/gtest.h>

#include <deque>

namespace rararodar {
namespace {

// The values are the window id, the process id and the process start, in that order; together they
// tell one target from another.
constexpr DesktopWindow kEditor{0x400001, 100, 5000};
constexpr DesktopWindow kOther{0x500001, 200, 6000};

class ManualClock final : public Clock {
 public:
  uint64_t now_ms() const override { return now; }
  uint64_t now = 1000;
};

// Answers the foreground windows in the order given (the last one stays), and counts the keystrokes.
class ScriptedDesktop final : public PasteDesktop {
 public:
  std::optional<DesktopWindow> active_window() override {
    ++captures;
    // An empty script and an entry without a value both mean that no window is in front.
    if (fronts.empty()) return std::nullopt;
    const auto front = fronts.front();
    if (fronts.size() > 1) fronts.pop_front();
    return front;
  }
  std::optional<DesktopWindow> describe_window(std::uint64_t) override { return std::nullopt; }
  bool activate(std::uint64_t) override { return false; }
  bool send_paste_keys() override {
    // Counted even when sending fails, so a test can tell a failed attempt from none: the
    // KeysNotSent case expects 1.
    ++keys_sent;
    return keys_work;
  }
  std::deque<std::optional<DesktopWindow>> fronts;
  int keys_sent = 0;
  int captures = 0;
  bool keys_work = true;
};

// The port is declared last because it is built from the members above it. Its callback reads
// sequence through this, so a test can change the number later, and the fixture must stay where it
// was built.
struct PortFixture {
  ScriptedDesktop desktop;
  ManualClock clock;
  std::shared_ptr<std::atomic<bool>> closing = std::make_shared<std::atomic<bool>>(false);
  uint32_t sequence = 7;
  int sequence_reads = 0;
  PasteKeystrokePort port{desktop, clock, closing, [this] {
                            ++sequence_reads;
                            return sequence;
                          }};
};

TEST(PasteKeystrokePort, KeysGoOutOnlyWhileTheExpectedWindowIsInFront) {
  // Take the case where focus moves: the check before the keys sees kEditor and lets them go, the
  // check after them sees kOther, so one keystroke was sent and the result is still TargetChanged.
  struct Case {
    const char* name;
    std::deque<std::optional<DesktopWindow>> fronts;  // after the capture of the expected target
    bool keys_work;
    int expected_keys;
    std::optional<PasteKeystrokeError> expected_error;
  } cases[] = {
      {"unchanged", {kEditor}, true, 1, std::nullopt},
      {"another window came to the front", {kOther}, true, 0, PasteKeystrokeError::TargetChanged},
      {"no window in front", {std::nullopt}, true, 0, PasteKeystrokeError::ForegroundUnknown},
      {"focus moved while the keys went out", {kEditor, kOther}, true, 1, PasteKeystrokeError::TargetChanged},
      {"the keys could not be sent", {kEditor}, false, 1, PasteKeystrokeError::KeysNotSent},
  };
  for (auto& c : cases) {
    PortFixture f;
    f.desktop.fronts = {kEditor};
    const auto expected = f.port.capture_foreground();
    ASSERT_TRUE(expected) << c.name;
    // Replaced after the capture, so the script starts with the first window that send_paste()
    // asks for.
    f.desktop.fronts = c.fronts;
    f.desktop.keys_work = c.keys_work;
    const auto result = f.port.send_paste(*expected);
    EXPECT_EQ(f.desktop.keys_sent, c.expected_keys) << c.name;
    EXPECT_EQ(result ? std::nullopt : std::optional(result.error()), c.expected_error) << c.name;
  }
}

TEST(PasteKeystrokePort, ClosingSendsNothingAndReadsNothing) {
  PortFixture f;
  f.desktop.fronts = {kEditor};
  const auto target = *f.port.capture_foreground();
  f.closing->store(true);
  // The capture above has already been counted; from here on the number must not grow.
  const int captures = f.desktop.captures;
  EXPECT_EQ(f.port.send_paste(target).error(), PasteKeystrokeError::TargetChanged);
  EXPECT_EQ(f.port.check_ready(target, 7).error(), PasteKeystrokeError::NotReady);
  EXPECT_EQ(f.desktop.keys_sent, 0);
  EXPECT_EQ(f.desktop.captures, captures);
  EXPECT_EQ(f.sequence_reads, 0);
}

TEST(PasteKeystrokePort, ReadinessNeedsTheSameWindowAndAnUnchangedClipboard) {
  PortFixture f;
  f.desktop.fronts = {kEditor};
  const auto target = *f.port.capture_foreground();
  EXPECT_EQ(f.port.check_ready(target, 7), true);
  f.sequence = 8;
  // A changed clipboard gives the answer false and not an error. The error below is for the
  // window.
  EXPECT_EQ(f.port.check_ready(target, 7), false);
  f.desktop.fronts = {kOther};
  // Passing 8 matches the current sequence, so the other window is the only thing that can refuse.
  EXPECT_EQ(f.port.check_ready(target, 8).error(), PasteKeystrokeError::NotReady);
}

TEST(PasteKeystrokePort, FirstSeenMarksAnUnbrokenStayInFront) {
  PortFixture f;
  f.desktop.fronts = {kEditor};
  f.clock.now = 1500;
  // A new stay is dated 1000 ms before the capture that first sees it: 1500 gives 500. The capture
  // at 2500 finds the same window and keeps 500, while kOther at 3000 starts over with 2000.
  EXPECT_EQ(f.port.capture_foreground()->first_seen_ms, 500u);
  f.clock.now = 2500;
  EXPECT_EQ(f.port.capture_foreground()->first_seen_ms, 500u);
  f.desktop.fronts = {kOther, kEditor};
  f.clock.now = 3000;
  EXPECT_EQ(f.port.capture_foreground()->first_seen_ms, 2000u);
  f.clock.now = 3500;
  EXPECT_EQ(f.port.capture_foreground()->first_seen_ms, 2500u);  // back in front: a new stay
  // A window whose process was replaced under the same id is another target.
  f.desktop.fronts = {DesktopWindow{kEditor.window, kEditor.process_id, kEditor.process_start + 1}};
  f.clock.now = 4000;
  EXPECT_EQ(f.port.capture_foreground()->first_seen_ms, 3000u);
}

}  // namespace
}  // namespace rararodar
