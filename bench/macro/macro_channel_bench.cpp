/*
 * Times the receiving side of the macro channel: parsing and authorizing a host call at three text
 * sizes, and decoding one broker response. Messages are built and serialized before the loops,
 * from fixed values, so only the receiving work is timed. Throughput counts the bytes of the whole
 * serialized message, not just its payload.
 */
#include "macro/channel/broker_packet.h"
#include "macro/channel/host_session.h"
#include "macro/channel/rpc_frame.h"

#include <benchmark/benchmark.h>

namespace rararodar {
namespace {

HostSecret bench_secret() {
  HostSecret secret;
  for (size_t i = 0; i < secret.bytes.size(); ++i) secret.bytes[i] = static_cast<std::byte>(i + 1);
  return secret;
}

const std::string kLaunch = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

// What the host does with every call: parse the frame, then authorize it (MAC included).
void BM_ParseAndAuthorizeCall(benchmark::State& state) {
  const HostSecret secret = bench_secret();
  const HostBinding binding{"sha256:" + std::string(64, 'a'), std::string(32, 'c'), {"ClipboardWrite"}, UINT64_MAX};
  HostOperation op;
  op.kind = HostOperationKind::ClipWriteText;
  op.text = std::string(static_cast<size_t>(state.range(0)), 'x');
  const auto frame = *build_host_call_frame(secret, kLaunch, 1, 1, binding, op);
  const std::string message = serialize_host_call_frame(frame);
  // Returns a default authorization for any call, so the callback itself adds almost no work to
  // the figure.
  auto allow = [](const HostBinding&, std::string_view) -> HostCallAuthorization { return {}; };
  for (auto _ : state) {
    // A new session per iteration keeps state from an earlier authorization of this same message
    // from carrying over; creating it is part of the time.
    auto session = *new_host_rpc_session(secret, kLaunch, 1, binding);
    auto parsed = parse_host_call_frame(message);
    benchmark::DoNotOptimize(authorize_host_call(session, *parsed, 0, false, allow));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * message.size()));
}
BENCHMARK(BM_ParseAndAuthorizeCall)->Arg(16)->Arg(4096)->Arg(262144);

// The largest response a broker sends: a receipt whose output fills the response.
void BM_DecodeFullResponse(benchmark::State& state) {
  ProcessExecutionReceipt receipt;
  // The packet is completed with an empty receipt first, because the size calculation below takes
  // the packet as well as the output.
  ResponsePacket packet{std::string(kBrokerResponseSchema), "sha256:" + std::string(64, 'a'), receipt, std::nullopt};
  // 262,144 bytes are offered, and only the leading part that is reported to fit goes into the
  // receipt.
  const std::vector<std::byte> output(262144, std::byte{255});
  packet.receipt->stdout_data.assign(output.begin(), output.begin() + static_cast<std::ptrdiff_t>(
                                                                          receipt_output_that_fits(packet, output)));
  const std::string message = encode_response_packet(packet);
  for (auto _ : state) benchmark::DoNotOptimize(decode_response_packet(message));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * message.size()));
}
BENCHMARK(BM_DecodeFullResponse);

}  // namespace
}  // namespace rararodar
