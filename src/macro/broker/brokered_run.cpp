/*
 * Runs one approved program in a sandbox and returns a receipt of what happened.
 * execute_brokered_request pins the executable, checks its identity and the policy, launches the
 * copy, collects output until exit, cancellation, deadline or overflow, then terminates whatever
 * remains and fills in the receipt. BrokeredRun carries the phase along; a run can be executed
 * once, and a failure after the start leaves it in Failed. A receipt reaches the caller only if
 * check_execution_receipt finds nothing wrong, otherwise the caller gets an error code.
 */
#include "macro/broker/brokered_run.h"

#include "platform/sandboxed_process.h"

#include <cstdlib>
#include <cstring>
#include <thread>

// Declared outside the namespace on purpose: inside it, the name would mean a different variable
// from the C library's.
extern char** environ;

namespace rararodar {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view kInternalPrefix = "RARARODAR_INTERNAL_";

// CurrentUser passes on the broker's own environment without the variables that carry the internal
// prefix. Any other profile starts from two fixed entries and takes over only LANG, when it is
// set.
std::vector<std::string> environment_for(EnvironmentProfile profile) {
  std::vector<std::string> entries;
  if (profile == EnvironmentProfile::CurrentUser) {
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
      const std::string_view text(*entry);
      if (!text.starts_with(kInternalPrefix)) entries.emplace_back(text);
    }
    return entries;
  }
  entries = {"PATH=/usr/bin:/bin", "TMPDIR=/tmp"};
  if (const char* lang = std::getenv("LANG")) entries.push_back("LANG=" + std::string(lang));
  return entries;
}

MacroErrorCode launch_error_code(SandboxError error) {
  return error == SandboxError::BoundaryInvalid ? MacroErrorCode::ProcessBoundaryInvalid
                                                : MacroErrorCode::ProcessUnavailable;
}

}  // namespace

ExecutableIdentity executable_identity_of(const PinnedFileIdentity& file) {
  ExecutableIdentity identity;
  identity.final_path = file.final_path;
  identity.volume_serial = file.device;
  // Stores the inode with its lowest byte first: 0x0102 gives 02, 01 and then zeros. Only the
  // first eight bytes of file_id are written here.
  for (size_t i = 0; i < 8; ++i) identity.file_id[i] = static_cast<std::byte>((file.inode >> (8 * i)) & 0xff);
  std::memcpy(identity.sha256.data(), file.sha256.data(), identity.sha256.size());
  return identity;
}

// The order decides which code wins when several things went wrong. A run that timed out and could
// not be terminated reports JobCleanupFailed, and overflow comes before timeout and cancellation.
// The exit code is last because a run stopped early has none.
std::optional<MacroErrorCode> check_execution_receipt(const ProcessExecutionReceipt& receipt,
                                                      const ProcessRequest& request) {
  if (!(receipt.job_assigned_before_launch && receipt.token_policy_enforced && receipt.non_elevated &&
        receipt.stdin_closed && receipt.environment_policy_enforced && receipt.resource_limits_enforced &&
        receipt.termination_succeeded && receipt.active_processes_zero)) {
    return MacroErrorCode::JobCleanupFailed;
  }
  if (receipt.stdout_bytes > request.limits.stdout_bytes || receipt.stdout_bytes != receipt.stdout_data.size() ||
      receipt.stderr_bytes > request.limits.stderr_bytes || receipt.output_overflow) {
    return MacroErrorCode::OutputLimitExceeded;
  }
  if (receipt.timed_out) return MacroErrorCode::ProcessTimedOut;
  if (receipt.cancelled) return MacroErrorCode::ProcessCancelled;
  if (!receipt.exit_code || !request.allowed_exit_codes.contains(*receipt.exit_code)) {
    return MacroErrorCode::ExitCodeRejected;
  }
  return std::nullopt;
}

// Refuses a policy that asks for less than these restrictions, or for more than one broker at a
// time, instead of running it under different terms.
bool sandbox_honours_policy(const ProcessSecurityPolicy& policy) {
  return policy.stdin_closed && policy.job_kill_on_close && policy.elevation_denied && policy.ui_access_denied &&
         policy.concurrent_broker_limit == 1 && policy.active_process_limit >= 1;
}

std::expected<ProcessExecutionReceipt, MacroErrorCode> execute_brokered_request(
    BrokeredRun& run, const ExecutionWire& wire, std::chrono::steady_clock::time_point execution_deadline,
    const std::atomic<bool>& cancel) {
  // Returns without touching the phase, so a second call cannot disturb a run that is under way or
  // finished.
  if (run.phase != RunPhase::NotStarted) return std::unexpected(MacroErrorCode::ProcessUnavailable);
  const ProcessRequest& request = wire.request;
  // Ends the run for good: Failed is not NotStarted, so the same BrokeredRun cannot be tried
  // again.
  const auto fail = [&](MacroErrorCode code) {
    run.phase = RunPhase::Failed;
    return std::unexpected(code);
  };

  auto pinned = pin_executable_file(request.executable.final_path);
  if (!pinned || executable_identity_of(pinned->identity) != request.executable) {
    return fail(MacroErrorCode::ExecutableIdentityInvalid);
  }
  run.phase = RunPhase::Preparing;
  if (!sandbox_honours_policy(wire.security)) return fail(MacroErrorCode::ProcessUnavailable);
  run.phase = RunPhase::Launching;
  // The file on disk must still be the pinned one right before its copy runs.
  const auto again = identify_open_file(pinned->file.get());
  if (!again || *again != pinned->identity) return fail(MacroErrorCode::ExecutableIdentityInvalid);

  SandboxLaunchRequest launch;
  // get() only lends the pinned copy, so pinned has to stay alive across the launch.
  launch.program_content = pinned->content.get();
  launch.arguments = request.arguments;
  launch.working_directory = request.working_directory;
  launch.environment = environment_for(wire.security.environment);
  launch.home_folder = run.home_folder;
  launch.network_allowed = !wire.security.network_denied;
  // Advanced runs keep the user's own rights over files; the safe profile sees system folders only.
  launch.users_file_system = wire.security.token == TokenMode::CurrentUserNonElevated;
  launch.program_path = pinned->identity.final_path;
  launch.limits = {request.limits.memory_bytes, request.limits.cpu_time_ms, wire.security.active_process_limit};
  launch.bubblewrap = run.bubblewrap;
  // The launch gets the same deadline as the loop below, so time spent starting up counts against
  // the run.
  auto process = launch_sandboxed_process(launch, execution_deadline);
  if (!process) return fail(launch_error_code(process.error()));
  run.phase = RunPhase::Running;

  ProcessExecutionReceipt receipt;
  uint64_t stderr_count = 0;
  std::optional<SandboxedProcess::Exit> ended;
  const auto take = [&](OutputStream stream) -> std::expected<bool, MacroErrorCode> {
    // Asks for one byte beyond the remaining room, so a full buffer can be told from an overflow.
    // With a limit of 100 and 100 bytes stored, the allowance is 1, and one more byte proves the
    // excess. The subtraction does not wrap, since the loop ends as soon as overflow is set.
    const uint64_t allowance = stream == OutputStream::Stdout
                                   ? request.limits.stdout_bytes - receipt.stdout_data.size() + 1
                                   : request.limits.stderr_bytes - stderr_count + 1;
    auto chunk = process->read_output(stream, allowance);
    if (!chunk) return std::unexpected(MacroErrorCode::ProcessUnavailable);
    if (chunk->empty()) return false;
    if (stream == OutputStream::Stdout) {
      // A chunk that would pass the limit is dropped whole, so the stored output stays within it.
      // Standard error is only counted; its text is not kept.
      if (receipt.stdout_data.size() + chunk->size() > request.limits.stdout_bytes) {
        receipt.output_overflow = true;
      } else {
        receipt.stdout_data.insert(receipt.stdout_data.end(), chunk->begin(), chunk->end());
      }
    } else {
      stderr_count += chunk->size();
      if (stderr_count > request.limits.stderr_bytes) receipt.output_overflow = true;
    }
    return true;
  };
  for (;;) {
    // Cancellation and the deadline are tested in every round, so a program that writes without
    // pause cannot put them off. If both apply, cancellation is recorded.
    if (cancel.load()) {
      receipt.cancelled = true;
      break;
    }
    if (std::chrono::steady_clock::now() >= execution_deadline) {
      receipt.timed_out = true;
      break;
    }
    auto out = take(OutputStream::Stdout);
    if (!out) return fail(out.error());
    if (receipt.output_overflow) break;
    auto err = take(OutputStream::Stderr);
    if (!err) return fail(err.error());
    if (receipt.output_overflow) break;
    // While either stream delivers, reading goes on; the exit is polled only after a round in
    // which both were quiet.
    if (*out || *err) continue;
    // The exit is remembered once seen, because the streams may stay open for more rounds after
    // it.
    if (!ended) ended = process->poll_exit(5ms);
    // Output written before the end is delivered before the end itself.
    if (ended && !process->stream_open(OutputStream::Stdout) && !process->stream_open(OutputStream::Stderr)) {
      receipt.exit_code = ended->code;
      break;
    }
    if (ended) std::this_thread::sleep_for(5ms);  // a child of the program still holds a stream
  }

  run.phase = RunPhase::CleaningUp;
  // Also runs after a normal exit, since other processes of the run may remain. Its result is
  // needed before the receipt can be judged.
  const auto cleanup = process->terminate(3s);
  run.phase = RunPhase::BuildingReceipt;
  const auto& facts = process->facts();
  receipt.job_assigned_before_launch = true;  // the child waited on its block pipe until the checks passed
  receipt.token_policy_enforced = facts.no_capabilities && facts.no_new_privileges;
  receipt.non_elevated = facts.not_root && facts.no_capabilities;
  receipt.stdin_closed = true;
  receipt.environment_policy_enforced = true;
  receipt.resource_limits_enforced = true;
  receipt.termination_succeeded = cleanup.termination_succeeded;
  receipt.active_processes_zero = cleanup.no_process_left;
  receipt.stdout_bytes = receipt.stdout_data.size();
  // Clamped to the limit, so an excess shows in output_overflow and not in this count: with a
  // limit of 1000 and 1001 bytes counted, it reads 1000.
  receipt.stderr_bytes = std::min(stderr_count, request.limits.stderr_bytes);
  // Timeout, cancellation and overflow left the loop without an error and become one here; the
  // output collected so far is then discarded with the receipt.
  if (const auto code = check_execution_receipt(receipt, request)) return fail(*code);
  run.phase = RunPhase::Done;
  return receipt;
}

}  // namespace rararodar
