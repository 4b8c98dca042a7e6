/*
 * Runs the plain TCP client stream against a loopback peer in the same process and checks
 * transfer, read limits, cancellation and deadlines. connect_pair makes both ends; a test then
 * drives the client through its stream and the server through raw socket calls or by closing its
 * descriptor. One thread can play both sides because the kernel queues what the server sends until
 * the client reads it. The two tests that cancel in mid-call need a second thread to raise the
 * flag.
 */
#include "net/plain_stream.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "net/loopback.h"
#include "net/pinned_connection.h"
#include "support/readable_values.h"

namespace rararodar {
namespace {

using namespace std::chrono_literals;
using test::LoopbackListener;
using test::loopback_v4;
using test::thread_cpu_ms;

// The flag is atomic because a test may set it from one thread while the stream polls it from
// another.
class SettableCancel final : public CancelCheck {
 public:
  bool cancelled() const override { return flag.load(); }
  std::atomic<bool> flag{false};
};

struct Pair {
  PlainConnection client;
  FileDescriptor server;
};

// The deadline is a point on the monotonic_now_ms() clock, not a duration. Connecting before
// accepting works on one thread because the kernel completes the connection from the listen queue.
Pair connect_pair(LoopbackListener& listener, uint64_t deadline_ms) {
  std::vector<ResolvedAddress> addresses{loopback_v4()};
  auto client = connect_pinned_addresses("local.test", listener.port(), addresses, deadline_ms, NeverCancelled{});
  if (!client) throw std::runtime_error("connect failed");
  return {std::move(*client), listener.accept()};
}

void send_text(const FileDescriptor& socket, std::string_view text) {
  ASSERT_EQ(::send(socket.get(), text.data(), text.size(), MSG_NOSIGNAL), static_cast<ssize_t>(text.size()));
}

std::string text_of(const Bytes& bytes) { return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()); }

constexpr uint64_t kFar = UINT64_MAX;

TEST(PlainStream, MovesBytesBothWaysAndReportsThePeerClosing) {
  LoopbackListener listener;
  Pair pair = connect_pair(listener, monotonic_now_ms() + 10000);
  TransportStream& stream = *pair.client.stream;
  ASSERT_TRUE(stream.write_all(as_bytes_view("ping"), kFar, NeverCancelled{}));
  char received[8] = {};
  ASSERT_EQ(::recv(pair.server.get(), received, sizeof received, 0), 4);
  EXPECT_EQ(std::string(received, 4), "ping");

  send_text(pair.server, "pong!");
  auto first = stream.read(3, kFar, NeverCancelled{});
  ASSERT_TRUE(first);
  EXPECT_EQ(text_of(*first), "pon");
  // A zero count is an error, since an empty result already means the end of the stream. The
  // refused call consumes nothing: "g!" is still there for the next read.
  EXPECT_EQ(stream.read(0, kFar, NeverCancelled{}).error(), NetworkErrorKind::TooLarge);
  // The server has received all of "ping" by now; closing a socket with unread input can reset the
  // connection and lose "g!".
  pair.server.reset();
  EXPECT_EQ(text_of(*stream.read(100, kFar, NeverCancelled{})), "g!");
  auto end = stream.read(100, kFar, NeverCancelled{});
  ASSERT_TRUE(end);
  EXPECT_TRUE(end->empty());
}

TEST(PlainStream, ReadsToItsLimitAndNotOneByteMore) {
  for (size_t sent : {10u, 11u}) {
    LoopbackListener listener;
    Pair pair = connect_pair(listener, monotonic_now_ms() + 10000);
    send_text(pair.server, std::string(sent, 'x'));
    pair.server.reset();
    auto all = pair.client.stream->read_to_limit(10, kFar, NeverCancelled{});
    if (sent == 10) {
      ASSERT_TRUE(all);
      EXPECT_EQ(all->size(), 10u);
    } else {
      ASSERT_FALSE(all);
      EXPECT_EQ(all.error(), NetworkErrorKind::TooLarge);
    }
  }
}

TEST(PlainStream, AnAlreadyCancelledReadFailsButAnEmptyWriteSucceeds) {
  LoopbackListener listener;
  Pair pair = connect_pair(listener, monotonic_now_ms() + 10000);
  SettableCancel cancel;
  cancel.flag = true;
  // Data is ready before the read, so the Cancelled result shows that a cancel wins over bytes
  // that could be returned at once.
  send_text(pair.server, "waiting");
  EXPECT_EQ(pair.client.stream->read(10, kFar, cancel).error(), NetworkErrorKind::Cancelled);
  EXPECT_TRUE(pair.client.stream->write_all({}, kFar, cancel));
  EXPECT_EQ(pair.client.stream->write_all(as_bytes_view("x"), kFar, cancel).error(), NetworkErrorKind::Cancelled);
}

TEST(PlainStream, ASilentPeerCostsNoProcessorTimeAndEndsAtTheStreamsDeadline) {
  LoopbackListener listener;
  Pair pair = connect_pair(listener, monotonic_now_ms() + 2000);
  double cpu_before = thread_cpu_ms();
  auto start = std::chrono::steady_clock::now();
  // The deadline passed to the call is not the stream's: the stream keeps its own.
  auto read = pair.client.stream->read(100, kFar, NeverCancelled{});
  auto waited = std::chrono::steady_clock::now() - start;
  double cpu_used = thread_cpu_ms() - cpu_before;
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error(), NetworkErrorKind::DeadlineReached);
  // The stream's 2000 ms began before the connect and the accept, so the wait measured here may be
  // shorter; 500 ms are allowed for that.
  EXPECT_GE(waited, 1500ms);
  // A loop that spins would burn close to the whole wait; sleeping in poll uses a few milliseconds.
  EXPECT_LT(cpu_used, 400.0) << "ms of processor time while waiting";
}

TEST(PlainStream, SeesACancelWhileWaitingForASilentPeer) {
  LoopbackListener listener;
  Pair pair = connect_pair(listener, monotonic_now_ms() + 60000);
  SettableCancel cancel;
  std::chrono::steady_clock::time_point cancelled_at;
  std::thread canceller([&] {
    std::this_thread::sleep_for(300ms);  // the cancel comes while the call waits
    cancelled_at = std::chrono::steady_clock::now();
    cancel.flag = true;
  });
  auto read = pair.client.stream->read(100, kFar, cancel);
  auto returned_at = std::chrono::steady_clock::now();
  // Join before the assertions: a failed ASSERT returns at once, and destroying a joinable thread
  // ends the program. The join also makes the plain variable cancelled_at readable here.
  canceller.join();
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error(), NetworkErrorKind::Cancelled);
  EXPECT_LT(returned_at - cancelled_at, 600ms);  // one 100 ms slice, with room for a busy machine
}

TEST(PlainStream, SeesACancelWhileAPeerStopsReading) {
  LoopbackListener listener;
  Pair pair = connect_pair(listener, monotonic_now_ms() + 60000);
  SettableCancel cancel;
  std::thread canceller([&] {
    std::this_thread::sleep_for(300ms);  // the cancel comes while the call waits
    cancel.flag = true;
  });
  // This is 67,108,864 bytes. The server end stays open but never reads, so the write stalls
  // partway until the cancel.
  std::string big(64 << 20, 'z');  // more than the socket buffers hold
  auto written = pair.client.stream->write_all(as_bytes_view(big), kFar, cancel);
  canceller.join();
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), NetworkErrorKind::Cancelled);
}

}  // namespace
}  // namespace rararodar
