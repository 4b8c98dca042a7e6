// What one macro script run costs: the engine alone, and a whole run through the worker process.

#include "macro/script_engine/script_engine.h"
#include "macro/script_worker/script_worker_launch.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

namespace rararodar {
namespace {

class NoHost final : public ScriptHostCaller {
 public:
  std::expected<std::optional<HostValue>, HostCallFailed> call(const HostOperation&) override {
    return std::optional<HostValue>(HostValue{.text = "x"});
  }
};

void BM_EvaluateInEngine(benchmark::State& state) {
  static int argc = 1;
  static char name[] = "script_run_bench";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
  NoHost host;
  const std::string input(static_cast<size_t>(state.range(0)), 'a');
  for (auto _ : state) {
    auto output = evaluate_macro_script("return input.toUpperCase() + clip.readText()", input, host);
    benchmark::DoNotOptimize(output);
  }
}
BENCHMARK(BM_EvaluateInEngine)->Arg(16)->Arg(65536)->Unit(benchmark::kMillisecond);

// Start, bootstrap, handshakes, one host call, response and reap.
void BM_WholeRunThroughTheWorker(benchmark::State& state) {
  const ScriptWorkerProgram program{RARARODAR_PROGRAM};
  for (auto _ : state) {
    auto output = run_plain_macro_script(program, "return path.join(input, 'b')", "a", {5, 0}, nullptr);
    if (!output) state.SkipWithError("the run failed");
    benchmark::DoNotOptimize(output);
  }
}
BENCHMARK(BM_WholeRunThroughTheWorker)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace rararodar
