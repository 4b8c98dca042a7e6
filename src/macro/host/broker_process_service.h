#pragma once

// The process operations of one script run, answered in the main process. Plain runs are always refused;
// advanced runs (through the broker) and opens (handed to the desktop) start only after the run's approval
// gate has pinned the target and the approval store holds a matching approval: the one the run records for
// the target, since the run exists only once the user approved the definition. The first process
// operation of a run fixes the executable, launch kind and capability for the rest of it.

#include "macro/trust/approval_matching.h"
#include "macro/broker/macro_broker.h"
#include "macro/host/advanced_run_ticket.h"
#include "macro/host/launch_approval_record.h"
#include "macro/channel/script_run_services.h"
#include "platform/process_launch.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rararodar {

// One process request as the approvals see it.
using ApprovalProbe = ApprovalQuery;

// Components split at "/", repeated separators and "." ignored, the rest compared byte for byte.
[[nodiscard]] bool same_file_path(std::string_view a, std::string_view b);
[[nodiscard]] bool approval_probe_equals(const ApprovalProbe& a, const ApprovalProbe& b);

// "sha256:" and the hex digest of a fixed tag and the compact JSON [target, [arguments...]].
[[nodiscard]] std::string process_open_request_identity(std::string_view target,
                                                        const std::vector<std::string>& arguments);

// The given folder unchanged, else the target's parent; absolute, no NUL. Nothing when unusable.
[[nodiscard]] std::optional<std::string> resolve_process_working_directory(
    const std::optional<std::string>& working_directory, std::string_view target);

class ApprovalGate {
 public:
  using CurrentEpoch = std::function<std::optional<Bytes16>()>;
  ApprovalGate(std::string macro_id, std::string definition_hash,
               std::shared_ptr<const std::atomic<uint64_t>> generation, uint64_t generation_at_start,
               CurrentEpoch current_epoch);

  // The generation value on success; ApprovalRejected when the run's approvals moved, the probe is of
  // another macro, definition or consent, or differs from the one pinned before.
  [[nodiscard]] std::expected<uint64_t, MacroErrorCode> pin(const ApprovalProbe& probe);
  [[nodiscard]] bool check_launch(const ApprovalProbe& probe, uint64_t generation, const ExecutionWire& wire) const;
  [[nodiscard]] bool check_open(const ApprovalProbe& probe, uint64_t generation,
                                std::string_view request_identity) const;

 private:
  [[nodiscard]] bool still_valid(const ApprovalProbe& probe, std::optional<uint64_t> generation) const;
  std::string macro_id_;
  std::string definition_hash_;
  std::shared_ptr<const std::atomic<uint64_t>> generation_;
  uint64_t generation_at_start_;
  CurrentEpoch current_epoch_;
  std::optional<ApprovalProbe> pinned_;
};

// Whether an approval written before the run matches; a code when the approvals cannot be read.
using ApprovalCheck = std::function<std::expected<bool, MacroErrorCode>(const ApprovalQuery& query)>;
// The check against the approval store at `store`, loaded anew for each launch.
[[nodiscard]] ApprovalCheck approval_store_check(ApprovalStore store);
// Writes the approval of one launch of an approved run before the launch is checked against the store.
struct ApprovalRecordFailure {
  LaunchRecordError error = LaunchRecordError::Unavailable;
  std::string approval_file;  // the store's file, for a damaged one
};
using ApprovalRecorder = std::function<std::expected<void, ApprovalRecordFailure>(const ApprovalQuery& query)>;

struct AdvancedLaunchRequest {
  std::string macro_id;
  std::string definition_hash;
  Bytes16 consent_epoch{};
  uint64_t issued_ms = 0;    // tick clock
  uint64_t deadline_ms = 0;  // tick clock
  bool advanced_enabled = false;
  LaunchKind launch_kind = LaunchKind::AdvancedRun;
  Capability capability = Capability::ProcessExecuteAdvanced;
  Capability requested_capability = Capability::ProcessExecuteAdvanced;
  Bytes16 nonce{};
};

// The approved execution the broker receives. `approved_identity` is what the approval must name: the
// executable itself, or for an open through the desktop handler, the file being opened. A sandboxed launch
// needs no approval but only runs an executable of `pinned`.
[[nodiscard]] std::expected<ExecutionWire, MacroErrorCode> authorize_advanced_launch(
    const AdvancedLaunchRequest& launch, const ProcessRequest& request, const ExecutableIdentity& approved_identity,
    const ApprovalCheck& approvals, std::span<const ExecutableIdentity> pinned = {});

struct BrokerProcessSetup {
  BrokerLaunchSpec broker;  // its cancel flag is the run's
  std::shared_ptr<MacroBrokerHost> host;
  std::function<bool()> advanced_enabled;
  ApprovalCheck approvals;
  ApprovalRecorder record_approval;  // none: only approvals already in the store count
  uint64_t window_ms = 30'000;
  std::string desktop_opener = "/usr/bin/xdg-open";
  std::string search_path;  // the user's PATH, where a program named without a folder is looked up
  uid_t user = ::geteuid();  // whose folders and files a program named without a folder may come from
  // How an open hands its target to the desktop: started in a session of its own and left to run.
  std::function<std::expected<void, LaunchError>(const std::vector<std::string>&, std::chrono::milliseconds)>
      start_detached = launch_detached;
};

class BrokerProcessService final : public ProcessService {
 public:
  BrokerProcessService(const AdvancedRunTicket& ticket, ApprovalGate::CurrentEpoch current_epoch,
                       BrokerProcessSetup setup);

  [[nodiscard]] std::expected<std::optional<HostValue>, ProcessOpError> dispatch_process_host_operation(
      const HostOperation& operation, MacroRunSnapshot& snapshot) override;
  [[nodiscard]] std::string failure_subject() const override { return failure_subject_; }

  struct RunOutput {
    std::string text;
    int32_t exit_code = 0;
  };
  [[nodiscard]] std::expected<RunOutput, MacroErrorCode> run_advanced_process(
      std::string_view target, const std::vector<std::string>& arguments,
      const std::optional<std::string>& working_directory, uint64_t timeout_ms);
  // The target's own program when it is executable, else the desktop handler with the path alone; a URL
  // goes to the desktop handler as it is. True as soon as the start was accepted: what was opened is
  // neither waited for nor stopped.
  [[nodiscard]] std::expected<bool, MacroErrorCode> open_advanced_target(std::string_view target,
                                                                         const std::vector<std::string>& arguments);
  // An absolute target that exists, or a bare name found on the search path in a place only the user or
  // root can change; ProgramNotFound or ProgramPlaceRefused (named in `failure_subject`) otherwise. Any
  // other form is returned as it is, for the boundary checks to refuse.
  [[nodiscard]] std::expected<std::string, ProcessOpError> locate_target(std::string_view target);

 private:
  struct PinnedTarget {
    ApprovalProbe probe;
    uint64_t generation = 0;
    std::string final_path;
  };
  [[nodiscard]] std::expected<PinnedTarget, MacroErrorCode> pin_target(std::string_view target, LaunchKind kind);
  [[nodiscard]] std::expected<ExecutionWire, MacroErrorCode> authorize(const ApprovalProbe& probe, uint64_t generation,
                                                                       const ProcessRequest& request,
                                                                       const std::optional<std::string>& open_identity);
  [[nodiscard]] std::expected<ProcessExecutionReceipt, MacroErrorCode> launch(const ApprovalProbe& probe,
                                                                              uint64_t generation,
                                                                              ProcessRequest request);

  // Keeps the cause of the failure under way for the user, and passes the code on.
  [[nodiscard]] std::unexpected<MacroErrorCode> fail_named(ProcessOpError cause, std::string subject,
                                                           MacroErrorCode code);
  // A folder of the program or of an argument the run's user cannot enter, or a program the system would
  // not start for it: the launch would fail inside the sandbox without saying why.
  [[nodiscard]] std::optional<MacroErrorCode> refuse_unreachable(const std::string& program,
                                                                 const std::vector<std::string>& paths);

  std::string macro_id_;
  std::string definition_hash_;
  Bytes16 consent_epoch_{};
  ApprovalGate gate_;
  BrokerProcessSetup setup_;
  std::optional<ProcessOpError> named_failure_;
  std::string failure_subject_;
};

// A target openAdvanced hands to the desktop as it is: a scheme of two or more characters, a colon and
// more, without white space or control characters. "file:" URLs are not among them: files are opened by
// path, so that the file itself is what the approval names.
[[nodiscard]] bool is_desktop_url(std::string_view target);

// What the macro runtime makes each advanced run's process service from: one broker host for the program,
// the runtime's live switch and epoch, and the approval store the definitions name at launch time, which
// each launch records its approval into.
struct BrokerProcessLinks {
  std::filesystem::path program;  // the running executable, started in broker mode
  std::shared_ptr<MacroBrokerHost> host = std::make_shared<MacroBrokerHost>();
  std::function<bool()> advanced_enabled;
  ApprovalGate::CurrentEpoch current_epoch;
  std::function<std::optional<ApprovalStore>()> approval_store;
};
[[nodiscard]] ProcessServiceFactory broker_process_service_factory(BrokerProcessLinks links);

}  // namespace rararodar
