/*
 * Times lower-case hex encoding of a 1 MiB string and reports throughput in input bytes, not in
 * digits written.
 */
#include "common/hex.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

void BM_HexEncode1MiB(benchmark::State& state) {
  std::string data(1 << 20, '\x5a');
  for (auto _ : state) benchmark::DoNotOptimize(rararodar::hex_encode_lower(data));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(data.size()));
}
BENCHMARK(BM_HexEncode1MiB);

}  // namespace
