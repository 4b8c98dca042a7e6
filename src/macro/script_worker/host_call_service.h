#pragma once

// The main process's end of one worker connection: accepts the worker, hands it the bootstrap, does both
// handshakes and then answers its host calls one at a time until it sends its response. A host operation
// never reports a failure to the script: every failed operation ends the whole run.

#include "macro/channel/rpc_frame.h"
#include "macro/channel/run_snapshot.h"
#include "macro/channel/script_run_services.h"
#include "macro/channel/script_worker_frames.h"
#include "platform/authenticated_channel.h"
#include "transform/transformation_registry.h"

#include <sys/types.h>

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>

namespace rararodar {

// The host-side state of one run, consumed by the service.
struct ScriptHostContext {
  std::string launch_id;
  HostBinding binding;
  MacroRunSnapshot snapshot;
  HostSecret secret;
  uint64_t request_id = 1;
  ScriptRunServices services;
  std::shared_ptr<const TransformationRegistry> registry;  // built-ins only
  // What the script last wrote with clip.writeText: the run's output, whatever later replaced the text.
  std::optional<std::string> written_text;
};

// A run's per-call state: what an operation needs besides its arguments.
struct HostCallEnvironment {
  ChannelDeadline run_deadline;
  const CancelFlagByte* cancel = nullptr;
  pid_t worker = 0;  // 0 when there is no process to watch (tests)
};

struct ServedScriptRun {
  ScriptResponse response;
  MacroRunSnapshot snapshot;
  std::optional<std::string> written_text;
};

// Cancelled, else TimedOut when the run deadline has passed, else WorkerUnavailable while the binding deadline
// holds, else TimedOut.
[[nodiscard]] ScriptErrorCode host_failure_code(ChannelDeadline run_deadline, const CancelFlagByte& cancel,
                                                uint64_t binding_deadline_ms);

// Performs one authorized operation against the run's snapshot and services: the answer value (or none), or
// the code the run ends with.
[[nodiscard]] std::expected<std::optional<HostValue>, ScriptErrorCode> perform_host_operation(
    ScriptHostContext& context, const HostCallFrame& call, const HostCallEnvironment& environment);

// `bootstrap` is zero-filled once sent. The server is consumed whatever the outcome.
[[nodiscard]] std::expected<ServedScriptRun, ScriptErrorCode> serve_host_calls(
    ScriptHostContext context, ChannelServer server, const ProcessIdentity& expected_worker,
    ChannelDeadline run_deadline, RunCancelFlag cancel, std::string& bootstrap, pid_t worker);

}  // namespace rararodar
