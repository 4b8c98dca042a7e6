#include "macro/channel/script_worker_frames.h"

#include "macro/channel/compact_json.h"
#include "common/named_fields.h"
#include "common/secret_buffer.h"
#include "macro/channel/host_session.h"

namespace rararodar {

RpcBootstrap::~RpcBootstrap() { secure_wipe(secret_hex.data(), secret_hex.size()); }

namespace {

WireResult<RpcBootstrap> read_rpc_bootstrap(WireReader& reader) {
  RpcBootstrap rpc;
  const NamedFields<WireResult<void>, 5> fields({{
      {"secretHex", [&] { return assign(reader.read_string(), rpc.secret_hex); }},
      {"launchId", [&] { return assign(reader.read_string(), rpc.launch_id); }},
      {"requestId", [&] { return assign(reader.read_u64(), rpc.request_id); }},
      {"parentProcessId", [&] { return assign(reader.read_u32(), rpc.parent_process_id); }},
      {"binding", [&] { return assign(read_host_binding(reader), rpc.binding); }},
  }});
  auto ok = read_record(reader, {"RpcBootstrap", fields.keys()}, fields.reader());
  if (!ok) return std::unexpected(ok.error());
  return rpc;
}

WireResult<ScriptRequest> read_script_request(WireReader& reader) {
  ScriptRequest request;
  const NamedFields<WireResult<void>, 5> fields({{
      {"schema", [&] { return assign(reader.read_string(), request.schema); }},
      {"requestId", [&] { return assign(reader.read_string(), request.request_id); }},
      {"script", [&] { return assign(reader.read_string(), request.script); }},
      {"input", [&] { return assign(reader.read_string(), request.input); }},
      {"rpcBootstrap", [&] { return read_nullable(reader, request.rpc_bootstrap, read_rpc_bootstrap); },
       FieldPresence::Optional},
  }});
  const WireRecordShape shape{"ScriptRequest", fields.keys(), fields.optional_mask(), false, 4};
  auto ok = read_record(reader, shape, fields.reader());
  if (!ok) return std::unexpected(ok.error());
  return request;
}

WireResult<BootstrapFrame> read_bootstrap(WireReader& reader) {
  BootstrapFrame frame;
  const NamedFields<WireResult<void>, 3> fields({{
      {"schema", [&] { return assign(reader.read_string(), frame.schema); }},
      {"request", [&] { return assign(read_script_request(reader), frame.request); }},
      {"rpc", [&] { return assign(read_rpc_bootstrap(reader), frame.rpc); }},
  }});
  auto ok = read_record(reader, {"BootstrapFrame", fields.keys()}, fields.reader());
  if (!ok) return std::unexpected(ok.error());
  return frame;
}

WireResult<ScriptResponse> read_script_response(WireReader& reader) {
  ScriptResponse response;
  const NamedFields<WireResult<void>, 4> fields({{
      {"schema", [&] { return assign(reader.read_string(), response.schema); }},
      {"requestId", [&] { return assign(reader.read_string(), response.request_id); }},
      {"text", [&] { return read_optional_string(reader, response.text); }, FieldPresence::Optional},
      {"errorCode", [&] { return read_optional_string(reader, response.error_code); }, FieldPresence::Optional},
  }});
  const WireRecordShape shape{"ScriptResponse", fields.keys(), fields.optional_mask()};
  auto ok = read_record(reader, shape, fields.reader());
  if (!ok) return std::unexpected(ok.error());
  return response;
}

}  // namespace

void serialize_rpc_bootstrap(std::string& out, const RpcBootstrap& rpc) {
  out.push_back('{');
  append_json_member(out, "secretHex");
  append_json_string(out, rpc.secret_hex);
  append_json_member(out, "launchId");
  append_json_string(out, rpc.launch_id);
  append_json_member(out, "requestId");
  out += std::to_string(rpc.request_id);
  append_json_member(out, "parentProcessId");
  out += std::to_string(rpc.parent_process_id);
  append_json_member(out, "binding");
  serialize_host_binding(out, rpc.binding);
  out.push_back('}');
}

void serialize_script_request(std::string& out, const ScriptRequest& request) {
  out.push_back('{');
  append_json_member(out, "schema");
  append_json_string(out, request.schema);
  append_json_member(out, "requestId");
  append_json_string(out, request.request_id);
  append_json_member(out, "script");
  append_json_string(out, request.script);
  append_json_member(out, "input");
  append_json_string(out, request.input);
  append_json_member(out, "rpcBootstrap");
  if (request.rpc_bootstrap) {
    serialize_rpc_bootstrap(out, *request.rpc_bootstrap);
  } else {
    out += "null";
  }
  out.push_back('}');
}

std::string serialize_bootstrap_frame(const BootstrapFrame& frame) {
  std::string out = "{";
  append_json_member(out, "schema");
  append_json_string(out, frame.schema);
  append_json_member(out, "request");
  serialize_script_request(out, frame.request);
  append_json_member(out, "rpc");
  serialize_rpc_bootstrap(out, frame.rpc);
  out.push_back('}');
  return out;
}

std::string serialize_script_response(const ScriptResponse& response) {
  std::string out = "{";
  append_json_member(out, "schema");
  append_json_string(out, response.schema);
  append_json_member(out, "requestId");
  append_json_string(out, response.request_id);
  append_json_member(out, "text");
  append_optional_json_string(out, response.text);
  append_json_member(out, "errorCode");
  append_optional_json_string(out, response.error_code);
  out.push_back('}');
  return out;
}

WireResult<BootstrapFrame> parse_bootstrap_frame(std::string_view message) {
  return decode_whole_message<BootstrapFrame>(message, read_bootstrap);
}

WireResult<ScriptResponse> parse_script_response(std::string_view message) {
  return decode_whole_message<ScriptResponse>(message, read_script_response);
}

std::optional<AcceptedBootstrap> accept_bootstrap(BootstrapFrame& frame, uint32_t parent_process_id,
                                                  std::string_view launch_id, uint64_t now_ms) {
  std::string& secret_hex = frame.rpc.secret_hex;
  const uint64_t deadline = frame.rpc.binding.deadline_monotonic_ms;
  const bool acceptable = frame.schema == kScriptBootstrapSchema && frame.rpc.parent_process_id == parent_process_id &&
                          frame.rpc.launch_id.size() == 64 && frame.rpc.launch_id == launch_id &&
                          !frame.request.rpc_bootstrap && now_ms < deadline && deadline - now_ms <= 30000;
  std::optional<HostSecret> secret;
  if (acceptable) secret = decode_secret_hex(secret_hex);
  secure_wipe(secret_hex.data(), secret_hex.size());
  if (!secret) return std::nullopt;
  return AcceptedBootstrap{*secret, deadline - now_ms};
}

bool script_request_acceptable(const ScriptRequest& request) {
  return request.schema == kScriptRequestSchema && is_hex_digits(request.request_id, 64) && !request.script.empty() &&
         request.script.size() <= kScriptMaxBytes && request.input.size() <= kScriptInputMaxBytes;
}

ScriptResponse script_response_for(std::string request_id, std::optional<std::string> output,
                                   std::optional<ScriptErrorCode> error) {
  ScriptResponse response{std::string(kScriptResponseSchema), std::move(request_id), std::nullopt, std::nullopt};
  if (!error && output && output->size() > kScriptOutputMaxBytes) error = ScriptErrorCode::OutputTooLarge;
  if (error) {
    response.error_code = std::string(script_error_text(*error));
  } else {
    response.text = output ? std::move(*output) : std::string();
  }
  return response;
}

std::expected<std::string, ScriptErrorCode> accept_script_response(const ScriptResponse& response,
                                                                   std::string_view sent_request_id) {
  if (response.request_id != sent_request_id) return std::unexpected(ScriptErrorCode::WorkerUnavailable);
  if (response.text) {
    if (response.error_code || response.text->size() > kScriptOutputMaxBytes) {
      return std::unexpected(ScriptErrorCode::WorkerUnavailable);
    }
    return *response.text;
  }
  if (response.error_code == script_error_text(ScriptErrorCode::EvaluationFailed)) {
    return std::unexpected(ScriptErrorCode::EvaluationFailed);
  }
  if (response.error_code == script_error_text(ScriptErrorCode::OutputTooLarge)) {
    return std::unexpected(ScriptErrorCode::OutputTooLarge);
  }
  return std::unexpected(ScriptErrorCode::WorkerUnavailable);
}

}  // namespace rararodar
