/*
 * Runs one script in a separate worker process and returns its output text or an error code. The
 * full run creates a secret, ids and a pipe server, checks the request, serializes the bootstrap,
 * spawns the worker, serves its host calls and then waits for it to exit. A small owner object
 * holds the child from the spawn onwards, so later returns end and reap it. One steady-clock
 * deadline and one cancel flag are tested between the stages and passed on to the host-call
 * service. The plain variant only builds a restricted binding, snapshot and service set, then
 * calls the full run.
 */
#include "macro/script_worker/script_worker_launch.h"

#include "common/clock.h"
#include "common/digest.h"
#include "common/hex.h"
#include "common/random.h"
#include "common/secret_buffer.h"
#include "macro/script_worker/host_call_service.h"
#include "macro/channel/host_session.h"
#include "macro/script_worker/script_worker_process.h"
#include "platform/helper_process_spawn.h"
#include "platform/peer_identity.h"
#include "platform/private_runtime_folder.h"
#include "transform/transformation_table.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace rararodar {
namespace {

using SteadyClock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr auto kExitPollStep = 25ms;
constexpr auto kStopLimit = 250ms;

// Shared by all threads of the process. Each id takes its own value, so two ids made at the same
// clock reading still hash different material.
std::atomic<uint64_t> launch_counter{1};

// Lowest byte first: 0x0102 with `bytes` 2 appends 02, then 01. `bytes` must not exceed the size
// of T, since a shift by the full width of the value is undefined.
template <typename T>
void append_le(std::vector<std::byte>& out, T value, size_t bytes) {
  for (size_t i = 0; i < bytes; ++i) out.push_back(static_cast<std::byte>((value >> (8 * i)) & 0xFF));
}

// The worker and its process group: ended and reaped whatever happens.
class WorkerChild {
 public:
  // `pid` must be a positive id of an unreaped child of this process: waitpid works only on
  // children, and stop() negates the id to address a process group.
  explicit WorkerChild(pid_t pid) : pid_(pid) {}
  // A copy would hold its own `reaped_` and could signal an id the first owner had already
  // released.
  WorkerChild(const WorkerChild&) = delete;
  WorkerChild& operator=(const WorkerChild&) = delete;
  ~WorkerChild() { (void)stop(SteadyClock::now() + kStopLimit); }
  [[nodiscard]] pid_t pid() const { return pid_; }

  // Ends the whole group; true when the worker is confirmed gone by `limit`.
  bool stop(SteadyClock::time_point limit) {
    // Once reaped, the id may already name another process: nothing is signalled then.
    if (!reaped_ && !poll()) {
      ::kill(-pid_, SIGKILL);
      ::kill(pid_, SIGKILL);
    }
    // SIGKILL takes effect asynchronously, so the child is polled every millisecond until it is
    // reaped. False means it was still not reaped at `limit`; a later call, such as the
    // destructor's, tries again.
    while (!reaped_) {
      if (poll()) break;
      if (SteadyClock::now() >= limit) return false;
      std::this_thread::sleep_for(1ms);
    }
    return true;
  }

  // Waits for the worker to end on its own: success for exit status 0, else the code the run fails with.
  [[nodiscard]] std::expected<void, ScriptErrorCode> wait_for_exit(SteadyClock::time_point deadline, const CancelFlagByte& cancel) {
    // Cancellation is tested first, then the deadline, then the exit, so a worker that has already
    // ended with status 0 still yields Cancelled when the flag is set.
    for (;;) {
      if (is_cancel_flag_set(cancel)) return std::unexpected(ScriptErrorCode::Cancelled);
      if (SteadyClock::now() >= deadline) return std::unexpected(ScriptErrorCode::TimedOut);
      if (poll()) {
        if (exit_status_ != 0) return std::unexpected(ScriptErrorCode::WorkerUnavailable);
        return {};
      }
      // Near the deadline the step shrinks: with 10 ms left it sleeps 10 ms, not 25. If the
      // deadline has just passed the duration is negative, sleep_for returns at once and the next
      // pass reports TimedOut.
      std::this_thread::sleep_for(std::min<SteadyClock::duration>(kExitPollStep, deadline - SteadyClock::now()));
    }
  }

 private:
  bool poll() {
    if (reaped_) return true;
    int status = 0;
    const pid_t done = ::waitpid(pid_, &status, WNOHANG);
    // ECHILD means there is no such child left to wait for, so it counts as gone. Its status is
    // unknown and stays -1, as does that of a worker ended by a signal; wait_for_exit turns both
    // into WorkerUnavailable.
    if (done == pid_ || (done < 0 && errno == ECHILD)) {
      reaped_ = true;
      exit_status_ = done == pid_ && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      return true;
    }
    return false;
  }
  pid_t pid_;
  bool reaped_ = false;
  int exit_status_ = -1;
};

// The worker gets the pipe name, this process's id and the launch id as arguments. The secret is
// not among them; it travels in the bootstrap frame.
std::optional<pid_t> spawn_script_worker(const ScriptWorkerProgram& program, const std::string& pipe_name,
                                         const std::string& launch_id) {
  return spawn_helper_process({program.executable.string(), std::string(kScriptWorkerSwitch), pipe_name,
                               std::to_string(::getpid()), launch_id},
                              nullptr);
}

// `room` is rounded down to whole seconds and the timeout must be strictly below it, which leaves
// at least one second for the nanosecond part. The sum therefore cannot overflow as long as
// nanoseconds stay below 1'000'000'000, which the request check ensures.
std::optional<SteadyClock::time_point> run_deadline_of(ScriptTimeout timeout) {
  const auto now = SteadyClock::now();
  const auto room = std::chrono::duration_cast<std::chrono::seconds>(SteadyClock::time_point::max() - now);
  if (timeout.seconds >= static_cast<uint64_t>(room.count())) return std::nullopt;
  return now + std::chrono::seconds(timeout.seconds) + std::chrono::nanoseconds(timeout.nanoseconds);
}

}  // namespace

// Hashes 28 bytes: 4 of process id, 8 of counter and 16 of time. The result is 64 lowercase hex
// digits.
std::string new_launch_id() {
  std::vector<std::byte> material;
  material.reserve(28);
  append_le(material, static_cast<uint32_t>(::getpid()), 4);
  append_le(material, launch_counter.fetch_add(1), 8);
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  // 128 bits little-endian; a signed 64-bit count of nanoseconds never reaches the upper half.
  const auto count = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count();
  append_le(material, count < 0 ? uint64_t{0} : static_cast<uint64_t>(count), 8);
  append_le(material, uint64_t{0}, 8);
  return hex_encode_lower(sha256(std::span<const std::byte>(material)));
}

// The bound is exact: 30 s and 0 ns passes, 30 s and 1 ns does not, and 0 s and 1 ns does. An
// empty input is accepted, an empty script is not.
bool script_run_request_acceptable(std::string_view script, std::string_view input, ScriptTimeout timeout) {
  const bool timeout_ok = (timeout.seconds != 0 || timeout.nanoseconds != 0) && timeout.nanoseconds < 1'000'000'000 &&
                          (timeout.seconds < 30 || (timeout.seconds == 30 && timeout.nanoseconds == 0));
  return !script.empty() && script.size() <= kScriptMaxBytes && input.size() <= kScriptInputMaxBytes && timeout_ok;
}

std::expected<std::string, ScriptErrorCode> run_macro_script(const ScriptWorkerProgram& program, std::string script,
                                                             std::string input, ScriptTimeout timeout,
                                                             RunCancelFlag cancel, HostBinding binding,
                                                             MacroRunSnapshot snapshot, ScriptRunServices services) {
  using E = ScriptErrorCode;
  const auto fail = [](E code) { return std::unexpected(code); };
  // Gives `flag` an object to refer to when the caller passed no flag. `cancel` is later passed on
  // by copy, so this reference stays valid to the end.
  if (!cancel) cancel = std::make_shared<CancelFlagByte>(0);
  const auto& flag = *cancel;
  // A run given no check is allowed nothing beyond its own computation.
  if (!services.host_api_check) {
    services.host_api_check = [](const HostBinding&, std::string_view) -> HostCallAuthorization {
      return std::unexpected(HostCallRefusal::CapabilityMissing);
    };
  }

  HostSecret secret;
  if (!fill_random(secret.bytes) ||
      std::ranges::all_of(secret.bytes, [](std::byte b) { return b == std::byte{0}; })) {
    return fail(E::WorkerUnavailable);
  }
  const std::string launch_id = new_launch_id();
  const std::string pipe_name = script_worker_pipe_name(launch_id);
  const auto folder = private_runtime_folder();
  if (!folder) return fail(E::WorkerUnavailable);
  auto server = create_authenticated_pipe_server(*folder, pipe_name);
  if (!server) return fail(E::WorkerUnavailable);
  auto maps = register_builtin_transformations(0);
  if (!maps) return fail(E::WorkerUnavailable);
  auto registry = std::make_shared<TransformationRegistry>(std::move(*maps));
  // Has to be read here, because `services` is moved into the context further down.
  registry->set_ai_transport_available(services.ai != nullptr);

  if (!script_run_request_acceptable(script, input, timeout)) return fail(E::RequestInvalid);
  if (is_cancel_flag_set(flag)) return fail(E::Cancelled);
  // The run's time starts counting here: the setup above is not charged to it, but serialization,
  // spawning and the final wait are.
  const auto run_deadline = run_deadline_of(timeout);
  if (!run_deadline) return fail(E::RequestInvalid);

  // Identifies the script request and is compared with the response at the end. It is separate
  // from the numeric `rpc.request_id`, which starts at 1 here and in the host context.
  const std::string request_id = new_launch_id();
  BootstrapFrame frame{std::string(kScriptBootstrapSchema),
                       ScriptRequest{std::string(kScriptRequestSchema), request_id, std::move(script), std::move(input),
                                     std::nullopt},
                       {}};
  frame.rpc.secret_hex = hex_encode_lower(secret.bytes);
  frame.rpc.launch_id = launch_id;
  frame.rpc.request_id = 1;
  frame.rpc.parent_process_id = static_cast<uint32_t>(::getpid());
  // Copied, not moved: the host context needs the same binding later.
  frame.rpc.binding = binding;
  std::string bootstrap = serialize_bootstrap_frame(frame);
  secure_wipe(frame.rpc.secret_hex.data(), frame.rpc.secret_hex.size());
  // Covers the early returns between here and the service, where the serialized secret has not yet
  // been zero-filled by sending.
  struct WipeOnExit {
    std::string& text;
    ~WipeOnExit() { secure_wipe(text.data(), text.size()); }
  } wipe{bootstrap};
  // Measures the whole serialized frame, so script and input can each be within their own limits
  // and still be refused together.
  if (bootstrap.size() > kWorkerMessageMaxBytes) return fail(E::RequestInvalid);
  if (is_cancel_flag_set(flag)) return fail(E::Cancelled);
  if (SteadyClock::now() >= *run_deadline) return fail(E::TimedOut);

  const auto pid = spawn_script_worker(program, pipe_name, launch_id);
  if (!pid) return fail(E::WorkerUnavailable);
  WorkerChild worker(*pid);
  // CleanupFailed replaces the original code when the worker cannot be confirmed gone by `limit`.
  const auto stopped_with = [&](E code, SteadyClock::time_point limit) {
    return fail(worker.stop(limit) ? code : E::CleanupFailed);
  };
  const auto identity = read_process_identity(*pid);
  if (!identity) return stopped_with(E::WorkerUnavailable, SteadyClock::now() + kStopLimit);
  if (is_cancel_flag_set(flag)) return stopped_with(E::Cancelled, SteadyClock::now() + kStopLimit);
  if (SteadyClock::now() >= *run_deadline) return stopped_with(E::TimedOut, SteadyClock::now() + kStopLimit);

  ScriptHostContext context{.launch_id = launch_id,
                            .binding = std::move(binding),
                            .snapshot = std::move(snapshot),
                            .secret = secret,
                            .request_id = 1,
                            .services = std::move(services),
                            .registry = std::move(registry)};
  // Counts from the later of now and the run deadline: a 30 s run failing after 2 s may wait for
  // the worker's end until 30.25 s, one failing at 31 s until 31.25 s.
  const auto failed_run_limit = [&] { return std::max(SteadyClock::now(), *run_deadline) + kStopLimit; };
  auto served = serve_host_calls(std::move(context), std::move(*server), *identity, *run_deadline, cancel, bootstrap,
                                 *pid);
  if (!served) return stopped_with(served.error(), failed_run_limit());
  // A response alone is not enough: the worker must also exit with status 0 before the deadline.
  // After this it is reaped, so the remaining failures need no stop.
  if (auto exited = worker.wait_for_exit(*run_deadline, flag); !exited) {
    return stopped_with(exited.error(), failed_run_limit());
  }
  if (served->response.schema != kScriptResponseSchema) return fail(E::WorkerUnavailable);
  auto output = accept_script_response(served->response, request_id);
  if (!output) return fail(output.error());
  // Tests whether a text was written, not whether it has content, so an empty written text still
  // replaces the script's result. A rejected response has already failed the run by now.
  if (served->written_text) return std::move(*served->written_text);
  return std::move(*output);
}

std::expected<std::string, ScriptErrorCode> run_plain_macro_script(const ScriptWorkerProgram& program,
                                                                   std::string script, std::string input,
                                                                   ScriptTimeout timeout, RunCancelFlag cancel,
                                                                   std::shared_ptr<std::atomic<bool>> capability_refused) {
  const uint64_t now = tick_count_now_ms();
  // Whole milliseconds, rounded down: 2 s and 500'000'000 ns gives 2500. The multiplication may
  // wrap for huge values, which is harmless because the seconds are tested before `span` is used
  // for the deadline.
  const uint64_t span = timeout.seconds * 1000 + timeout.nanoseconds / 1'000'000;
  if (timeout.seconds > UINT64_MAX / 1000 || span > UINT64_MAX - now) {
    return std::unexpected(ScriptErrorCode::RequestInvalid);
  }
  // The hash and the snapshot below are taken while `script` and `input` still hold their text;
  // both are moved away in the final call.
  HostBinding binding{.definition_hash = "sha256:" + sha256_hex(script),
                      .consent_epoch = std::string(32, '0'),
                      .declared_capabilities = {},
                      .deadline_monotonic_ms = now + span};
  auto snapshot = new_text_input_snapshot(input);
  ScriptRunServices services;
  services.host_api_check = unapproved_run_host_api_check;
  services.capability_refused = std::move(capability_refused);
  return run_macro_script(program, std::move(script), std::move(input), timeout, std::move(cancel),
                          std::move(binding), std::move(snapshot), std::move(services));
}

}  // namespace rararodar
