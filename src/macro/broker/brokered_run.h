#pragma once

// Runs one approved process request inside the sandbox to its end and gives its checked receipt.

#include "macro/channel/broker_packet.h"
#include "macro/channel/macro_error_code.h"
#include "platform/pinned_executable.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>

namespace rararodar {

enum class RunPhase : uint8_t { NotStarted, Preparing, Launching, Running, CleaningUp, BuildingReceipt, Done, Failed };

struct BrokeredRun {
  RunPhase phase = RunPhase::NotStarted;
  std::filesystem::path home_folder;  // the private home of the run's profile
  std::filesystem::path bubblewrap = "/usr/bin/bwrap";
};

[[nodiscard]] ExecutableIdentity executable_identity_of(const PinnedFileIdentity& file);

// The rules the receipt must pass, in order; success is none.
[[nodiscard]] std::optional<MacroErrorCode> check_execution_receipt(const ProcessExecutionReceipt& receipt,
                                                                    const ProcessRequest& request);

// Whether the sandbox can honour the policy at all (the restrictions it always applies must be asked for).
[[nodiscard]] bool sandbox_honours_policy(const ProcessSecurityPolicy& policy);

[[nodiscard]] std::expected<ProcessExecutionReceipt, MacroErrorCode> execute_brokered_request(
    BrokeredRun& run, const ExecutionWire& wire, std::chrono::steady_clock::time_point execution_deadline,
    const std::atomic<bool>& cancel);

}  // namespace rararodar
