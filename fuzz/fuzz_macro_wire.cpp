// Every decoder of the macro channel over the same input: none may crash, and whatever one accepts must
// write out to a text that reads back as the same record (and, for frames, as the same bytes).
#include "macro/channel/broker_packet.h"
#include "macro/channel/host_operation.h"
#include "macro/channel/rpc_frame.h"
#include "macro/channel/script_worker_frames.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace rararodar;

namespace {

// Checks go through std::abort, which libFuzzer reports as a crash and which stays in force when
// NDEBUG turns assert off.
void require(bool condition) {
  if (!condition) std::abort();
}

// Decodes the input, encodes the record and decodes that text again. The comparison is between the
// two records and not between the texts, so an input may spell a record differently from the
// encoder. An input the decoder refuses ends the check without a failure.
template <typename Packet, typename Decode, typename Encode>
void round_trip(std::string_view input, Decode decode, Encode encode) {
  auto packet = decode(input);
  if (!packet) return;
  const auto text = encode(*packet);
  auto again = decode(std::string_view(text));
  // This has to come before the comparison, which dereferences the second result.
  require(again.has_value());
  require(*again == *packet);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  round_trip<ReadyPacket>(input, decode_ready_packet, encode_ready_packet);
  round_trip<ControlPacket>(input, decode_control_packet, encode_control_packet);
  round_trip<ResponsePacket>(input, decode_response_packet, encode_response_packet);
  // This encoder can fail, so the lambda unwraps its result and hands round_trip the plain text
  // that the other encoders return directly.
  round_trip<RequestPacket>(input, decode_request_packet, [](const RequestPacket& p) {
    auto text = encode_request_packet(p);
    require(text.has_value());  // decoded paths are valid UTF-8
    return *text;
  });

  if (auto operation = read_whole_json<HostOperation>(input, deserialize_host_operation)) {
    std::string text;
    serialize_host_operation(text, *operation);
    auto again = read_whole_json<HostOperation>(text, deserialize_host_operation);
    require(again && *again == *operation);
  }
  if (auto call = parse_host_call_frame(input)) {
    const std::string text = serialize_host_call_frame(*call);
    // The rewritten text can differ in length from the input that was accepted, so a text above
    // the frame limit is not required to read back.
    if (text.size() <= kHostFrameMaxBytes) {
      // Frames are compared by their serialized text: parsing the text and serializing it once
      // more must give the same bytes. The left side of the && keeps an empty result from being
      // dereferenced.
      auto again = parse_host_call_frame(text);
      require(again && serialize_host_call_frame(*again) == text);
    }
  }
  if (auto response = parse_host_response_frame(input)) {
    const std::string text = serialize_host_response_frame(*response);
    if (text.size() <= kHostFrameMaxBytes) {
      auto again = parse_host_response_frame(text);
      require(again && serialize_host_response_frame(*again) == text);
    }
  }
  if (auto handshake = parse_handshake_frame(input)) {
    const std::string text = serialize_handshake_frame(*handshake);
    // No length limit is applied here, so the text of an accepted handshake must read back
    // whatever its size; the bootstrap and script response checks below work the same way.
    auto again = parse_handshake_frame(text);
    require(again && serialize_handshake_frame(*again) == text);
  }
  if (auto bootstrap = parse_bootstrap_frame(input)) {
    const std::string text = serialize_bootstrap_frame(*bootstrap);
    auto again = parse_bootstrap_frame(text);
    require(again && serialize_bootstrap_frame(*again) == text);
  }
  if (auto response = parse_script_response(input)) {
    const std::string text = serialize_script_response(*response);
    auto again = parse_script_response(text);
    require(again && serialize_script_response(*again) == text);
  }
  return 0;
}
