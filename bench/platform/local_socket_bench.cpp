/*
 * Measures framed messages over a local socket pair, the delay until a waiting read sees its
 * cancel flag, and reading the process's own identity. The socket benchmarks stay inside one
 * process, where a second thread echoes the messages or sets the flag.
 */
#include "platform/authenticated_channel.h"
#include "platform/peer_identity.h"

#include <benchmark/benchmark.h>

#include <sys/socket.h>
#include <unistd.h>

#include <thread>
#include <vector>

namespace rararodar {
namespace {

using Clock = std::chrono::steady_clock;

struct Pair {
  AuthenticatedPipe a;
  AuthenticatedPipe b;
  Pair() {
    int fds[2];
    ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, fds);
    a.socket = FileDescriptor(fds[0]);
    b.socket = FileDescriptor(fds[1]);
  }
};

// One message there and back, per message size.
void BM_FramedRoundTrip(benchmark::State& state) {
  Pair pair;
  const std::vector<std::byte> message(static_cast<size_t>(state.range(0)), std::byte{7});
  std::vector<std::byte> buffer(message.size());
  std::vector<std::byte> echo(message.size());
  std::atomic<bool> done{false};
  // Echoes each message at the length it was read, until done is set or a read fails.
  std::thread peer([&] {
    while (!done) {
      auto read = pipe_read_until(pair.b, echo, Clock::now() + std::chrono::seconds(5));
      if (!read) return;
      (void)pipe_write_until(pair.b, std::span(echo.data(), *read), Clock::now() + std::chrono::seconds(5));
    }
  });
  for (auto _ : state) {
    (void)pipe_write_until(pair.a, message, Clock::now() + std::chrono::seconds(5));
    benchmark::DoNotOptimize(pipe_read_until(pair.a, buffer, Clock::now() + std::chrono::seconds(5)));
  }
  done = true;
  // The peer may already be waiting in a read when done is set. Closing the other end wakes it;
  // otherwise join could wait for the 5 second deadline.
  pair.a.socket.reset();
  peer.join();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0) * 2);
}
// Real time, because part of each round trip runs on the peer thread.
BENCHMARK(BM_FramedRoundTrip)->Arg(256)->Arg(65536)->Arg(524288)->UseRealTime();

// How long a waiting read takes to notice that its cancel flag was set (the wait looks every 20 ms).
void BM_CancelLatency(benchmark::State& state) {
  Pair pair;
  std::vector<std::byte> buffer(64);
  for (auto _ : state) {
    // A new flag per iteration, since the canceller leaves it set.
    CancelFlagByte cancel{0};
    Clock::time_point set_at;
    std::thread canceller([&] {
      // Gives the read time to start waiting. Nothing is ever written to pair.a, so only the flag
      // or the deadline ends that read.
      std::this_thread::sleep_for(std::chrono::milliseconds(7));
      set_at = Clock::now();
      cancel.store(1);
    });
    (void)pipe_read_cancellable(pair.b, buffer, Clock::now() + std::chrono::seconds(10), cancel);
    // Taken before join, so that the end of the thread is not counted; set_at is read only after
    // join, when the canceller can no longer be writing it.
    const auto noticed = Clock::now();
    canceller.join();
    state.SetIterationTime(std::chrono::duration<double>(noticed - set_at).count());
  }
}
BENCHMARK(BM_CancelLatency)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

// Reading a process identity hashes its whole executable.
void BM_ReadProcessIdentity(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(read_current_process_identity());
}
BENCHMARK(BM_ReadProcessIdentity)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace rararodar
