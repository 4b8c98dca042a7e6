/*
 * Runs one script in a process of its own and sends back one response. The entry point checks the
 * switch and the argument count, sets the process limits, and then lets receive_run connect to the
 * parent, read the bootstrap and do the handshake. What comes out is one context, holding pipe,
 * secret, ids and deadline, which the host calls made during evaluation and the final response
 * write share. Any failure before evaluation ends in the refused exit status, so no script runs on
 * a half-opened channel.
 */
#include "macro/script_worker/script_worker_process.h"

#include "common/ascii.h"
#include "common/clock.h"
#include "common/secret_buffer.h"
#include "macro/broker/macro_broker.h"
#include "macro/channel/script_worker_frames.h"
#include "platform/peer_identity.h"
#include "platform/private_runtime_folder.h"

#include <QCoreApplication>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <limits>
#include <vector>

namespace rararodar {
namespace {

using SteadyClock = std::chrono::steady_clock;
// One deadline for connecting and reading the bootstrap together. From then on the time left comes
// from the bootstrap itself.
constexpr auto kStartLimit = std::chrono::seconds(30);
constexpr std::string_view kScriptPipePrefix = "\\\\.\\pipe\\rararodar-script-host-";

std::span<const std::byte> bytes_of(std::string_view text) { return std::as_bytes(std::span(text)); }

// The view borrows the buffer, so it must be copied before the buffer is wiped, and size must not
// exceed the buffer's length.
std::string_view text_of(const std::vector<std::byte>& buffer, uint32_t size) {
  return {reinterpret_cast<const char*>(buffer.data()), size};
}

// Reads one message into a zero-filled buffer of `capacity` bytes; the buffer is wiped before it goes.
std::optional<std::string> read_message(AuthenticatedPipe& pipe, size_t capacity, ChannelDeadline deadline) {
  std::vector<std::byte> buffer(capacity);
  auto size = pipe_read_until(pipe, buffer, deadline);
  std::optional<std::string> out;
  if (size) out = std::string(text_of(buffer, *size));
  secure_wipe(buffer.data(), buffer.size());
  return out;
}

struct ReceivedRun {
  WorkerRpcContext context;
  ScriptRequest request;
};

// Reads arguments[1] to arguments[3] without a size check: the caller must have made sure there
// are four. Every failure gives none, with no word on which step failed.
std::optional<ReceivedRun> receive_run(std::span<const std::string> arguments) {
  const auto parent_id = parse_unsigned_decimal(arguments[2], std::numeric_limits<uint32_t>::max());
  const std::string& launch_id = arguments[3];
  if (!parent_id || *parent_id == 0 || !is_hex_digits(launch_id, 64)) return std::nullopt;
  // The name carries the launch id's digits, in either case like the id itself.
  if (!equals_ignoring_ascii_case(arguments[1], script_worker_pipe_name(launch_id))) return std::nullopt;
  // The identity is read from the process id before connecting, because the connection needs it as
  // the peer to expect.
  const auto parent = read_process_identity(static_cast<pid_t>(*parent_id));
  const auto folder = private_runtime_folder();
  if (!parent || !folder) return std::nullopt;
  const auto start_deadline = SteadyClock::now() + kStartLimit;
  // The parent listens before it starts the worker: a channel nobody serves was never this worker's.
  auto pipe = connect_authenticated_pipe_client(*folder, arguments[1], *parent, start_deadline, AbsentServer::Refuse);
  if (!pipe) return std::nullopt;

  auto bootstrap_text = read_message(*pipe, kWorkerMessageMaxBytes, start_deadline);
  if (!bootstrap_text) return std::nullopt;
  auto frame = parse_bootstrap_frame(*bootstrap_text);
  // Wiped before the parse result is tested, so a frame that does not parse leaves no text behind
  // either.
  secure_wipe(bootstrap_text->data(), bootstrap_text->size());
  if (!frame) return std::nullopt;
  const auto accepted =
      accept_bootstrap(*frame, static_cast<uint32_t>(*parent_id), launch_id, tick_count_now_ms());
  if (!accepted) return std::nullopt;
  // The remaining time becomes a steady-clock deadline, which wall clock changes cannot move. With
  // 5000 ms remaining, the handshake, all host calls and the response share the five seconds from
  // here.
  const auto rpc_deadline = SteadyClock::now() + std::chrono::milliseconds(accepted->remaining_ms);

  // The worker speaks first.
  const auto own = build_handshake_frame(accepted->secret, launch_id, HostRole::Worker);
  if (!own) return std::nullopt;
  const auto own_text = serialize_handshake_frame(*own);
  if (!pipe_write_until(*pipe, bytes_of(own_text), rpc_deadline)) return std::nullopt;
  const auto parent_text = read_message(*pipe, kHostFrameMaxBytes, rpc_deadline);
  if (!parent_text) return std::nullopt;
  const auto parent_handshake = parse_handshake_frame(*parent_text);
  // The answer is checked with the same secret and launch id but for the opposite role to the
  // worker's own frame.
  if (!parent_handshake ||
      !verify_handshake_frame(*parent_handshake, accepted->secret, launch_id, HostRole::Parent)) {
    return std::nullopt;
  }
  // The request came with the bootstrap, but it is judged only once the handshake has succeeded.
  if (!script_request_acceptable(frame->request)) return std::nullopt;
  return ReceivedRun{WorkerRpcContext{.pipe = std::move(*pipe),
                                      .launch_id = launch_id,
                                      .binding = frame->rpc.binding,
                                      .rpc_deadline = rpc_deadline,
                                      .secret = accepted->secret,
                                      .request_id = frame->rpc.request_id,
                                      .next_call_id = 1},
                     std::move(frame->request)};
}

}  // namespace

std::string script_worker_pipe_name(std::string_view launch_id) {
  // A 64-digit launch id gives its first 32 digits to the name; a shorter one would be used whole.
  return std::string(kScriptPipePrefix) + std::string(launch_id.substr(0, 32));
}

std::expected<std::optional<HostValue>, HostCallFailed> WorkerHostCaller::call(const HostOperation& operation) {
  const auto failed = std::unexpected(HostCallFailed{});
  const uint64_t call_id = context_.next_call_id;
  // The largest id is refused because call_id + 1 would wrap to 0.
  if (call_id == std::numeric_limits<uint64_t>::max()) return failed;
  const auto frame = build_host_call_frame(context_.secret, context_.launch_id, context_.request_id, call_id,
                                           context_.binding, operation);
  if (!frame) return failed;
  const auto encoded = serialize_host_call_frame(*frame);
  // The size is tested before writing, so an oversized frame puts nothing on the pipe and the
  // channel stays in step.
  if (encoded.size() > kHostFrameMaxBytes) return failed;
  if (!pipe_write_until(context_.pipe, bytes_of(encoded), context_.rpc_deadline)) return failed;
  const auto answer_text = read_message(context_.pipe, kHostFrameMaxBytes, context_.rpc_deadline);
  if (!answer_text) return failed;
  const auto answer = parse_host_response_frame(*answer_text);
  if (!answer ||
      !verify_host_response_frame(*answer, context_.secret, context_.launch_id, context_.request_id, call_id)) {
    return failed;
  }
  // Reached only past every early return: if call 5 fails, the next call is built with 5 again.
  context_.next_call_id = call_id + 1;
  return answer->value;
}

std::optional<int> macro_script_worker_main(std::span<const std::string> arguments) {
  // None tells the caller that this is not a worker start. Once the switch is present, a wrong
  // argument count is a refusal instead.
  if (arguments.empty() || arguments[0] != kScriptWorkerSwitch) return std::nullopt;
  if (arguments.size() != 4) return kWorkerExitRefused;
  // The worker never outlives the process that started it, and a script cannot take more memory than this.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  // Soft and hard limit are the same, so an unprivileged process cannot raise it again.
  const rlimit data_limit{kWorkerDataLimitBytes, kWorkerDataLimitBytes};
  if (::setrlimit(RLIMIT_DATA, &data_limit) != 0) return kWorkerExitRefused;

  auto run = receive_run(arguments);
  if (!run) return kWorkerExitRefused;

  // QCoreApplication keeps references to argc and argv, so these locals are declared before it and
  // outlive it.
  int argc = 1;
  char name[] = "rararodar-script-worker";
  char* argv[] = {name, nullptr};
  QCoreApplication application(argc, argv);
  // The caller object holds a reference to the run's context, so run must stay in place until
  // evaluation is over.
  WorkerHostCaller host(run->context);
  auto output = evaluate_macro_script(run->request.script, run->request.input, host);
  secure_wipe(run->request.script.data(), run->request.script.size());
  // Exactly one of the two optionals is filled, the output or the error code. A script that fails
  // is therefore still answered and exits with kWorkerExitAnswered.
  auto response = script_response_for(
      run->request.request_id, output ? std::optional<std::string>(std::move(*output)) : std::nullopt,
      output ? std::nullopt : std::optional<ScriptErrorCode>(output.error()));
  const auto encoded = serialize_script_response(response);
  if (encoded.size() > kScriptResponseMaxBytes) return kWorkerExitUnanswered;
  if (!pipe_write_until(run->context.pipe, bytes_of(encoded), run->context.rpc_deadline)) return kWorkerExitUnanswered;
  return kWorkerExitAnswered;
}

}  // namespace rararodar
