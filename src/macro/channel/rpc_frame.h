#pragma once

#include "common/json_record.h"
#include "macro/channel/host_operation.h"
#include "macro/channel/wire_names.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace rararodar {

inline constexpr std::string_view kHostRpcSchema = "rararodar-macro-host-rpc-v1";
inline constexpr size_t kHostFrameMaxBytes = 393216;
// Why a received frame does not belong to the run.
enum class FrameCheckError : uint8_t { Refused = 1 };
using FrameCheck = std::expected<void, FrameCheckError>;

// The per-launch MAC key; wiped when it goes.
struct HostSecret {
  std::array<std::byte, 32> bytes{};
  HostSecret() = default;
  HostSecret(const HostSecret&) = default;
  HostSecret& operator=(const HostSecret&) = default;
  ~HostSecret();
};

// What a run was allowed when it started; repeated by the worker in every call.
struct HostBinding {
  std::string definition_hash;
  std::string consent_epoch;
  std::set<std::string> declared_capabilities;  // byte order, no repeats
  uint64_t deadline_monotonic_ms = 0;
  bool operator==(const HostBinding&) const = default;
};

struct HostValue {
  HostValueKind kind = HostValueKind::Text;
  std::string text;
  std::vector<std::string> texts;
  bool flag = false;
  bool operator==(const HostValue&) const = default;
};

struct HandshakeFrame {
  std::string schema;
  std::string launch_id;
  HostRole role = HostRole::Parent;
  std::string mac;
};

struct HostCallFrame {
  std::string schema;
  std::string launch_id;
  uint64_t request_id = 0;
  uint64_t call_id = 0;
  HostBinding binding;
  HostOperation operation;
  std::string mac;
};

struct HostResponseFrame {
  std::string schema;
  std::string launch_id;
  uint64_t request_id = 0;
  uint64_t call_id = 0;
  std::optional<HostValue> value;
  std::optional<std::string> error_code;
  std::string mac;
};

[[nodiscard]] bool is_hex_digits(std::string_view text, size_t count);

// MAC texts: "sha256:" and the lower-case hex of HMAC-SHA256 over the compact JSON of the covered fields.
[[nodiscard]] std::string handshake_mac(const HostSecret& secret, std::string_view launch_id, HostRole role);
[[nodiscard]] std::string host_call_mac(const HostSecret& secret, const HostCallFrame& frame);
[[nodiscard]] std::string host_response_mac(const HostSecret& secret, std::string_view schema,
                                            std::string_view launch_id, uint64_t request_id, uint64_t call_id,
                                            const std::optional<HostValue>& value,
                                            const std::optional<std::string>& error_code);
// Same length, then every byte pair folded together without an early exit.
[[nodiscard]] bool mac_text_equal(std::string_view received, std::string_view computed);

[[nodiscard]] bool host_value_within_limits(const HostValue& value);

// Builders: nothing when the input is invalid. Verifiers: Refused unless the frame is the one expected.
[[nodiscard]] std::optional<HandshakeFrame> build_handshake_frame(const HostSecret& secret, std::string launch_id,
                                                                  HostRole role);
[[nodiscard]] FrameCheck verify_handshake_frame(const HandshakeFrame& frame, const HostSecret& secret,
                                                std::string_view expected_launch_id, HostRole expected_role);
[[nodiscard]] std::optional<HostCallFrame> build_host_call_frame(const HostSecret& secret, std::string launch_id,
                                                                 uint64_t request_id, uint64_t call_id,
                                                                 HostBinding binding, HostOperation operation);
[[nodiscard]] FrameCheck verify_host_call_mac(const HostCallFrame& frame, const HostSecret& secret);
[[nodiscard]] std::optional<HostResponseFrame> build_host_response_frame(const HostSecret& secret,
                                                                         std::string launch_id, uint64_t request_id,
                                                                         uint64_t call_id,
                                                                         std::optional<HostValue> value);
[[nodiscard]] FrameCheck verify_host_response_frame(const HostResponseFrame& frame, const HostSecret& secret,
                                                    std::string_view expected_launch_id, uint64_t expected_request_id,
                                                    uint64_t expected_call_id);

// Compact JSON, members in declared order; the first two are field values of the frames' writers.
void write_json_value(std::string& out, const HostBinding& binding);
void write_json_value(std::string& out, const HostValue& value);
[[nodiscard]] std::string serialize_handshake_frame(const HandshakeFrame& frame);
[[nodiscard]] std::string serialize_host_call_frame(const HostCallFrame& frame);
[[nodiscard]] std::string serialize_host_response_frame(const HostResponseFrame& frame);

// Strict readers (object or array form). The frame parsers take one whole message.
[[nodiscard]] JsonRecordResult<HostBinding> read_host_binding(JsonRecordReader& reader);
[[nodiscard]] JsonRecordResult<HostValue> read_host_value(JsonRecordReader& reader);
[[nodiscard]] std::optional<HostCallFrame> parse_host_call_frame(std::string_view message);
[[nodiscard]] JsonRecordResult<HostResponseFrame> parse_host_response_frame(std::string_view message);
[[nodiscard]] JsonRecordResult<HandshakeFrame> parse_handshake_frame(std::string_view message);

}  // namespace rararodar
