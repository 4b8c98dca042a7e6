// Reading and publishing large clipboard content through the in-memory clipboard: measures the Windows-format
// encoding and decoding work of the port, not a desktop's transfer.

#include "clipboard/system_clipboard_port.h"
#include "platform/memory/memory_clipboard_system.h"

#include <benchmark/benchmark.h>

namespace rararodar {
namespace {

constexpr std::uint32_t IMAGE_WIDTH = 3'840;
constexpr std::uint32_t IMAGE_HEIGHT = 2'160;

// The newline at every 64th byte, from index 0 on, gives 65,536 line breaks, so the text is not
// one unbroken run.
ClipboardData large_text() {
  std::string text(4'194'304, 'a');
  for (size_t i = 0; i < text.size(); i += 64) text[i] = '\n';
  return assemble_clipboard_data(std::move(text), std::nullopt, std::nullopt, {}, {}).value();
}

ClipboardData large_image() {
  std::vector<std::byte> pixels(std::size_t{IMAGE_WIDTH} * IMAGE_HEIGHT * 4);
  // The product comes first: index 9 gives 279 % 251 = 28, and values stay within 0 to 250. The
  // pattern repeats every 251 bytes, out of step with the 15,360-byte rows, so neighbouring rows
  // differ.
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::byte>(i * 31 % 251);
  // The stride has no padding, so the buffer is 3,840 x 2,160 x 4 = 33,177,600 bytes, about half
  // the limit passed last.
  auto image = make_bgra8_image(std::move(pixels), IMAGE_WIDTH, IMAGE_HEIGHT, IMAGE_WIDTH * 4, "image/bgra8",
                                67'108'864)
                   .value();
  return assemble_clipboard_data(std::nullopt, std::nullopt, std::move(image), {}, {}).value();
}

// Given to the port as its wait function; it returns at once, so a pause requested through it adds
// nothing to the timings.
void no_wait(std::chrono::milliseconds) {}

void publish(benchmark::State& state, const ClipboardData& data) {
  MemoryClipboardSystem system;
  SystemClipboardPort port(system, {}, no_wait);
  for (auto _ : state) {
    auto sequence = port.publish_clipboard_item(data);
    if (!sequence) state.SkipWithError("publish failed");
    benchmark::DoNotOptimize(sequence);
  }
}

void read(benchmark::State& state, const ClipboardData& data) {
  MemoryClipboardSystem system;
  SystemClipboardPort port(system, {}, no_wait);
  // Published once before the loop, so the encoding stays out of the read figure.
  if (!port.publish_clipboard_item(data)) state.SkipWithError("publish failed");
  for (auto _ : state) {
    auto read_back = port.read_clipboard_item();
    if (!read_back) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(read_back);
  }
}

void BM_PublishText4MiB(benchmark::State& state) {
  // Static because the library may call this function several times while it settles the iteration
  // count; the text is built once, outside the timed loop.
  static const ClipboardData data = large_text();
  publish(state, data);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 4'194'304);
}

void BM_ReadText4MiB(benchmark::State& state) {
  static const ClipboardData data = large_text();
  read(state, data);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 4'194'304);
}

void BM_PublishImage3840x2160(benchmark::State& state) {
  static const ClipboardData data = large_image();
  publish(state, data);
  // The cast comes first so that the whole product is computed in 64 bits.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * IMAGE_WIDTH * IMAGE_HEIGHT * 4);
}

void BM_ReadImage3840x2160(benchmark::State& state) {
  static const ClipboardData data = large_image();
  read(state, data);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * IMAGE_WIDTH * IMAGE_HEIGHT * 4);
}

BENCHMARK(BM_PublishText4MiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadText4MiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PublishImage3840x2160)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadImage3840x2160)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace rararodar
