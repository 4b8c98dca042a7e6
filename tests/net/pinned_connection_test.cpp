/*
 * Tests connecting to a fixed list of addresses, using real loopback listeners that answer, refuse
 * or hang. Most tests count the open descriptors before and after the call, since a connect that
 * loses, fails, times out or is cancelled must leave none behind. The later tests take the smaller
 * steps one at a time: the peer check, reading a socket's error, and the deadline functions.
 */
#include "net/pinned_connection.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <errno.h>
#include <poll.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "net/loopback.h"
#include "net/plain_stream.h"
#include "net/socket_operations.h"
#include "support/readable_values.h"

namespace rararodar {
namespace {

using namespace std::chrono_literals;
using test::closed_port;
using test::count_open_descriptors;
using test::LoopbackListener;
using test::loopback_v4;

class SettableCancel final : public CancelCheck {
 public:
  bool cancelled() const override { return flag.load(); }
  std::atomic<bool> flag{false};
};

// Deadlines are points on the monotonic clock, not durations, so a length of time must be added to
// the current reading.
uint64_t in_ms(uint64_t ms) { return monotonic_now_ms() + ms; }

TEST(PinnedConnection, AnEmptyListFailsWithoutASocket) {
  int before = count_open_descriptors();
  // With no addresses there is nothing to try, and the error is that of a failed lookup, not of a
  // failed connect.
  auto connection = connect_pinned_addresses("h", 80, {}, in_ms(1000), NeverCancelled{});
  ASSERT_FALSE(connection);
  EXPECT_EQ(connection.error(), NetworkErrorKind::ResolutionFailed);
  EXPECT_EQ(count_open_descriptors(), before);
}

TEST(PinnedConnection, TakesTheAddressThatAnswersWhileAnEarlierOneHangs) {
  LoopbackListener answering;
  // The same port on another loopback address, behind a full queue: its connect never completes.
  LoopbackListener hanging(0, true, {127, 0, 0, 2}, answering.port());
  // Counted after both listeners exist, so their sockets and the clients that fill the queue are
  // part of the starting number.
  int before = count_open_descriptors();
  std::vector<ResolvedAddress> addresses{ResolvedAddress::ipv4({127, 0, 0, 2}), loopback_v4()};
  auto connection = connect_pinned_addresses("local.test", answering.port(), addresses, in_ms(5000), NeverCancelled{});
  ASSERT_TRUE(connection) << testing::PrintToString(connection.error());
  // The hanging address stands first in the list, so this result means that the second was tried
  // without waiting for the first to fail.
  EXPECT_EQ(connection->info.peer, loopback_v4());
  EXPECT_EQ(connection->info.host, "local.test");
  EXPECT_FALSE(connection->info.tls_used);
  EXPECT_FALSE(connection->info.certificate_verified);
  EXPECT_FALSE(connection->info.tls_version_known);
  EXPECT_EQ(count_open_descriptors(), before + 1);  // the losing attempt is closed already
  connection->stream.reset();
  EXPECT_EQ(count_open_descriptors(), before);
}

TEST(PinnedConnection, FailsWhenEveryAddressRefuses) {
  std::vector<ResolvedAddress> addresses{loopback_v4(), loopback_v4()};
  int before = count_open_descriptors();
  auto start = std::chrono::steady_clock::now();
  auto socket = connect_to_addresses(addresses, closed_port(), in_ms(10000), NeverCancelled{});
  ASSERT_FALSE(socket);
  // Refusals are reported as IoFailure although much of the ten seconds is left, so the call ends
  // once no address remains to wait for.
  EXPECT_EQ(socket.error(), NetworkErrorKind::IoFailure);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);  // not held until the deadline
  EXPECT_EQ(count_open_descriptors(), before);
}

TEST(PinnedConnection, ADeadlineOrCancelWithPendingConnectsLeavesNoDescriptor) {
  LoopbackListener hanging(0, true);
  // All three entries lead to the full queue, so nothing but the deadline or the cancel can end
  // the calls below.
  std::vector<ResolvedAddress> addresses(3, loopback_v4());
  int before = count_open_descriptors();

  auto late = connect_pinned_addresses("h", hanging.port(), addresses, in_ms(250), NeverCancelled{});
  ASSERT_FALSE(late);
  EXPECT_EQ(late.error(), NetworkErrorKind::DeadlineReached);
  EXPECT_EQ(count_open_descriptors(), before);

  SettableCancel cancel;
  std::thread canceller([&] {
    std::this_thread::sleep_for(200ms);  // the cancel comes while the call waits
    cancel.flag = true;
  });
  // The deadline is 30 seconds away, so a result soon after 200 ms can come only from the cancel
  // flag.
  auto cancelled = connect_pinned_addresses("h", hanging.port(), addresses, in_ms(30000), cancel);
  // Joined before the ASSERT lines: leaving the test with a joinable thread would terminate the
  // program.
  canceller.join();
  ASSERT_FALSE(cancelled);
  EXPECT_EQ(cancelled.error(), NetworkErrorKind::Cancelled);
  EXPECT_EQ(count_open_descriptors(), before);
}

TEST(PinnedConnection, TestsTheDeadlineAloneBeforeAnythingElse) {
  SettableCancel cancel;
  cancel.flag = true;
  std::vector<ResolvedAddress> addresses{loopback_v4()};
  // The deadline is now and the cancel flag is set as well. DeadlineReached shows that the
  // deadline is tested by itself first; with a second left, the next call reports the cancel.
  EXPECT_EQ(connect_pinned_addresses("h", 1, addresses, monotonic_now_ms(), cancel).error(),
            NetworkErrorKind::DeadlineReached);
  EXPECT_EQ(connect_pinned_addresses("h", 1, addresses, in_ms(1000), cancel).error(), NetworkErrorKind::Cancelled);
}

TEST(PinnedConnection, RefusesToWaitOnMoreThanSixtyFourConnects) {
  LoopbackListener hanging(0, true);
  int before = count_open_descriptors();
  // All of them hang, so the call would need to wait on 65 sockets at once. The last line of the
  // test shows that 64 are still accepted.
  std::vector<ResolvedAddress> addresses(65, loopback_v4());
  auto socket = connect_to_addresses(addresses, hanging.port(), in_ms(5000), NeverCancelled{});
  ASSERT_FALSE(socket);
  EXPECT_EQ(socket.error(), NetworkErrorKind::ResolutionFailed);
  EXPECT_EQ(count_open_descriptors(), before);
  EXPECT_TRUE(make_wait_set(std::vector<int>(64, 0), POLLOUT));
}

TEST(PinnedConnection, AcceptsOnlyAPeerOfTheSameFamilyAndBytes) {
  ResolvedAddress v4 = ResolvedAddress::ipv4({1, 2, 3, 4});
  // Begins with the same four bytes as the IPv4 address, so a comparison that ignored the family
  // or the length would wrongly match.
  ResolvedAddress v6_same_start = ResolvedAddress::ipv6({1, 2, 3, 4});
  std::vector<ResolvedAddress> only_v6{v6_same_start};
  EXPECT_EQ(check_pinned_peer(v4, only_v6).error(), NetworkErrorKind::PeerNotAllowed);
  std::vector<ResolvedAddress> both{v6_same_start, v4};
  EXPECT_TRUE(check_pinned_peer(v4, both));
}

TEST(PinnedConnection, RefusesAnUnfitHostAndClosesTheSocket) {
  LoopbackListener answering;
  int before = count_open_descriptors();
  std::vector<ResolvedAddress> addresses{loopback_v4()};
  // The listener does answer, so it is the host text that makes these calls fail: empty, with a
  // tab, or with the DEL byte.
  for (const char* host : {"", "a\tb", "a\x7f"}) {
    EXPECT_EQ(connect_pinned_addresses(host, answering.port(), addresses, in_ms(5000), NeverCancelled{}).error(),
              NetworkErrorKind::IoFailure);
  }
  // The listener may hold accepted-but-unclaimed connections; our own sockets are gone.
  EXPECT_EQ(count_open_descriptors(), before);
}

TEST(SocketSteps, ReadSocketErrorTellsAConnectedSocketFromARefusedOne) {
  LoopbackListener listener;
  for (uint16_t port : {listener.port(), closed_port()}) {
    auto socket = open_nonblocking_tcp_socket(AF_INET);
    ASSERT_TRUE(socket);
    SocketAddress target = to_socket_address(loopback_v4(), port);
    ::connect(socket->get(), target.get(), target.length);
    // A non-blocking connect returns before its outcome is known. Poll wakes for success and for
    // refusal alike, so the socket's error has to be read to tell them apart.
    pollfd item{socket->get(), POLLOUT, 0};
    ASSERT_EQ(::poll(&item, 1, 5000), 1);
    auto error = read_socket_error(socket->get());
    ASSERT_TRUE(error);
    EXPECT_EQ(*error, port == listener.port() ? 0 : ECONNREFUSED);
  }
  EXPECT_EQ(read_socket_error(-1).error(), NetworkErrorKind::IoFailure);
}

TEST(Deadlines, AskTheCancelCheckFirstAndEndAtTheDeadlinesMillisecond) {
  SettableCancel cancel;
  cancel.flag = true;
  // Deadline 0 has passed too, yet both functions report the cancel. connect_pinned_addresses
  // above puts the deadline first.
  EXPECT_EQ(check_deadline(0, cancel).error(), NetworkErrorKind::Cancelled);
  EXPECT_EQ(remaining_time_ms(0, cancel).error(), NetworkErrorKind::Cancelled);
  cancel.flag = false;
  // A deadline equal to the current millisecond counts as reached, unlike in the name resolver,
  // which still starts a lookup then.
  EXPECT_EQ(check_deadline(monotonic_now_ms(), cancel).error(), NetworkErrorKind::DeadlineReached);
  EXPECT_EQ(remaining_time_ms(monotonic_now_ms(), cancel).error(), NetworkErrorKind::DeadlineReached);
  auto left = remaining_time_ms(in_ms(10000), cancel);
  ASSERT_TRUE(left);
  // The lower bound is loose to allow for a slow machine; the upper one is exact, because the time
  // left can only shrink.
  EXPECT_GT(*left, 5000u);
  EXPECT_LE(*left, 10000u);
}

}  // namespace
}  // namespace rararodar
