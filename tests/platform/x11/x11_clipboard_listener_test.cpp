/*
 * Checks that clipboard changes reach a listener's receiver once each, in order and promptly,
 * whoever made them. The fixture starts a clipboard, attaches a listener and takes its receiver;
 * the tests then copy through xclip, a peer client or the clipboard itself and compare the
 * received numbers with sequence_number().
 */
#include "clipboard/clipboard_listener.h"
#include "platform/x11/x11_clipboard_system.h"
#include "platform/x11/x11_clipboard_test_support.h"
#include "platform/x11/x11_test_peer.h"
#include "support/xclip_runner.h"

#include <gtest/gtest.h>

namespace rararodar {
namespace {

using namespace std::chrono_literals;
using namespace rararodar::test;

class X11ClipboardListenerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto started = X11ClipboardSystem::start();
    ASSERT_TRUE(started.has_value()) << describe(started.error());
    clipboard = std::move(*started);
    auto started_listener = start_clipboard_listener(*clipboard);
    ASSERT_TRUE(started_listener.has_value());
    listener.emplace(std::move(*started_listener));
    receiver = listener->take_sequence_receiver();
  }
  void TearDown() override {
    // The listener is empty if SetUp stopped early. It is stopped here, before the members are
    // destroyed, and its thread must have ended.
    if (listener) {
      EXPECT_TRUE(stop_clipboard_listener(*listener).thread_joined);
    }
  }

  // Declared first and so destroyed last: the listener was started on this object.
  std::unique_ptr<X11ClipboardSystem> clipboard;
  std::optional<ClipboardListener> listener;
  std::optional<ClipboardSequenceReceiver> receiver;
};

TEST_F(X11ClipboardListenerTest, TwoHundredXclipCopiesBackToBackAreEachReportedOnceInOrder) {
  // Read before the first copy, so the 200 expected numbers are fixed in advance and a lost or
  // doubled report breaks the sequence.
  const std::uint32_t first = clipboard->sequence_number() + 1;
  for (int i = 0; i < 200; ++i) ASSERT_TRUE(xclip_copy("copy " + std::to_string(i)));
  for (std::uint32_t expected = first; expected < first + 200; ++expected) {
    auto number = receiver->receive_for(5s);
    ASSERT_TRUE(number.has_value()) << "change " << expected - first << " was lost";
    ASSERT_EQ(*number, expected);
  }
  EXPECT_EQ(receiver->receive_for(300ms).error(), ClipboardSequenceReceiver::Empty::TimedOut);
}

TEST_F(X11ClipboardListenerTest, AnOwnerChangeByAnotherClientArrivesWithin100Milliseconds) {
  auto peer = X11TestPeer::start();
  ASSERT_NE(peer, nullptr);
  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(peer->own_clipboard({{"UTF8_STRING", std::to_string(i)}}));  // returns once the server took it
    auto number = receiver->receive_for(100ms);
    ASSERT_TRUE(number.has_value()) << "change " << i;
    EXPECT_EQ(*number, clipboard->sequence_number());
  }
}

TEST_F(X11ClipboardListenerTest, OurOwnPublishIsReportedWithTheNumberEmptyGave) {
  ASSERT_TRUE(clipboard->open());
  ASSERT_TRUE(clipboard->empty());
  // empty() makes the change. Setting a format and closing must add no second report, which the
  // last wait checks.
  const std::uint32_t published = clipboard->sequence_number();
  ASSERT_TRUE(clipboard->set_format(CF_UNICODETEXT, as_bytes(le_bytes(u"ours") + std::string(2, '\0'))));
  clipboard->close();
  EXPECT_EQ(receiver->receive_for(1s).value(), published);
  EXPECT_EQ(receiver->receive_for(100ms).error(), ClipboardSequenceReceiver::Empty::TimedOut);
}

}  // namespace
}  // namespace rararodar
