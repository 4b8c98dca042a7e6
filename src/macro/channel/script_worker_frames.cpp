/*
 * Turns the messages between the main process and its script worker into JSON and back, and
 * decides which of them count. A bootstrap goes from BootstrapFrame through the writers to text,
 * then through the nested readers back to a frame; accept_bootstrap checks it and takes the secret
 * out, and script_request_acceptable checks the request it carries. The reply is built by
 * script_response_for, crosses as text and ends in accept_script_response, which gives the output
 * or an error code. Parsing settles only the shape, so a parsed frame must still pass these checks
 * before use.
 */
#include "macro/channel/script_worker_frames.h"

#include "common/json_writing.h"
#include "common/secret_buffer.h"
#include "common/try.h"
#include "macro/channel/host_session.h"

namespace rararodar {

// Every copy runs this for itself, so each object wipes the buffer it holds at the end of its
// life.
RpcBootstrap::~RpcBootstrap() { secure_wipe(secret_hex.data(), secret_hex.size()); }

namespace {

[[nodiscard]] JsonRecordResult<RpcBootstrap> read_rpc_bootstrap(JsonRecordReader& reader) {
  RpcBootstrap rpc;
  JsonRecordMap map(reader, "RpcBootstrap");
  map.field("secretHex", rpc.secret_hex)
      .field("launchId", rpc.launch_id)
      .field("requestId", rpc.request_id)
      .field("parentProcessId", rpc.parent_process_id)
      .field("binding", rpc.binding, read_host_binding);
  // A failed read returns here, and the destructor of `rpc` then wipes a secret that was already
  // stored.
  RARARODAR_TRY(map.read());
  return rpc;
}

[[nodiscard]] JsonRecordResult<ScriptRequest> read_script_request(JsonRecordReader& reader) {
  ScriptRequest request;
  JsonRecordMap map(reader, "ScriptRequest");
  // Only rpcBootstrap, the last of the five keys, may be missing, hence the minimum of four array
  // elements.
  map.field("schema", request.schema)
      .field("requestId", request.request_id)
      .field("script", request.script)
      .field("input", request.input)
      .field("rpcBootstrap", request.rpc_bootstrap, read_rpc_bootstrap, FieldPresence::Optional)
      .array_elements_at_least(4);
  RARARODAR_TRY(map.read());
  return request;
}

[[nodiscard]] JsonRecordResult<BootstrapFrame> read_bootstrap(JsonRecordReader& reader) {
  BootstrapFrame frame;
  JsonRecordMap map(reader, "BootstrapFrame");
  map.field("schema", frame.schema)
      .field("request", frame.request, read_script_request)
      .field("rpc", frame.rpc, read_rpc_bootstrap);
  RARARODAR_TRY(map.read());
  return frame;
}

[[nodiscard]] JsonRecordResult<ScriptResponse> read_script_response(JsonRecordReader& reader) {
  ScriptResponse response;
  JsonRecordMap map(reader, "ScriptResponse");
  map.field("schema", response.schema)
      .field("requestId", response.request_id)
      .field("text", response.text, FieldPresence::Optional)
      .field("errorCode", response.error_code, FieldPresence::Optional);
  RARARODAR_TRY(map.read());
  return response;
}

}  // namespace

// The keys must stay equal to those in read_rpc_bootstrap. The secret's hex digits stand readable
// in the output.
void write_json_value(std::string& out, const RpcBootstrap& rpc) {
  JsonObjectWriter(out)
      .field("secretHex", rpc.secret_hex)
      .field("launchId", rpc.launch_id)
      .field("requestId", rpc.request_id)
      .field("parentProcessId", rpc.parent_process_id)
      .field("binding", rpc.binding)
      .close();
}

void write_json_value(std::string& out, const ScriptRequest& request) {
  JsonObjectWriter(out)
      .field("schema", request.schema)
      .field("requestId", request.request_id)
      .field("script", request.script)
      .field("input", request.input)
      .field("rpcBootstrap", request.rpc_bootstrap)
      .close();
}

std::string serialize_bootstrap_frame(const BootstrapFrame& frame) {
  std::string out;
  JsonObjectWriter(out).field("schema", frame.schema).field("request", frame.request).field("rpc", frame.rpc).close();
  return out;
}

std::string serialize_script_response(const ScriptResponse& response) {
  std::string out;
  JsonObjectWriter(out)
      .field("schema", response.schema)
      .field("requestId", response.request_id)
      .field("text", response.text)
      .field("errorCode", response.error_code)
      .close();
  return out;
}

JsonRecordResult<BootstrapFrame> parse_bootstrap_frame(std::string_view message) {
  return read_whole_json<BootstrapFrame>(message, read_bootstrap);
}

JsonRecordResult<ScriptResponse> parse_script_response(std::string_view message) {
  return read_whole_json<ScriptResponse>(message, read_script_response);
}

std::optional<AcceptedBootstrap> accept_bootstrap(BootstrapFrame& frame, uint32_t parent_process_id,
                                                  std::string_view launch_id, uint64_t now_ms) {
  std::string& secret_hex = frame.rpc.secret_hex;
  const uint64_t deadline = frame.rpc.binding.deadline_monotonic_ms;
  // `now_ms < deadline` has to come before the subtraction, which would wrap around on unsigned
  // values once the deadline has passed. At most 30000 ms may be left: with now_ms 100000, a
  // deadline of 130000 is accepted and 130001 is refused.
  const bool acceptable = frame.schema == kScriptBootstrapSchema && frame.rpc.parent_process_id == parent_process_id &&
                          frame.rpc.launch_id.size() == 64 && frame.rpc.launch_id == launch_id &&
                          !frame.request.rpc_bootstrap && now_ms < deadline && deadline - now_ms <= 30000;
  std::optional<HostSecret> secret;
  if (acceptable) secret = decode_secret_hex(secret_hex);
  // Stands after the decoding, which needs the text, and before the first return, so a refused
  // frame loses it too.
  secure_wipe(secret_hex.data(), secret_hex.size());
  if (!secret) return std::nullopt;
  return AcceptedBootstrap{*secret, deadline - now_ms};
}

bool script_request_acceptable(const ScriptRequest& request) {
  // Sizes count bytes and the limits themselves are allowed. An empty input passes, an empty
  // script does not.
  return request.schema == kScriptRequestSchema && is_hex_digits(request.request_id, 64) && !request.script.empty() &&
         request.script.size() <= kScriptMaxBytes && request.input.size() <= kScriptInputMaxBytes;
}

ScriptResponse script_response_for(std::string request_id, std::optional<std::string> output,
                                   std::optional<ScriptErrorCode> error) {
  ScriptResponse response{std::string(kScriptResponseSchema), std::move(request_id), std::nullopt, std::nullopt};
  // An error passed in wins over any output. Output of 65536 bytes still passes; 65537 bytes
  // become OutputTooLarge.
  if (!error && output && output->size() > kScriptOutputMaxBytes) error = ScriptErrorCode::OutputTooLarge;
  if (error) {
    response.error_code = std::string(script_error_text(*error));
  } else {
    // With neither output nor error the text is an empty string, so exactly one of text and
    // error_code is set.
    response.text = output ? std::move(*output) : std::string();
  }
  return response;
}

std::expected<std::string, ScriptErrorCode> accept_script_response(const ScriptResponse& response,
                                                                   std::string_view sent_request_id) {
  if (response.request_id != sent_request_id) return std::unexpected(ScriptErrorCode::WorkerUnavailable);
  if (response.text) {
    // script_response_for never sets both fields, so a response that has both is refused like one
    // with too much text.
    if (response.error_code || response.text->size() > kScriptOutputMaxBytes) {
      return std::unexpected(ScriptErrorCode::WorkerUnavailable);
    }
    return *response.text;
  }
  // Only EvaluationFailed and OutputTooLarge are passed on from the worker. Any other code, even a
  // known one such as TimedOut, ends as WorkerUnavailable, and so does a missing code, because an
  // empty optional equals no text.
  if (response.error_code == script_error_text(ScriptErrorCode::EvaluationFailed)) {
    return std::unexpected(ScriptErrorCode::EvaluationFailed);
  }
  if (response.error_code == script_error_text(ScriptErrorCode::OutputTooLarge)) {
    return std::unexpected(ScriptErrorCode::OutputTooLarge);
  }
  return std::unexpected(ScriptErrorCode::WorkerUnavailable);
}

}  // namespace rararodar
