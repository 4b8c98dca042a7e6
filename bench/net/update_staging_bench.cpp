/*
 * Measures staging an installer package in the temporary directory and, separately, the SHA-256 of
 * such a package, so that the share of hashing in the staging time can be estimated. The package
 * and its expected digest are made before the timed loops.
 */
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>

#include "net/update_staging.h"

namespace rararodar {
namespace {

namespace fs = std::filesystem;

std::vector<std::byte> package_of(size_t size) {
  std::vector<std::byte> bytes(size);
  // The fixed seed gives the same bytes, and so the same digest, on each run.
  std::mt19937 generator(7);
  for (std::byte& b : bytes) b = static_cast<std::byte>(generator());
  return bytes;
}

// Write, flush, read back and hash: what a downloaded package costs before it is ready to install.
void BM_StageInstaller(benchmark::State& state) {
  const std::vector<std::byte> package = package_of(static_cast<size_t>(state.range(0)));
  const Sha256Digest digest = sha256_of_bytes(package);
  const fs::path folder = fs::temp_directory_path();
  for (auto _ : state) {
    // The staged result is destroyed at the end of each iteration, so its release is timed too.
    auto staged = stage_installer(folder, package, digest);
    if (!staged) state.SkipWithError("staging failed");
    benchmark::DoNotOptimize(staged);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_StageInstaller)->Arg(1 << 20)->Arg(64 << 20)->Unit(benchmark::kMillisecond);

void BM_Sha256OfBytes(benchmark::State& state) {
  const std::vector<std::byte> package = package_of(static_cast<size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(sha256_of_bytes(package));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Sha256OfBytes)->Arg(64 << 20)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace rararodar
