#include "macro/channel/broker_packet.h"

#include "macro/channel/compact_json.h"
#include "common/named_fields.h"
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

WireResult<PeerIdentity> read_peer_identity(WireReader& reader) {
  PeerIdentity peer;
  const NamedFields<WireResult<void>, 5> fields({{
      {"processId", [&] { return assign(reader.read_u32(), peer.process_id); }},
      {"creationTime100ns", [&] { return assign(reader.read_u64(), peer.creation_time_100ns); }},
      {"sessionId", [&] { return assign(reader.read_u32(), peer.session_id); }},
      {"userSid", [&] { return assign(reader.read_string(), peer.user_sid); }},
      {"imageSha256", [&] { return assign(reader.read_string(), peer.image_sha256); }},
  }});
  auto ok = read_record(reader, {"PeerIdentity", fields.keys()}, fields.reader());
  if (!ok) return std::unexpected(ok.error());
  return peer;
}

WireResult<ExecutableIdentity> read_executable_identity(WireReader& reader) {
  ExecutableIdentity exe;
  const NamedFields<WireResult<void>, 4> fields({{
      {"final_path", [&] { return assign(reader.read_string(), exe.final_path); }},
      {"volume_serial", [&] { return assign(reader.read_u64(), exe.volume_serial); }},
      {"file_id", [&] { return read_fixed_bytes(reader, exe.file_id); }},
      {"sha256", [&] { return read_fixed_bytes(reader, exe.sha256); }},
  }});
  auto ok = read_record(reader, {"ExecutableIdentity", fields.keys(), 0, true}, fields.reader());
  if (!ok) return std::unexpected(ok.error());
  return exe;
}

WireResult<ProcessLimits> read_process_limits(WireReader& reader) {
  ProcessLimits limits;
  const NamedFields<WireResult<void>, 5> fields({{
      {"timeout_ms", [&] { return assign(reader.read_u64(), limits.timeout_ms); }},
      {"stdout_bytes", [&] { return assign(reader.read_u64(), limits.stdout_bytes); }},
      {"stderr_bytes", [&] { return assign(reader.read_u64(), limits.stderr_bytes); }},
      {"memory_bytes", [&] { return assign(reader.read_u64(), limits.memory_bytes); }},
      {"cpu_time_ms", [&] { return assign(reader.read_u64(), limits.cpu_time_ms); }},
  }});
  auto ok = read_record(reader, {"ProcessLimits", fields.keys(), 0, true}, fields.reader());
  if (!ok) return std::unexpected(ok.error());
  return limits;
}

WireResult<ProcessSecurityPolicy> read_security_policy(WireReader& reader) {
  ProcessSecurityPolicy policy;
  const NamedFields<WireResult<void>, 9> fields({{
      {"token", [&] { return assign(read_token_mode(reader), policy.token); }},
      {"environment", [&] { return assign(read_environment_profile(reader), policy.environment); }},
      {"stdin_closed", [&] { return assign(reader.read_bool(), policy.stdin_closed); }},
      {"network_denied", [&] { return assign(reader.read_bool(), policy.network_denied); }},
      {"elevation_denied", [&] { return assign(reader.read_bool(), policy.elevation_denied); }},
      {"ui_access_denied", [&] { return assign(reader.read_bool(), policy.ui_access_denied); }},
      {"job_kill_on_close", [&] { return assign(reader.read_bool(), policy.job_kill_on_close); }},
      {"active_process_limit", [&] { return assign(reader.read_u32(), policy.active_process_limit); }},
      {"concurrent_broker_limit", [&] { return assign(reader.read_u32(), policy.concurrent_broker_limit); }},
  }});
  auto ok = read_record(reader, {"ProcessSecurityPolicy", fields.keys(), 0, true}, fields.reader());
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
  const NamedFields<WireResult<void>, 5> fields({{
      {"executable", [&] { return assign(read_executable_identity(reader), request.executable); }},
      {"arguments", [&] { return assign(reader.read_string_list(), request.arguments); }},
      {"working_directory", [&] { return assign(reader.read_string(), request.working_directory); }},
      {"limits", [&] { return assign(read_process_limits(reader), request.limits); }},
      {"allowed_exit_codes", [&] { return assign(read_exit_codes(reader), request.allowed_exit_codes); }},
  }});
  auto ok = read_record(reader, {"ProcessRequest", fields.keys(), 0, true}, fields.reader());
  if (!ok) return std::unexpected(ok.error());
  return request;
}

WireResult<BrokerEnvelope> read_broker_envelope(WireReader& reader) {
  BrokerEnvelope e;
  const NamedFields<WireResult<void>, 9> fields({{
      {"protocol_version", [&] { return assign(reader.read_u32(), e.protocol_version); }},
      {"definition_hash", [&] { return assign(reader.read_string(), e.definition_hash); }},
      {"request_hash", [&] { return assign(reader.read_string(), e.request_hash); }},
      {"capability", [&] { return assign(read_capability(reader), e.capability); }},
      {"launch_kind", [&] { return assign(read_launch_kind(reader), e.launch_kind); }},
      {"consent_epoch", [&] { return read_fixed_bytes(reader, e.consent_epoch); }},
      {"nonce", [&] { return read_fixed_bytes(reader, e.nonce); }},
      {"expires_at_monotonic_ms", [&] { return assign(reader.read_u64(), e.expires_at_monotonic_ms); }},
      {"execution_deadline_monotonic_ms", [&] { return assign(reader.read_u64(), e.execution_deadline_monotonic_ms); }},
  }});
  auto ok = read_record(reader, {"BrokerEnvelope", fields.keys(), 0, true}, fields.reader());
  if (!ok) return std::unexpected(ok.error());
  return e;
}

WireResult<ExecutionWire> read_execution_wire(WireReader& reader) {
  ExecutionWire wire;
  const NamedFields<WireResult<void>, 3> fields({{
      {"request", [&] { return assign(read_process_request(reader), wire.request); }},
      {"envelope", [&] { return assign(read_broker_envelope(reader), wire.envelope); }},
      {"security", [&] { return assign(read_security_policy(reader), wire.security); }},
  }});
  auto ok = read_record(reader, {"ExecutionWire", fields.keys()}, fields.reader());
  if (!ok) return std::unexpected(ok.error());
  return wire;
}

WireResult<AuthenticatedRequestFrame> read_auth_frame(WireReader& reader) {
  AuthenticatedRequestFrame frame;
  const NamedFields<WireResult<void>, 7> fields({{
      {"schema", [&] { return assign(reader.read_string(), frame.schema); }},
      {"client", [&] { return assign(read_peer_identity(reader), frame.client); }},
      {"broker", [&] { return assign(read_peer_identity(reader), frame.broker); }},
      {"challengeHex", [&] { return assign(reader.read_string(), frame.challenge_hex); }},
      {"canonicalRequestSha256", [&] { return assign(reader.read_string(), frame.canonical_request_sha256); }},
      {"bindingSha256", [&] { return assign(reader.read_string(), frame.binding_sha256); }},
      {"expiresAtMonotonicMs", [&] { return assign(reader.read_u64(), frame.expires_at_monotonic_ms); }},
  }});
  auto ok = read_record(reader, {"AuthenticatedRequestFrame", fields.keys()}, fields.reader());
  if (!ok) return std::unexpected(ok.error());
  return frame;
}

WireResult<ProcessExecutionReceipt> read_receipt(WireReader& reader) {
  ProcessExecutionReceipt r;
  const NamedFields<WireResult<void>, 15> fields({{
      {"job_assigned_before_launch", [&] { return assign(reader.read_bool(), r.job_assigned_before_launch); }},
      {"token_policy_enforced", [&] { return assign(reader.read_bool(), r.token_policy_enforced); }},
      {"non_elevated", [&] { return assign(reader.read_bool(), r.non_elevated); }},
      {"stdin_closed", [&] { return assign(reader.read_bool(), r.stdin_closed); }},
      {"environment_policy_enforced", [&] { return assign(reader.read_bool(), r.environment_policy_enforced); }},
      {"resource_limits_enforced", [&] { return assign(reader.read_bool(), r.resource_limits_enforced); }},
      {"termination_succeeded", [&] { return assign(reader.read_bool(), r.termination_succeeded); }},
      {"active_processes_zero", [&] { return assign(reader.read_bool(), r.active_processes_zero); }},
      {"stdout_bytes", [&] { return assign(reader.read_u64(), r.stdout_bytes); }},
      {"stdout", [&] { return assign(reader.read_byte_list(), r.stdout_data); }},
      {"stderr_bytes", [&] { return assign(reader.read_u64(), r.stderr_bytes); }},
      {"exit_code", [&] { return read_nullable(reader, r.exit_code, [](WireReader& rd) { return rd.read_i32(); }); },
       FieldPresence::Optional},
      {"timed_out", [&] { return assign(reader.read_bool(), r.timed_out); }},
      {"cancelled", [&] { return assign(reader.read_bool(), r.cancelled); }},
      {"output_overflow", [&] { return assign(reader.read_bool(), r.output_overflow); }},
  }});
  const WireRecordShape shape{"ProcessExecutionReceipt", fields.keys(), fields.optional_mask(), true};
  auto ok = read_record(reader, shape, fields.reader());
  if (!ok) return std::unexpected(ok.error());
  return r;
}

WireResult<ReadyPacket> read_ready(WireReader& reader) {
  ReadyPacket packet;
  const NamedFields<WireResult<void>, 3> fields({{
      {"schema", [&] { return assign(reader.read_string(), packet.schema); }},
      {"challengeHex", [&] { return assign(reader.read_string(), packet.challenge_hex); }},
      {"readyAtMonotonicMs", [&] { return assign(reader.read_u64(), packet.ready_at_monotonic_ms); }},
  }});
  auto ok = read_record(reader, {"ReadyPacket", fields.keys()}, fields.reader());
  if (!ok) return std::unexpected(ok.error());
  return packet;
}

WireResult<RequestPacket> read_request(WireReader& reader) {
  RequestPacket packet;
  const NamedFields<WireResult<void>, 2> fields({{
      {"auth", [&] { return assign(read_auth_frame(reader), packet.auth); }},
      {"execution", [&] { return assign(read_execution_wire(reader), packet.execution); }},
  }});
  auto ok = read_record(reader, {"RequestPacket", fields.keys()}, fields.reader());
  if (!ok) return std::unexpected(ok.error());
  return packet;
}

WireResult<ControlPacket> read_control(WireReader& reader) {
  ControlPacket packet;
  const NamedFields<WireResult<void>, 3> fields({{
      {"schema", [&] { return assign(reader.read_string(), packet.schema); }},
      {"canonicalRequestSha256", [&] { return assign(reader.read_string(), packet.canonical_request_sha256); }},
      {"cancel", [&] { return assign(reader.read_bool(), packet.cancel); }},
  }});
  auto ok = read_record(reader, {"ControlPacket", fields.keys()}, fields.reader());
  if (!ok) return std::unexpected(ok.error());
  return packet;
}

WireResult<ResponsePacket> read_response(WireReader& reader) {
  ResponsePacket packet;
  const NamedFields<WireResult<void>, 4> fields({{
      {"schema", [&] { return assign(reader.read_string(), packet.schema); }},
      {"canonicalRequestSha256", [&] { return assign(reader.read_string(), packet.canonical_request_sha256); }},
      {"receipt", [&] { return read_nullable(reader, packet.receipt, read_receipt); }, FieldPresence::Optional},
      {"errorCode", [&] { return read_optional_string(reader, packet.error_code); }, FieldPresence::Optional},
  }});
  auto ok = read_record(reader, {"ResponsePacket", fields.keys(), fields.optional_mask()}, fields.reader());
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
