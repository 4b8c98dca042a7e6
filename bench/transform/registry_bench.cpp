/*
 * Times QR code rendering and reading at the largest symbol size, the registry's availability
 * checks and one text transformation, with inputs built before each timed loop so that setup stays
 * out of the figures.
 */
#include <benchmark/benchmark.h>

#include <string>

#include "transform/qr_codes.h"
#include "transform/transformation_registry.h"

namespace rararodar {
namespace {

constexpr uint64_t kDispatchImageLimit = 67108864;

// The largest symbol: version 40 at level M, 1,850 x 1,850 pixels.
void BM_RenderLargestQrCode(benchmark::State& state) {
  // Lowercase letters are outside QR's alphanumeric set, so this needs byte mode, where version 40
  // at level M holds at most 2,331 bytes.
  const std::string text(2331, 'a');
  for (auto _ : state) benchmark::DoNotOptimize(render_qr_code(text, kDispatchImageLimit));
}
BENCHMARK(BM_RenderLargestQrCode)->Unit(benchmark::kMillisecond);

void BM_ReadLargestQrCode(benchmark::State& state) {
  const auto rendered = render_qr_code(std::string(2331, 'a'), kDispatchImageLimit);
  for (auto _ : state) benchmark::DoNotOptimize(read_qr_code(rendered->image));
}
BENCHMARK(BM_ReadLargestQrCode)->Unit(benchmark::kMillisecond);

// What the UI asks for every listed transformation when the clipboard changes.
void BM_AvailabilityOfAllTransformations(benchmark::State& state) {
  auto registry = std::move(*create_transformation_registry(0));
  const ClipboardData content =
      *assemble_clipboard_data(std::string("{\"a\": [1, 2, 3]}"), std::nullopt, std::nullopt, {}, {});
  const auto all = registry->search_transformations("");
  // One iteration is a pass over the whole list, so the reported time is for all the checks
  // together, not for one.
  for (auto _ : state) {
    for (const auto& [id, name] : all) benchmark::DoNotOptimize(registry->is_transformation_available(id, content));
  }
}
BENCHMARK(BM_AvailabilityOfAllTransformations)->Unit(benchmark::kMicrosecond);

void BM_UpperCaseOfOneMebibyte(benchmark::State& state) {
  auto registry = std::move(*create_transformation_registry(0));
  // Grows by 28 bytes a step and stops at 1,048,600, 24 over a mebibyte; the throughput below
  // therefore counts the real size.
  std::string text;
  while (text.size() < (1 << 20)) text += "Some words, here and there. ";
  for (auto _ : state) benchmark::DoNotOptimize(registry->execute_transformation("text.case.upper", TextInput{text}));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_UpperCaseOfOneMebibyte)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace rararodar
