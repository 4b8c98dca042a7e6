/*
 * Declares the messages of the broker exchange as plain value types, with the functions that
 * encode and decode them. A ready packet carries a challenge, a request packet joins an
 * authentication frame to the execution it covers, a control packet carries a cancel flag and a
 * response brings back a receipt or an error code. The request digest is repeated in the request,
 * control and response so that they can be matched. The structs check nothing themselves, and
 * their equality compares each field.
 */
#pragma once

#include "common/json_record.h"
#include "macro/channel/wire_names.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rararodar {

// Each packet names its form in its schema field. verify_authenticated_request_frame demands an
// exact match with kBrokerIpcSchema, so changing that text cuts off peers that use the old one.
inline constexpr std::string_view kBrokerReadySchema = "rararodar-macro-broker-ready-v1";
inline constexpr std::string_view kBrokerIpcSchema = "rararodar-macro-broker-ipc-v1";
inline constexpr std::string_view kBrokerControlSchema = "rararodar-macro-broker-control-v1";
inline constexpr std::string_view kBrokerResponseSchema = "rararodar-macro-broker-response-v1";

// Largest message each reader of the broker exchange accepts.
inline constexpr size_t kReadyPacketMaxBytes = 256;
inline constexpr size_t kRequestPacketMaxBytes = 524288;
// A control message with its schema, a 71-character digest and the flag takes about 160 bytes,
// well below this.
inline constexpr size_t kControlPacketMaxBytes = 1024;
// receipt_output_that_fits sizes the output by this same constant, so the sender and the reader
// have to be built with the same value.
inline constexpr size_t kResponsePacketMaxBytes = 524288;

using Bytes16 = std::array<std::byte, 16>;
using Bytes32 = std::array<std::byte, 32>;

// A process's identity as the broker exchange carries it.
struct PeerIdentity {
  uint32_t process_id = 0;
  // Windows reuses process ids, so the creation time is what tells a process from a later one with
  // the same id.
  uint64_t creation_time_100ns = 0;
  uint32_t session_id = 0;
  std::string user_sid;
  std::string image_sha256;  // "sha256:" and 64 lower-case hex digits
  // The frame check relies on this comparison. It is exact, so two image digests that differ just
  // in letter case count as different peers.
  bool operator==(const PeerIdentity&) const = default;
};

struct ExecutableIdentity {
  std::string final_path;
  uint64_t volume_serial = 0;
  // The size is fixed by the type: the digest hashes these bytes without a length, and the reader
  // refuses any other count.
  Bytes16 file_id{};
  Bytes32 sha256{};
  bool operator==(const ExecutableIdentity&) const = default;
};

// canonical_request_digest hashes the five limits by name in this order, so a new limit has to be
// added there, in the writer and in the reader.
struct ProcessLimits {
  uint64_t timeout_ms = 0;
  uint64_t stdout_bytes = 0;
  uint64_t stderr_bytes = 0;
  uint64_t memory_bytes = 0;
  uint64_t cpu_time_ms = 0;
  bool operator==(const ProcessLimits&) const = default;
};

// A default policy has its flags false and its limits zero, so it equals none that
// security_policy_for returns and cannot pass for one that was filled in.
struct ProcessSecurityPolicy {
  TokenMode token = TokenMode::LessPrivilegedAppContainer;
  EnvironmentProfile environment = EnvironmentProfile::MinimalAllowlist;
  bool stdin_closed = false;
  bool network_denied = false;
  bool elevation_denied = false;
  bool ui_access_denied = false;
  bool job_kill_on_close = false;
  uint32_t active_process_limit = 0;
  uint32_t concurrent_broker_limit = 0;
  bool operator==(const ProcessSecurityPolicy&) const = default;
};

struct ProcessRequest {
  ExecutableIdentity executable;
  std::vector<std::string> arguments;
  std::string working_directory;
  ProcessLimits limits;
  // The set keeps the codes sorted and unique, which gives the same digest and the same JSON
  // whatever order they were added in.
  std::set<int32_t> allowed_exit_codes;
  bool operator==(const ProcessRequest&) const = default;
};

struct BrokerEnvelope {
  uint32_t protocol_version = 1;
  std::string definition_hash;
  std::string request_hash;
  Capability capability = Capability::ProcessExecute;
  LaunchKind launch_kind = LaunchKind::SafePinned;
  Bytes16 consent_epoch{};
  Bytes16 nonce{};
  // The two times are separate values: one for expiry, the other a deadline for the execution.
  uint64_t expires_at_monotonic_ms = 0;
  uint64_t execution_deadline_monotonic_ms = 0;
  bool operator==(const BrokerEnvelope&) const = default;
};

struct ExecutionWire {
  ProcessRequest request;
  BrokerEnvelope envelope;
  ProcessSecurityPolicy security;
  bool operator==(const ExecutionWire&) const = default;
};

struct AuthenticatedRequestFrame {
  std::string schema;
  PeerIdentity client;
  PeerIdentity broker;
  std::string challenge_hex;
  std::string canonical_request_sha256;
  // This is compute_binding_digest over the two peers, the challenge, the request digest and the
  // expiry, so a change to one of them no longer matches it.
  std::string binding_sha256;
  uint64_t expires_at_monotonic_ms = 0;
  bool operator==(const AuthenticatedRequestFrame&) const = default;
};

struct ReadyPacket {
  std::string schema;
  std::string challenge_hex;
  uint64_t ready_at_monotonic_ms = 0;
  bool operator==(const ReadyPacket&) const = default;
};

struct RequestPacket {
  AuthenticatedRequestFrame auth;
  ExecutionWire execution;
  bool operator==(const RequestPacket&) const = default;
};

struct ControlPacket {
  std::string schema;
  std::string canonical_request_sha256;
  bool cancel = false;
  bool operator==(const ControlPacket&) const = default;
};

// Each flag starts false, so a step that was never recorded is not reported as done.
struct ProcessExecutionReceipt {
  bool job_assigned_before_launch = false;
  bool token_policy_enforced = false;
  bool non_elevated = false;
  bool stdin_closed = false;
  bool environment_policy_enforced = false;
  bool resource_limits_enforced = false;
  bool termination_succeeded = false;
  bool active_processes_zero = false;
  uint64_t stdout_bytes = 0;
  std::vector<std::byte> stdout_data;
  uint64_t stderr_bytes = 0;
  // Empty means that no exit code was reported, which is distinct from an exit code of 0.
  std::optional<int32_t> exit_code;
  bool timed_out = false;
  bool cancelled = false;
  bool output_overflow = false;
  bool operator==(const ProcessExecutionReceipt&) const = default;
};

struct ResponsePacket {
  std::string schema;
  std::string canonical_request_sha256;
  std::optional<ProcessExecutionReceipt> receipt;
  std::optional<std::string> error_code;
  bool operator==(const ResponsePacket&) const = default;
};

// Encoders give compact JSON in declared order; they fail only for a path that is not valid UTF-8.
[[nodiscard]] std::string encode_ready_packet(const ReadyPacket& packet);
// A nullopt means that a path was not valid UTF-8; nothing should be sent then.
[[nodiscard]] std::optional<std::string> encode_request_packet(const RequestPacket& packet);
[[nodiscard]] std::optional<std::string> encode_execution_wire(const ExecutionWire& wire);
[[nodiscard]] std::string encode_control_packet(const ControlPacket& packet);
[[nodiscard]] std::string encode_response_packet(const ResponsePacket& packet);
// Appends to out without clearing it, which lets the object be written inside a larger text.
void append_peer_identity(std::string& out, const PeerIdentity& identity);

// Decoders settle shape and types only; the receivers check schemas, digests and values.
[[nodiscard]] JsonRecordResult<ReadyPacket> decode_ready_packet(std::string_view message);
[[nodiscard]] JsonRecordResult<RequestPacket> decode_request_packet(std::string_view message);
[[nodiscard]] JsonRecordResult<ControlPacket> decode_control_packet(std::string_view message);
[[nodiscard]] JsonRecordResult<ResponsePacket> decode_response_packet(std::string_view message);

// The largest count of output bytes a receipt can carry so that its response still fits the response
// reader's buffer; the broker keeps no more and reports the rest as an output limit.
[[nodiscard]] size_t receipt_output_that_fits(const ResponsePacket& packet_without_output,
                                              std::span<const std::byte> output);

}  // namespace rararodar
