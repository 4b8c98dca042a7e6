/*
 * Converts the broker exchange's packets to JSON text and back. Encoding nests JsonObjectWriter
 * objects over one output string; decoding runs a tree of small readers, each binding keys to the
 * fields of a local struct through JsonRecordMap and returning that struct or the first error.
 * Writers and readers must agree on key names and value forms, so a field is changed in both
 * halves together. append_peer_identity also feeds the binding digest, which makes its exact bytes
 * matter, and receipt_output_that_fits measures output with the response encoder itself.
 */
#include "macro/channel/broker_packet.h"

#include "common/json_writing.h"
#include "common/try.h"
#include "common/utf.h"

#include <algorithm>

namespace rararodar {
namespace {

// --- writing -------------------------------------------------------------------------------------------

bool append_execution_wire(std::string& out, const ExecutionWire& wire) {
  const ProcessRequest& request = wire.request;
  // Both paths are checked before the first byte is written, so a false return leaves out as it
  // was.
  if (!is_valid_utf8(request.executable.final_path) || !is_valid_utf8(request.working_directory)) return false;
  JsonObjectWriter top(out);
  {
    // key returns the string that the value is appended to, and the nested writer goes on in it.
    // Each inner object is therefore closed before its parent writes another key.
    JsonObjectWriter req(top.key("request"));
    {
      JsonObjectWriter exe(req.key("executable"));
      exe.field("final_path", request.executable.final_path);
      exe.field("volume_serial", request.executable.volume_serial);
      exe.field("file_id", request.executable.file_id);
      exe.field("sha256", request.executable.sha256);
      exe.close();
    }
    req.field("arguments", request.arguments);
    req.field("working_directory", request.working_directory);
    {
      JsonObjectWriter limits(req.key("limits"));
      limits.field("timeout_ms", request.limits.timeout_ms);
      limits.field("stdout_bytes", request.limits.stdout_bytes);
      limits.field("stderr_bytes", request.limits.stderr_bytes);
      limits.field("memory_bytes", request.limits.memory_bytes);
      limits.field("cpu_time_ms", request.limits.cpu_time_ms);
      limits.close();
    }
    // The codes are written by hand as a JSON list: {3, 0} gives [0,3] because the set is sorted,
    // and an empty set gives []. read_exit_codes is the matching reader.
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
    JsonObjectWriter env(top.key("envelope"));
    env.field("protocol_version", e.protocol_version);
    env.field("definition_hash", e.definition_hash);
    env.field("request_hash", e.request_hash);
    // Enumerations travel as their wire names, not as numbers, so reordering the enumerators does
    // not alter the message. read_capability and read_launch_kind turn the names back.
    env.field("capability", wire_name(e.capability));
    env.field("launch_kind", wire_name(e.launch_kind));
    env.field("consent_epoch", e.consent_epoch);
    env.field("nonce", e.nonce);
    env.field("expires_at_monotonic_ms", e.expires_at_monotonic_ms);
    env.field("execution_deadline_monotonic_ms", e.execution_deadline_monotonic_ms);
    env.close();
  }
  {
    const ProcessSecurityPolicy& s = wire.security;
    JsonObjectWriter sec(top.key("security"));
    sec.field("token", wire_name(s.token));
    sec.field("environment", wire_name(s.environment));
    sec.field("stdin_closed", s.stdin_closed);
    sec.field("network_denied", s.network_denied);
    sec.field("elevation_denied", s.elevation_denied);
    sec.field("ui_access_denied", s.ui_access_denied);
    sec.field("job_kill_on_close", s.job_kill_on_close);
    sec.field("active_process_limit", s.active_process_limit);
    sec.field("concurrent_broker_limit", s.concurrent_broker_limit);
    sec.close();
  }
  top.close();
  return true;
}

// Standard output travels as its bytes next to a count, standard error as a count alone.
// receipt_output_that_fits relies on stdout being a list of decimal numbers, so another encoding
// for that field means changing its cost formula too.
void append_receipt(std::string& out, const ProcessExecutionReceipt& r) {
  JsonObjectWriter receipt(out);
  receipt.field("job_assigned_before_launch", r.job_assigned_before_launch);
  receipt.field("token_policy_enforced", r.token_policy_enforced);
  receipt.field("non_elevated", r.non_elevated);
  receipt.field("stdin_closed", r.stdin_closed);
  receipt.field("environment_policy_enforced", r.environment_policy_enforced);
  receipt.field("resource_limits_enforced", r.resource_limits_enforced);
  receipt.field("termination_succeeded", r.termination_succeeded);
  receipt.field("active_processes_zero", r.active_processes_zero);
  receipt.field("stdout_bytes", r.stdout_bytes);
  receipt.field("stdout", r.stdout_data);
  receipt.field("stderr_bytes", r.stderr_bytes);
  receipt.field("exit_code", r.exit_code);
  receipt.field("timed_out", r.timed_out);
  receipt.field("cancelled", r.cancelled);
  receipt.field("output_overflow", r.output_overflow);
  receipt.close();
}

// --- reading -------------------------------------------------------------------------------------------

template <size_t N>
[[nodiscard]] JsonRecordResult<void> read_fixed_bytes(JsonRecordReader& reader, std::array<std::byte, N>& target) {
  // A zero character from peek is taken as the end of the input, which lets a message that was cut
  // short be told from one holding a value of the wrong type.
  const char first = reader.peek();
  if (first != '[') {
    if (first == '\0') return json_record_error(JsonRecordErrorKind::UnexpectedEnd, "byte array expected");
    return json_record_error(JsonRecordErrorKind::InvalidType, "byte array expected");
  }
  const auto bytes = RARARODAR_TRY(reader.read_byte_list());
  // The count must match before the copy, because target has room for exactly N bytes. A file_id
  // of 15 numbers fails with InvalidLength and leaves target untouched.
  if (bytes.size() != N) {
    return json_record_error(JsonRecordErrorKind::InvalidLength,
                             "expected " + std::to_string(N) + " bytes, got " + std::to_string(bytes.size()));
  }
  std::copy(bytes.begin(), bytes.end(), target.begin());
  return {};
}

[[nodiscard]] JsonRecordResult<PeerIdentity> read_peer_identity(JsonRecordReader& reader) {
  // The map writes into peer through the references bound here, so peer has to outlive map.read().
  // The keys are those of append_peer_identity. No policy for undeclared keys is set, unlike in
  // the readers that ask for them to be skipped.
  PeerIdentity peer;
  JsonRecordMap map(reader, "PeerIdentity");
  map.field("processId", peer.process_id)
      .field("creationTime100ns", peer.creation_time_100ns)
      .field("sessionId", peer.session_id)
      .field("userSid", peer.user_sid)
      .field("imageSha256", peer.image_sha256);
  RARARODAR_TRY(map.read());
  return peer;
}

[[nodiscard]] JsonRecordResult<ExecutableIdentity> read_executable_identity(JsonRecordReader& reader) {
  // The two byte arrays need field_with because their length is part of the type. The lambdas hold
  // reader and exe by reference, which is fine as both live until map.read() has returned.
  // Undeclared keys are skipped, so a sender may add keys without failing this reader.
  ExecutableIdentity exe;
  JsonRecordMap map(reader, "ExecutableIdentity");
  map.field("final_path", exe.final_path)
      .field("volume_serial", exe.volume_serial)
      .field_with("file_id", [&] { return read_fixed_bytes(reader, exe.file_id); })
      .field_with("sha256", [&] { return read_fixed_bytes(reader, exe.sha256); })
      .undeclared_keys(UndeclaredKeys::Skipped);
  RARARODAR_TRY(map.read());
  return exe;
}

[[nodiscard]] JsonRecordResult<ProcessLimits> read_process_limits(JsonRecordReader& reader) {
  // The numbers are taken as they come: zero or a very large limit decodes like any other, and the
  // range is for the receiver to judge.
  ProcessLimits limits;
  JsonRecordMap map(reader, "ProcessLimits");
  map.field("timeout_ms", limits.timeout_ms)
      .field("stdout_bytes", limits.stdout_bytes)
      .field("stderr_bytes", limits.stderr_bytes)
      .field("memory_bytes", limits.memory_bytes)
      .field("cpu_time_ms", limits.cpu_time_ms)
      .undeclared_keys(UndeclaredKeys::Skipped);
  RARARODAR_TRY(map.read());
  return limits;
}

[[nodiscard]] JsonRecordResult<ProcessSecurityPolicy> read_security_policy(JsonRecordReader& reader) {
  // This yields whatever combination of settings the message states. It is not compared here with
  // security_policy_for, which gives the policy expected for a launch kind.
  ProcessSecurityPolicy policy;
  JsonRecordMap map(reader, "ProcessSecurityPolicy");
  map.field("token", policy.token, read_token_mode)
      .field("environment", policy.environment, read_environment_profile)
      .field("stdin_closed", policy.stdin_closed)
      .field("network_denied", policy.network_denied)
      .field("elevation_denied", policy.elevation_denied)
      .field("ui_access_denied", policy.ui_access_denied)
      .field("job_kill_on_close", policy.job_kill_on_close)
      .field("active_process_limit", policy.active_process_limit)
      .field("concurrent_broker_limit", policy.concurrent_broker_limit)
      .undeclared_keys(UndeclaredKeys::Skipped);
  RARARODAR_TRY(map.read());
  return policy;
}

[[nodiscard]] JsonRecordResult<std::set<int32_t>> read_exit_codes(JsonRecordReader& reader) {
  // As in read_fixed_bytes, an early end and a wrong type are reported as different errors before
  // anything is consumed.
  const char first = reader.peek();
  if (first != '[') {
    if (first == '\0') return json_record_error(JsonRecordErrorKind::UnexpectedEnd, "exit code list expected");
    return json_record_error(JsonRecordErrorKind::InvalidType, "exit code list expected");
  }
  RARARODAR_TRY(reader.open('['));
  std::set<int32_t> codes;
  // An empty list has to be caught before the loop, which begins by reading a number.
  if (reader.peek() != ']') {
    while (true) {
      auto code = RARARODAR_TRY(reader.read_i32());
      // Repeated codes collapse, so [1,1,0] gives the set {0, 1} and encodes again as [0,1].
      codes.insert(code);
      if (reader.peek() != ',') break;
      // After a comma the loop goes straight back to reading a number, so a trailing comma as in
      // [1,] is an error and does not end the list.
      RARARODAR_TRY(reader.expect(','));
    }
  }
  RARARODAR_TRY(reader.expect(']'));
  // This balances the open call above, since expect consumes the bracket alone. The error returns
  // skip it because they abandon the whole decode.
  reader.close_level();
  return codes;
}

[[nodiscard]] JsonRecordResult<ProcessRequest> read_process_request(JsonRecordReader& reader) {
  // Arguments keep their order from the message, which matters because canonical_request_digest
  // hashes them in sequence. The nested records go to their own readers, and an error in one ends
  // this read as well.
  ProcessRequest request;
  JsonRecordMap map(reader, "ProcessRequest");
  map.field("executable", request.executable, read_executable_identity)
      .field("arguments", request.arguments)
      .field("working_directory", request.working_directory)
      .field("limits", request.limits, read_process_limits)
      .field("allowed_exit_codes", request.allowed_exit_codes, read_exit_codes)
      .undeclared_keys(UndeclaredKeys::Skipped);
  RARARODAR_TRY(map.read());
  return request;
}

[[nodiscard]] JsonRecordResult<BrokerEnvelope> read_broker_envelope(JsonRecordReader& reader) {
  // consent_epoch and nonce must each hold exactly 16 numbers. The launch kind and the capability
  // are decoded separately, and no check here makes them agree as capability_of would.
  BrokerEnvelope e;
  JsonRecordMap map(reader, "BrokerEnvelope");
  map.field("protocol_version", e.protocol_version)
      .field("definition_hash", e.definition_hash)
      .field("request_hash", e.request_hash)
      .field("capability", e.capability, read_capability)
      .field("launch_kind", e.launch_kind, read_launch_kind)
      .field_with("consent_epoch", [&] { return read_fixed_bytes(reader, e.consent_epoch); })
      .field_with("nonce", [&] { return read_fixed_bytes(reader, e.nonce); })
      .field("expires_at_monotonic_ms", e.expires_at_monotonic_ms)
      .field("execution_deadline_monotonic_ms", e.execution_deadline_monotonic_ms)
      .undeclared_keys(UndeclaredKeys::Skipped);
  RARARODAR_TRY(map.read());
  return e;
}

[[nodiscard]] JsonRecordResult<ExecutionWire> read_execution_wire(JsonRecordReader& reader) {
  // Unlike the three records inside it, this level does not ask for undeclared keys to be skipped.
  ExecutionWire wire;
  JsonRecordMap map(reader, "ExecutionWire");
  map.field("request", wire.request, read_process_request)
      .field("envelope", wire.envelope, read_broker_envelope)
      .field("security", wire.security, read_security_policy);
  RARARODAR_TRY(map.read());
  return wire;
}

[[nodiscard]] JsonRecordResult<AuthenticatedRequestFrame> read_auth_frame(JsonRecordReader& reader) {
  // The frame comes back as sent: the schema, both digests, the challenge and the expiry are plain
  // values until verify_authenticated_request_frame has accepted them.
  AuthenticatedRequestFrame frame;
  JsonRecordMap map(reader, "AuthenticatedRequestFrame");
  map.field("schema", frame.schema)
      .field("client", frame.client, read_peer_identity)
      .field("broker", frame.broker, read_peer_identity)
      .field("challengeHex", frame.challenge_hex)
      .field("canonicalRequestSha256", frame.canonical_request_sha256)
      .field("bindingSha256", frame.binding_sha256)
      .field("expiresAtMonotonicMs", frame.expires_at_monotonic_ms);
  RARARODAR_TRY(map.read());
  return frame;
}

[[nodiscard]] JsonRecordResult<ProcessExecutionReceipt> read_receipt(JsonRecordReader& reader) {
  // exit_code is lenient in two ways: the key may be missing, or its value may be null, and both
  // leave the optional empty. The count in stdout_bytes is not compared with the length of stdout.
  ProcessExecutionReceipt r;
  JsonRecordMap map(reader, "ProcessExecutionReceipt");
  map.field("job_assigned_before_launch", r.job_assigned_before_launch)
      .field("token_policy_enforced", r.token_policy_enforced)
      .field("non_elevated", r.non_elevated)
      .field("stdin_closed", r.stdin_closed)
      .field("environment_policy_enforced", r.environment_policy_enforced)
      .field("resource_limits_enforced", r.resource_limits_enforced)
      .field("termination_succeeded", r.termination_succeeded)
      .field("active_processes_zero", r.active_processes_zero)
      .field("stdout_bytes", r.stdout_bytes)
      .field("stdout", r.stdout_data)
      .field("stderr_bytes", r.stderr_bytes)
      .field_with(
          "exit_code",
          [&] { return read_nullable(reader, r.exit_code, [](JsonRecordReader& rd) { return rd.read_i32(); }); },
          FieldPresence::Optional)
      .field("timed_out", r.timed_out)
      .field("cancelled", r.cancelled)
      .field("output_overflow", r.output_overflow)
      .undeclared_keys(UndeclaredKeys::Skipped);
  RARARODAR_TRY(map.read());
  return r;
}

[[nodiscard]] JsonRecordResult<ReadyPacket> read_ready(JsonRecordReader& reader) {
  ReadyPacket packet;
  JsonRecordMap map(reader, "ReadyPacket");
  map.field("schema", packet.schema)
      .field("challengeHex", packet.challenge_hex)
      .field("readyAtMonotonicMs", packet.ready_at_monotonic_ms);
  RARARODAR_TRY(map.read());
  return packet;
}

[[nodiscard]] JsonRecordResult<RequestPacket> read_request(JsonRecordReader& reader) {
  // The auth part and the execution part are decoded independently. Matching the digest in auth to
  // the request in execution is left to the caller, through canonical_request_digest.
  RequestPacket packet;
  JsonRecordMap map(reader, "RequestPacket");
  map.field("auth", packet.auth, read_auth_frame).field("execution", packet.execution, read_execution_wire);
  RARARODAR_TRY(map.read());
  return packet;
}

[[nodiscard]] JsonRecordResult<ControlPacket> read_control(JsonRecordReader& reader) {
  ControlPacket packet;
  JsonRecordMap map(reader, "ControlPacket");
  map.field("schema", packet.schema)
      .field("canonicalRequestSha256", packet.canonical_request_sha256)
      .field("cancel", packet.cancel);
  RARARODAR_TRY(map.read());
  return packet;
}

[[nodiscard]] JsonRecordResult<ResponsePacket> read_response(JsonRecordReader& reader) {
  // Receipt and error code may each be absent, and decoding does not insist on one or the other,
  // so a caller must test both before using them.
  ResponsePacket packet;
  JsonRecordMap map(reader, "ResponsePacket");
  map.field("schema", packet.schema)
      .field("canonicalRequestSha256", packet.canonical_request_sha256)
      .field("receipt", packet.receipt, read_receipt, FieldPresence::Optional)
      .field("errorCode", packet.error_code, FieldPresence::Optional);
  RARARODAR_TRY(map.read());
  return packet;
}

}  // namespace

// compute_binding_digest hashes this text. Renaming a key, reordering the fields or changing a
// number's form alters the binding, and two processes that differ in it reject each other's
// frames.
void append_peer_identity(std::string& out, const PeerIdentity& identity) {
  JsonObjectWriter peer(out);
  peer.field("processId", identity.process_id);
  peer.field("creationTime100ns", identity.creation_time_100ns);
  peer.field("sessionId", identity.session_id);
  peer.field("userSid", identity.user_sid);
  peer.field("imageSha256", identity.image_sha256);
  peer.close();
}

// With the ready schema, a 64-digit challenge and a 20-digit time, the compact text takes 168
// bytes, which is within the 256 of kReadyPacketMaxBytes. A new field has to fit in what remains.
std::string encode_ready_packet(const ReadyPacket& packet) {
  std::string out;
  JsonObjectWriter ready(out);
  ready.field("schema", packet.schema);
  ready.field("challengeHex", packet.challenge_hex);
  ready.field("readyAtMonotonicMs", packet.ready_at_monotonic_ms);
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
  JsonObjectWriter request(out);
  {
    const AuthenticatedRequestFrame& a = packet.auth;
    JsonObjectWriter auth(request.key("auth"));
    auth.field("schema", a.schema);
    // The peers are written by the same function that feeds the binding digest, so their wire form
    // and hashed form cannot drift apart.
    append_peer_identity(auth.key("client"), a.client);
    append_peer_identity(auth.key("broker"), a.broker);
    auth.field("challengeHex", a.challenge_hex);
    auth.field("canonicalRequestSha256", a.canonical_request_sha256);
    auth.field("bindingSha256", a.binding_sha256);
    auth.field("expiresAtMonotonicMs", a.expires_at_monotonic_ms);
    auth.close();
  }
  // The auth part is already in out when this fails, but out is local, so the caller gets nullopt
  // and never a half-written packet.
  if (!append_execution_wire(request.key("execution"), packet.execution)) return std::nullopt;
  request.close();
  return out;
}

std::string encode_control_packet(const ControlPacket& packet) {
  std::string out;
  JsonObjectWriter control(out);
  control.field("schema", packet.schema);
  control.field("canonicalRequestSha256", packet.canonical_request_sha256);
  control.field("cancel", packet.cancel);
  control.close();
  return out;
}

std::string encode_response_packet(const ResponsePacket& packet) {
  std::string out;
  JsonObjectWriter response(out);
  response.field("schema", packet.schema);
  response.field("canonicalRequestSha256", packet.canonical_request_sha256);
  // The receipt key is written in both cases, with null standing for no receipt, so the set of
  // keys does not depend on the outcome.
  if (packet.receipt) {
    append_receipt(response.key("receipt"), *packet.receipt);
  } else {
    response.key("receipt") += "null";
  }
  response.field("errorCode", packet.error_code);
  response.close();
  return out;
}

// The four decoders differ just in the record type and the reader they pass on. They apply no
// length limit of their own; the limits in the header are for whoever receives the message.
JsonRecordResult<ReadyPacket> decode_ready_packet(std::string_view message) {
  return read_whole_json<ReadyPacket>(message, read_ready);
}
JsonRecordResult<RequestPacket> decode_request_packet(std::string_view message) {
  return read_whole_json<RequestPacket>(message, read_request);
}
JsonRecordResult<ControlPacket> decode_control_packet(std::string_view message) {
  return read_whole_json<ControlPacket>(message, read_control);
}
JsonRecordResult<ResponsePacket> decode_response_packet(std::string_view message) {
  return read_whole_json<ResponsePacket>(message, read_response);
}

size_t receipt_output_that_fits(const ResponsePacket& packet_without_output, std::span<const std::byte> output) {
  // Each kept byte adds its decimal digits and, after the first, a comma.
  // The output count itself may grow by up to 20 digits.
  const size_t base = encode_response_packet(packet_without_output).size() + 20;
  // Without this test the unsigned subtraction below would wrap to a huge room.
  if (base > kResponsePacketMaxBytes) return 0;
  size_t room = kResponsePacketMaxBytes - base;
  size_t kept = 0;
  for (const std::byte b : output) {
    const unsigned value = std::to_integer<unsigned>(b);
    // Bytes 7, 42 and 200 cost 1, 3 and 4, together the 8 characters of 7,42,200. With a room of
    // 5, the first two fit and leave 1, so 2 is returned.
    const size_t cost = (value >= 100 ? 3 : value >= 10 ? 2 : 1) + (kept > 0 ? 1 : 0);
    // Stopping at the first byte that does not fit, even if a later one is shorter, keeps the
    // result a count of leading bytes. If the encoded packet takes 400 bytes, the room is 523868,
    // enough for 130967 three-digit bytes.
    if (cost > room) break;
    room -= cost;
    ++kept;
  }
  return kept;
}

}  // namespace rararodar
