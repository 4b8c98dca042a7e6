#pragma once

#include "common/json_record.h"
#include "macro/channel/rpc_frame.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace rararodar {

inline constexpr std::string_view kScriptBootstrapSchema = "rararodar-macro-script-bootstrap-v1";
inline constexpr std::string_view kScriptRequestSchema = "rararodar-macro-script-request-v1";
inline constexpr std::string_view kScriptResponseSchema = "rararodar-macro-script-response-v1";

// Receive buffers of the script-host channel.
inline constexpr size_t kWorkerMessageMaxBytes = 26742784;  // everything the worker sends; the bootstrap
inline constexpr size_t kScriptResponseMaxBytes = 397312;
inline constexpr size_t kScriptMaxBytes = 262144;
inline constexpr size_t kScriptInputMaxBytes = 4194304;
inline constexpr size_t kScriptOutputMaxBytes = 65536;

enum class ScriptErrorCode : uint8_t {
  RequestInvalid,
  WorkerUnavailable,
  TimedOut,
  Cancelled,
  EvaluationFailed,
  OutputTooLarge,
  CleanupFailed,
};
inline constexpr std::array<std::string_view, 7> kScriptErrorCodeTexts = {
    "macro_script_request_invalid",   "macro_script_worker_unavailable", "macro_script_timed_out",
    "macro_script_cancelled",         "macro_script_evaluation_failed",  "macro_script_output_too_large",
    "macro_script_cleanup_failed"};
constexpr std::string_view script_error_text(ScriptErrorCode code) {
  return kScriptErrorCodeTexts[static_cast<size_t>(code)];
}

struct RpcBootstrap {
  std::string secret_hex;
  std::string launch_id;
  uint64_t request_id = 0;
  uint32_t parent_process_id = 0;
  HostBinding binding;
  ~RpcBootstrap();
  RpcBootstrap() = default;
  RpcBootstrap(const RpcBootstrap&) = default;
  RpcBootstrap(RpcBootstrap&&) = default;
  RpcBootstrap& operator=(const RpcBootstrap&) = default;
  RpcBootstrap& operator=(RpcBootstrap&&) = default;
};

struct ScriptRequest {
  std::string schema;
  std::string request_id;
  std::string script;
  std::string input;
  std::optional<RpcBootstrap> rpc_bootstrap;
};

struct BootstrapFrame {
  std::string schema;
  ScriptRequest request;
  RpcBootstrap rpc;
};

struct ScriptResponse {
  std::string schema;
  std::string request_id;
  std::optional<std::string> text;
  std::optional<std::string> error_code;
};

[[nodiscard]] std::string serialize_bootstrap_frame(const BootstrapFrame& frame);
// Field values of the frames' writer.
void write_json_value(std::string& out, const ScriptRequest& request);
void write_json_value(std::string& out, const RpcBootstrap& rpc);
[[nodiscard]] std::string serialize_script_response(const ScriptResponse& response);

[[nodiscard]] JsonRecordResult<BootstrapFrame> parse_bootstrap_frame(std::string_view message);
[[nodiscard]] JsonRecordResult<ScriptResponse> parse_script_response(std::string_view message);

// The worker's checks of a bootstrap before the handshake. On success, the secret (the hex text is wiped
// either way) and the time left for every later channel operation.
struct AcceptedBootstrap {
  HostSecret secret;
  uint64_t remaining_ms = 0;
};
[[nodiscard]] std::optional<AcceptedBootstrap> accept_bootstrap(BootstrapFrame& frame, uint32_t parent_process_id,
                                                                std::string_view launch_id, uint64_t now_ms);

// The worker's checks of the script request after both handshakes.
[[nodiscard]] bool script_request_acceptable(const ScriptRequest& request);

// The response the worker sends for a finished run: the output, or the error code's text.
[[nodiscard]] ScriptResponse script_response_for(std::string request_id, std::optional<std::string> output,
                                                 std::optional<ScriptErrorCode> error);

// The main process's acceptance of a response once the worker has ended: the run's output text, or the
// code the run fails with.
[[nodiscard]] std::expected<std::string, ScriptErrorCode> accept_script_response(const ScriptResponse& response,
                                                                                 std::string_view sent_request_id);

}  // namespace rararodar
