#pragma once

// The script worker process: the program's own executable started for exactly one script run. It connects
// to its parent's channel, proves the parent is who started it, receives the script, evaluates it with the
// host API (every host function is a host call over the channel) and answers with one response.

#include "macro/channel/rpc_frame.h"
#include "macro/script_engine/script_engine.h"
#include "platform/authenticated_channel.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace rararodar {

inline constexpr std::string_view kScriptWorkerSwitch = "--rararodar-internal-macro-script-worker";
inline constexpr int kWorkerExitAnswered = 0;
inline constexpr int kWorkerExitRefused = 2;      // arguments, parent, channel, bootstrap, handshake or request
inline constexpr int kWorkerExitUnanswered = 3;   // evaluated, but the response could not be written
// The worker's own address-space data limit, set before the engine exists.
inline constexpr uint64_t kWorkerDataLimitBytes = 268435456;

// The channel's name of the run `launch_id`: the worker refuses any other it is started with.
[[nodiscard]] std::string script_worker_pipe_name(std::string_view launch_id);

// The worker's end of the channel for one run; wipes its secret when it goes.
struct WorkerRpcContext {
  AuthenticatedPipe pipe;
  std::string launch_id;
  HostBinding binding;
  ChannelDeadline rpc_deadline;
  HostSecret secret;
  uint64_t request_id = 0;
  uint64_t next_call_id = 1;
};

// One host call over the channel: the answer's value (none when it carried none), or a failure. The call id
// moves on only when the answer was verified.
class WorkerHostCaller final : public ScriptHostCaller {
 public:
  explicit WorkerHostCaller(WorkerRpcContext& context) : context_(context) {}
  [[nodiscard]] std::expected<std::optional<HostValue>, HostCallFailed> call(const HostOperation& operation) override;

 private:
  WorkerRpcContext& context_;
};

// None when the first argument after the program is not the worker switch; else the exit status.
[[nodiscard]] std::optional<int> macro_script_worker_main(std::span<const std::string> arguments_after_program);

}  // namespace rararodar
