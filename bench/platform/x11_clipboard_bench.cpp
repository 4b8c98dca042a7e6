// The X11 clipboard against a running X server (set DISPLAY, e.g. to an Xvfb display).

#include "clipboard/clipboard_listener.h"
#include "platform/x11/x11_clipboard_system.h"
#include "platform/x11/x11_test_peer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

namespace rararodar {
namespace {

std::vector<std::byte> filled_bytes(size_t count) {
  std::vector<std::byte> bytes(count);
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::byte>(i * 31);
  return bytes;
}

// From another client's SetSelectionOwner returning to the listener's channel handing out the number.
void BM_OwnerChangeReachesListener(benchmark::State& state) {
  auto clipboard = X11ClipboardSystem::start();
  auto peer = X11TestPeer::start();
  if (!clipboard || !peer) {
    state.SkipWithError("no X display");
    return;
  }
  auto listener = start_clipboard_listener(**clipboard);
  if (!listener) {
    state.SkipWithError("listener did not start");
    return;
  }
  auto receiver = listener->take_sequence_receiver();
  int i = 0;
  for (auto _ : state) {
    const auto started = std::chrono::steady_clock::now();
    peer->own_clipboard({{"UTF8_STRING", std::to_string(i++)}});
    auto number = receiver->receive_for(std::chrono::seconds(5));
    const auto elapsed = std::chrono::steady_clock::now() - started;
    if (!number) {
      state.SkipWithError("change lost");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
  }
  stop_clipboard_listener(*listener);
}
BENCHMARK(BM_OwnerChangeReachesListener)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200);

// One complete read of a format owned by another of our clients: small text in one reply, a large DIB in INCR
// chunks.
void BM_ReadFormatFromAnotherClient(benchmark::State& state) {
  const auto size = static_cast<size_t>(state.range(0));
  auto owner = X11ClipboardSystem::start();
  auto reader = X11ClipboardSystem::start();
  if (!owner || !reader) {
    state.SkipWithError("no X display");
    return;
  }
  const ClipboardFormat format = (*owner)->register_format("application/x-bench").value();
  const ClipboardFormat reader_format = (*reader)->register_format("application/x-bench").value();
  (void)(*owner)->open();
  (void)(*owner)->empty();
  (void)(*owner)->set_format(format, filled_bytes(size));
  (*owner)->close();
  for (auto _ : state) {
    if (!(*reader)->open()) {
      state.SkipWithError("open failed");
      break;
    }
    auto bytes = (*reader)->read_format(reader_format, size);
    (*reader)->close();
    if (!bytes || bytes->size() != size) {
      state.SkipWithError("read failed");
      break;
    }
    benchmark::DoNotOptimize(bytes->data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
}
BENCHMARK(BM_ReadFormatFromAnotherClient)->Arg(64)->Arg(200000)->Arg(300000)->Arg(1 << 20)->Arg(4 << 20)->Arg(10 << 20)->UseRealTime()->Unit(benchmark::kMillisecond);

// open, empty, one text format, close: what a publish costs until other programs can read it.
void BM_PublishText(benchmark::State& state) {
  auto clipboard = X11ClipboardSystem::start();
  if (!clipboard) {
    state.SkipWithError("no X display");
    return;
  }
  const std::vector<std::byte> text = {std::byte{'h'}, std::byte{0}, std::byte{'i'}, std::byte{0}, std::byte{0},
                                       std::byte{0}};
  for (auto _ : state) {
    (void)(*clipboard)->open();
    auto emptied = (*clipboard)->empty();
    (void)(*clipboard)->set_format(CF_UNICODETEXT, text);
    (*clipboard)->close();
    if (!emptied) {
      state.SkipWithError("publish failed");
      break;
    }
  }
}
BENCHMARK(BM_PublishText)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace rararodar
