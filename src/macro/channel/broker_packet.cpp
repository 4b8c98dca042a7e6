#include "macro/channel/broker_packet.h"

#include "macro/channel/compact_json.h"
#include "common/utf.h"

#include <algorithm>

namespace rararodar {
namespace {

// --- writing -------------------------------------------------------------------------------------------

bool append_execution_wire(std::string& out, const ExecutionWire& wire) {
  const ProcessRequest& request = wire.request;
  if (!is_valid_utf8(request.executable.final_path) || !is_valid_utf8(request.working_directory)) return false;
  CompactObject top(out);
  {
    CompactObject req(top.key("request"));
    {
      CompactObject exe(req.key("executable"));
      exe.text("final_path", request.executable.final_path);
      exe.number("volume_serial", request.executable.volume_serial);
      exe.bytes("file_id", request.executable.file_id);
      exe.bytes("sha256", request.executable.sha256);
      exe.close();
    }
    std::string& arguments = req.key("arguments");
    arguments.push_back('[');
    for (size_t i = 0; i < request.arguments.size(); ++i) {
      if (i) arguments.push_back(',');
      append_json_string(arguments, request.arguments[i]);
    }
    arguments.push_back(']');
    req.text("working_directory", request.working_directory);
    {
      CompactObject limits(req.key("limits"));
      limits.number("timeout_ms", request.limits.timeout_ms);
      limits.number("stdout_bytes", request.limits.stdout_bytes);
      limits.number("stderr_bytes", request.limits.stderr_bytes);
      limits.number("memory_bytes", request.limits.memory_bytes);
      limits.number("cpu_time_ms", request.limits.cpu_time_ms);
      limits.close();
    }
    std::string& codes = req.key("allowed_exit_codes");
    codes.push_back('[');
    bool first = true;
    for (const int32_t code : request.allowed_exit_codes) {
      if (!first) codes.push_back(',');
      first = false;
      codes += std::to_string(code);
    }
    codes.push_back(']');
    req.close();
  }
  {
    const BrokerEnvelope& e = wire.envelope;
    CompactObject env(top.key("envelope"));
    env.number("protocol_version", e.protocol_version);
    env.text("definition_hash", e.definition_hash);
    env.text("request_hash", e.request_hash);
    env.text("capability", wire_name(e.capability));
    env.text("launch_kind", wire_name(e.launch_kind));
    env.bytes("consent_epoch", e.consent_epoch);
    env.bytes("nonce", e.nonce);
    env.number("expires_at_monotonic_ms", e.expires_at_monotonic_ms);
    env.number("execution_deadline_monotonic_ms", e.execution_deadline_monotonic_ms);
    env.close();
  }
  {
    const ProcessSecurityPolicy& s = wire.security;
    CompactObject sec(top.key("security"));
    sec.text("token", wire_name(s.token));
    sec.text("environment", wire_name(s.environment));
    sec.flag("stdin_closed", s.stdin_closed);
    sec.flag("network_denied", s.network_denied);
    sec.flag("elevation_denied", s.elevation_denied);
    sec.flag("ui_access_denied", s.ui_access_denied);
    sec.flag("job_kill_on_close", s.job_kill_on_close);
    sec.number("active_process_limit", s.active_process_limit);
    sec.number("concurrent_broker_limit", s.concurrent_broker_limit);
    sec.close();
  }
  top.close();
  return true;
}

void append_receipt(std::string& out, const ProcessExecutionReceipt& r) {
  CompactObject receipt(out);
  receipt.flag("job_assigned_before_launch", r.job_assigned_before_launch);
  receipt.flag("token_policy_enforced", r.token_policy_enforced);
  receipt.flag("non_elevated", r.non_elevated);
  receipt.flag("stdin_closed", r.stdin_closed);
  receipt.flag("environment_policy_enforced", r.environment_policy_enforced);
  receipt.flag("resource_limits_enforced", r.resource_limits_enforced);
  receipt.flag("termination_succeeded", r.termination_succeeded);
  receipt.flag("active_processes_zero", r.active_processes_zero);
  receipt.number("stdout_bytes", r.stdout_bytes);
  receipt.bytes("stdout", r.stdout_data);
  receipt.number("stderr_bytes", r.stderr_bytes);
  if (r.exit_code) {
    receipt.key("exit_code") += std::to_string(*r.exit_code);
  } else {
    receipt.key("exit_code") += "null";
  }
  receipt.flag("timed_out", r.timed_out);
  receipt.flag("cancelled", r.cancelled);
  receipt.flag("output_overflow", r.output_overflow);
  receipt.close();
}

// --- reading -------------------------------------------------------------------------------------------

template <size_t N>
WireResult<void> read_fixed_bytes(WireReader& reader, std::array<std::byte, N>& target) {
  const char first = reader.peek();
  if (first != '[') {
    if (first == '\0') return wire_error(WireErrorKind::UnexpectedEnd, "byte array expected");
    return wire_error(WireErrorKind::InvalidType, "byte array expected");
  }
  auto bytes = reader.read_byte_list();
  if (!bytes) return std::unexpected(bytes.error());
  if (bytes->size() != N) {
    return wire_error(WireErrorKind::InvalidLength,
                      "expected " + std::to_string(N) + " bytes, got " + std::to_string(bytes->size()));
  }
  std::copy(bytes->begin(), bytes->end(), target.begin());
  return {};
}

constexpr std::array<std::string_view, 5> kPeerKeys = {"processId", "creationTime100ns", "sessionId", "userSid",
                                                       "imageSha256"};
constexpr std::array<std::string_view, 4> kExecutableKeys = {"final_path", "volume_serial", "file_id", "sha256"};
constexpr std::array<std::string_view, 5> kLimitsKeys = {"timeout_ms", "stdout_bytes", "stderr_bytes",
                                                         "memory_bytes", "cpu_time_ms"};
constexpr std::array<std::string_view, 9> kPolicyKeys = {
    "token",          "environment",       "stdin_closed",         "network_denied",         "elevation_denied",
    "ui_access_denied", "job_kill_on_close", "active_process_limit", "concurrent_broker_limit"};
constexpr std::array<std::string_view, 5> kRequestKeys = {"executable", "arguments", "working_directory", "limits",
                                                          "allowed_exit_codes"};
constexpr std::array<std::string_view, 9> kEnvelopeKeys = {"protocol_version",
                                                           "definition_hash",
                                                           "request_hash",
                                                           "capability",
                                                           "launch_kind",
                                                           "consent_epoch",
                                                           "nonce",
                                                           "expires_at_monotonic_ms",
                                                           "execution_deadline_monotonic_ms"};
constexpr std::array<std::string_view, 3> kWireKeys = {"request", "envelope", "security"};
constexpr std::array<std::string_view, 7> kAuthKeys = {"schema",        "client", "broker", "challengeHex",
                                                       "canonicalRequestSha256", "bindingSha256",
                                                       "expiresAtMonotonicMs"};
constexpr std::array<std::string_view, 3> kReadyKeys = {"schema", "challengeHex", "readyAtMonotonicMs"};
constexpr std::array<std::string_view, 2> kRequestPacketKeys = {"auth", "execution"};
constexpr std::array<std::string_view, 3> kControlKeys = {"schema", "canonicalRequestSha256", "cancel"};
constexpr std::array<std::string_view, 4> kResponseKeys = {"schema", "canonicalRequestSha256", "receipt",
                                                           "errorCode"};
constexpr std::array<std::string_view, 15> kReceiptKeys = {
    "job_assigned_before_launch", "token_policy_enforced", "non_elevated", "stdin_closed",
    "environment_policy_enforced", "resource_limits_enforced", "termination_succeeded", "active_processes_zero",
    "stdout_bytes", "stdout", "stderr_bytes", "exit_code", "timed_out", "cancelled", "output_overflow"};

WireResult<PeerIdentity> read_peer_identity(WireReader& reader) {
  PeerIdentity peer;
  auto ok = read_record(reader, {"PeerIdentity", kPeerKeys}, [&](size_t i) -> WireResult<void> {
    switch (i) {
      case 0: return assign(reader.read_u32(), peer.process_id);
      case 1: return assign(reader.read_u64(), peer.creation_time_100ns);
      case 2: return assign(reader.read_u32(), peer.session_id);
      case 3: return assign(reader.read_string(), peer.user_sid);
      default: return assign(reader.read_string(), peer.image_sha256);
    }
  });
  if (!ok) return std::unexpected(ok.error());
  return peer;
}

WireResult<ExecutableIdentity> read_executable_identity(WireReader& reader) {
  ExecutableIdentity exe;
  auto ok = read_record(reader, {"ExecutableIdentity", kExecutableKeys, 0, true}, [&](size_t i) -> WireResult<void> {
    switch (i) {
      case 0: return assign(reader.read_string(), exe.final_path);
      case 1: return assign(reader.read_u64(), exe.volume_serial);
      case 2: return read_fixed_bytes(reader, exe.file_id);
      default: return read_fixed_bytes(reader, exe.sha256);
    }
  });
  if (!ok) return std::unexpected(ok.error());
  return exe;
}

WireResult<ProcessLimits> read_process_limits(WireReader& reader) {
  ProcessLimits limits;
  uint64_t* fields[] = {&limits.timeout_ms, &limits.stdout_bytes, &limits.stderr_bytes, &limits.memory_bytes,
                        &limits.cpu_time_ms};
  auto ok = read_record(reader, {"ProcessLimits", kLimitsKeys, 0, true},
                        [&](size_t i) { return assign(reader.read_u64(), *fields[i]); });
  if (!ok) return std::unexpected(ok.error());
  return limits;
}

WireResult<ProcessSecurityPolicy> read_security_policy(WireReader& reader) {
  ProcessSecurityPolicy policy;
  bool* flags[] = {&policy.stdin_closed, &policy.network_denied, &policy.elevation_denied, &policy.ui_access_denied,
                   &policy.job_kill_on_close};
  auto ok = read_record(reader, {"ProcessSecurityPolicy", kPolicyKeys, 0, true}, [&](size_t i) -> WireResult<void> {
    if (i == 0) return assign(read_token_mode(reader), policy.token);
    if (i == 1) return assign(read_environment_profile(reader), policy.environment);
    if (i <= 6) return assign(reader.read_bool(), *flags[i - 2]);
    if (i == 7) return assign(reader.read_u32(), policy.active_process_limit);
    return assign(reader.read_u32(), policy.concurrent_broker_limit);
  });
  if (!ok) return std::unexpected(ok.error());
  return policy;
}

WireResult<std::set<int32_t>> read_exit_codes(WireReader& reader) {
  const char first = reader.peek();
  if (first != '[') {
    if (first == '\0') return wire_error(WireErrorKind::UnexpectedEnd, "exit code list expected");
    return wire_error(WireErrorKind::InvalidType, "exit code list expected");
  }
  if (auto ok = reader.open('['); !ok) return std::unexpected(ok.error());
  std::set<int32_t> codes;
  if (reader.peek() != ']') {
    while (true) {
      auto code = reader.read_i32();
      if (!code) return std::unexpected(code.error());
      codes.insert(*code);
      if (reader.peek() != ',') break;
      if (auto ok = reader.expect(','); !ok) return std::unexpected(ok.error());
    }
  }
  if (auto ok = reader.expect(']'); !ok) return std::unexpected(ok.error());
  reader.close_level();
  return codes;
}

WireResult<ProcessRequest> read_process_request(WireReader& reader) {
  ProcessRequest request;
  auto ok = read_record(reader, {"ProcessRequest", kRequestKeys, 0, true}, [&](size_t i) -> WireResult<void> {
    switch (i) {
      case 0: return assign(read_executable_identity(reader), request.executable);
      case 1: return assign(reader.read_string_list(), request.arguments);
      case 2: return assign(reader.read_string(), request.working_directory);
      case 3: return assign(read_process_limits(reader), request.limits);
      default: return assign(read_exit_codes(reader), request.allowed_exit_codes);
    }
  });
  if (!ok) return std::unexpected(ok.error());
  return request;
}

WireResult<BrokerEnvelope> read_broker_envelope(WireReader& reader) {
  BrokerEnvelope e;
  auto ok = read_record(reader, {"BrokerEnvelope", kEnvelopeKeys, 0, true}, [&](size_t i) -> WireResult<void> {
    switch (i) {
      case 0: return assign(reader.read_u32(), e.protocol_version);
      case 1: return assign(reader.read_string(), e.definition_hash);
      case 2: return assign(reader.read_string(), e.request_hash);
      case 3: return assign(read_capability(reader), e.capability);
      case 4: return assign(read_launch_kind(reader), e.launch_kind);
      case 5: return read_fixed_bytes(reader, e.consent_epoch);
      case 6: return read_fixed_bytes(reader, e.nonce);
      case 7: return assign(reader.read_u64(), e.expires_at_monotonic_ms);
      default: return assign(reader.read_u64(), e.execution_deadline_monotonic_ms);
    }
  });
  if (!ok) return std::unexpected(ok.error());
  return e;
}

WireResult<ExecutionWire> read_execution_wire(WireReader& reader) {
  ExecutionWire wire;
  auto ok = read_record(reader, {"ExecutionWire", kWireKeys}, [&](size_t i) -> WireResult<void> {
    if (i == 0) return assign(read_process_request(reader), wire.request);
    if (i == 1) return assign(read_broker_envelope(reader), wire.envelope);
    return assign(read_security_policy(reader), wire.security);
  });
  if (!ok) return std::unexpected(ok.error());
  return wire;
}

WireResult<AuthenticatedRequestFrame> read_auth_frame(WireReader& reader) {
  AuthenticatedRequestFrame frame;
  auto ok = read_record(reader, {"AuthenticatedRequestFrame", kAuthKeys}, [&](size_t i) -> WireResult<void> {
    switch (i) {
      case 0: return assign(reader.read_string(), frame.schema);
      case 1: return assign(read_peer_identity(reader), frame.client);
      case 2: return assign(read_peer_identity(reader), frame.broker);
      case 3: return assign(reader.read_string(), frame.challenge_hex);
      case 4: return assign(reader.read_string(), frame.canonical_request_sha256);
      case 5: return assign(reader.read_string(), frame.binding_sha256);
      default: return assign(reader.read_u64(), frame.expires_at_monotonic_ms);
    }
  });
  if (!ok) return std::unexpected(ok.error());
  return frame;
}

WireResult<ProcessExecutionReceipt> read_receipt(WireReader& reader) {
  ProcessExecutionReceipt r;
  bool* leading[] = {&r.job_assigned_before_launch, &r.token_policy_enforced, &r.non_elevated, &r.stdin_closed,
                     &r.environment_policy_enforced, &r.resource_limits_enforced, &r.termination_succeeded,
                     &r.active_processes_zero};
  bool* trailing[] = {&r.timed_out, &r.cancelled, &r.output_overflow};
  const WireRecordShape shape{"ProcessExecutionReceipt", kReceiptKeys, uint64_t{1} << 11, true};
  auto ok = read_record(reader, shape, [&](size_t i) -> WireResult<void> {
    if (i < 8) return assign(reader.read_bool(), *leading[i]);
    if (i == 8) return assign(reader.read_u64(), r.stdout_bytes);
    if (i == 9) return assign(reader.read_byte_list(), r.stdout_data);
    if (i == 10) return assign(reader.read_u64(), r.stderr_bytes);
    if (i == 11) return read_nullable(reader, r.exit_code, [](WireReader& rd) { return rd.read_i32(); });
    return assign(reader.read_bool(), *trailing[i - 12]);
  });
  if (!ok) return std::unexpected(ok.error());
  return r;
}

WireResult<ReadyPacket> read_ready(WireReader& reader) {
  ReadyPacket packet;
  auto ok = read_record(reader, {"ReadyPacket", kReadyKeys}, [&](size_t i) -> WireResult<void> {
    if (i == 0) return assign(reader.read_string(), packet.schema);
    if (i == 1) return assign(reader.read_string(), packet.challenge_hex);
    return assign(reader.read_u64(), packet.ready_at_monotonic_ms);
  });
  if (!ok) return std::unexpected(ok.error());
  return packet;
}

WireResult<RequestPacket> read_request(WireReader& reader) {
  RequestPacket packet;
  auto ok = read_record(reader, {"RequestPacket", kRequestPacketKeys}, [&](size_t i) -> WireResult<void> {
    if (i == 0) return assign(read_auth_frame(reader), packet.auth);
    return assign(read_execution_wire(reader), packet.execution);
  });
  if (!ok) return std::unexpected(ok.error());
  return packet;
}

WireResult<ControlPacket> read_control(WireReader& reader) {
  ControlPacket packet;
  auto ok = read_record(reader, {"ControlPacket", kControlKeys}, [&](size_t i) -> WireResult<void> {
    if (i == 0) return assign(reader.read_string(), packet.schema);
    if (i == 1) return assign(reader.read_string(), packet.canonical_request_sha256);
    return assign(reader.read_bool(), packet.cancel);
  });
  if (!ok) return std::unexpected(ok.error());
  return packet;
}

WireResult<ResponsePacket> read_response(WireReader& reader) {
  ResponsePacket packet;
  auto ok = read_record(reader, {"ResponsePacket", kResponseKeys, 0b1100}, [&](size_t i) -> WireResult<void> {
    if (i == 0) return assign(reader.read_string(), packet.schema);
    if (i == 1) return assign(reader.read_string(), packet.canonical_request_sha256);
    if (i == 3) return read_optional_string(reader, packet.error_code);
    return read_nullable(reader, packet.receipt, read_receipt);
  });
  if (!ok) return std::unexpected(ok.error());
  return packet;
}

}  // namespace

void append_peer_identity(std::string& out, const PeerIdentity& identity) {
  CompactObject peer(out);
  peer.number("processId", identity.process_id);
  peer.number("creationTime100ns", identity.creation_time_100ns);
  peer.number("sessionId", identity.session_id);
  peer.text("userSid", identity.user_sid);
  peer.text("imageSha256", identity.image_sha256);
  peer.close();
}

std::string encode_ready_packet(const ReadyPacket& packet) {
  std::string out;
  CompactObject ready(out);
  ready.text("schema", packet.schema);
  ready.text("challengeHex", packet.challenge_hex);
  ready.number("readyAtMonotonicMs", packet.ready_at_monotonic_ms);
  ready.close();
  return out;
}

std::optional<std::string> encode_execution_wire(const ExecutionWire& wire) {
  std::string out;
  if (!append_execution_wire(out, wire)) return std::nullopt;
  return out;
}

std::optional<std::string> encode_request_packet(const RequestPacket& packet) {
  std::string out;
  CompactObject request(out);
  {
    const AuthenticatedRequestFrame& a = packet.auth;
    CompactObject auth(request.key("auth"));
    auth.text("schema", a.schema);
    append_peer_identity(auth.key("client"), a.client);
    append_peer_identity(auth.key("broker"), a.broker);
    auth.text("challengeHex", a.challenge_hex);
    auth.text("canonicalRequestSha256", a.canonical_request_sha256);
    auth.text("bindingSha256", a.binding_sha256);
    auth.number("expiresAtMonotonicMs", a.expires_at_monotonic_ms);
    auth.close();
  }
  if (!append_execution_wire(request.key("execution"), packet.execution)) return std::nullopt;
  request.close();
  return out;
}

std::string encode_control_packet(const ControlPacket& packet) {
  std::string out;
  CompactObject control(out);
  control.text("schema", packet.schema);
  control.text("canonicalRequestSha256", packet.canonical_request_sha256);
  control.flag("cancel", packet.cancel);
  control.close();
  return out;
}

std::string encode_response_packet(const ResponsePacket& packet) {
  std::string out;
  CompactObject response(out);
  response.text("schema", packet.schema);
  response.text("canonicalRequestSha256", packet.canonical_request_sha256);
  if (packet.receipt) {
    append_receipt(response.key("receipt"), *packet.receipt);
  } else {
    response.key("receipt") += "null";
  }
  append_optional_json_string(response.key("errorCode"), packet.error_code);
  response.close();
  return out;
}

WireResult<ReadyPacket> decode_ready_packet(std::string_view message) {
  return decode_whole_message<ReadyPacket>(message, read_ready);
}
WireResult<RequestPacket> decode_request_packet(std::string_view message) {
  return decode_whole_message<RequestPacket>(message, read_request);
}
WireResult<ControlPacket> decode_control_packet(std::string_view message) {
  return decode_whole_message<ControlPacket>(message, read_control);
}
WireResult<ResponsePacket> decode_response_packet(std::string_view message) {
  return decode_whole_message<ResponsePacket>(message, read_response);
}

size_t receipt_output_that_fits(const ResponsePacket& packet_without_output, std::span<const std::byte> output) {
  // Each kept byte adds its decimal digits and, after the first, a comma.
  // The output count itself may grow by up to 20 digits.
  const size_t base = encode_response_packet(packet_without_output).size() + 20;
  if (base > kResponsePacketMaxBytes) return 0;
  size_t room = kResponsePacketMaxBytes - base;
  size_t kept = 0;
  for (const std::byte b : output) {
    const unsigned value = std::to_integer<unsigned>(b);
    const size_t cost = (value >= 100 ? 3 : value >= 10 ? 2 : 1) + (kept > 0 ? 1 : 0);
    if (cost > room) break;
    room -= cost;
    ++kept;
  }
  return kept;
}

}  // namespace rararodar
