#pragma once

// The broker process: the program's own executable started for exactly one approved launch. The main
// process starts it, proves who it is over an authenticated channel, hands it the launch and reaps it; the
// broker runs the target in the sandbox and answers with one response.

#include "macro/broker_packet.h"
#include "macro/macro_error_code.h"
#include "platform/local_socket.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace rararodar {

inline constexpr std::string_view kBrokerSwitch = "--rararodar-internal-macro-broker";
inline constexpr std::string_view kBrokerPipeVariable = "RARARODAR_INTERNAL_MACRO_PIPE";
inline constexpr std::string_view kBrokerChallengeVariable = "RARARODAR_INTERNAL_MACRO_CHALLENGE";
inline constexpr std::string_view kBrokerServerPidVariable = "RARARODAR_INTERNAL_MACRO_SERVER_PID";
inline constexpr std::string_view kBrokerDeadlineVariable = "RARARODAR_INTERNAL_MACRO_AUTHORIZATION_DEADLINE";
inline constexpr int kBrokerExitAnswered = 0;
inline constexpr int kBrokerExitFailed = 70;

struct BrokerLaunchSpec {
  std::filesystem::path program;  // the running executable
  std::shared_ptr<CancelFlagByte> cancel = std::make_shared<CancelFlagByte>(0);
};

// A tick-clock time (milliseconds) as an instant of the steady clock; a time already past fails (equal is
// accepted).
[[nodiscard]] std::expected<std::chrono::steady_clock::time_point, MacroErrorCode> deadline_from_monotonic_ms(
    uint64_t tick_ms);

// Only the codes a broker may report survive; every other text is ProcessUnavailable.
[[nodiscard]] MacroErrorCode parse_broker_error_code(std::string_view text);

// Decimal with one optional leading "+", no sign otherwise, no overflow.
[[nodiscard]] std::optional<uint64_t> parse_unsigned_decimal(std::string_view text, uint64_t max);

// The main process's side. One broker at a time per host object; the program keeps one for its life.
class MacroBrokerHost {
 public:
  [[nodiscard]] std::expected<ProcessExecutionReceipt, MacroErrorCode> spawn_macro_broker(
      const BrokerLaunchSpec& broker_launch, const ExecutionWire& approved);
  [[nodiscard]] bool broker_running() const { return running_.load(); }

 private:
  std::atomic<bool> running_{false};
};

// The broker's entry: none when the arguments after the program path are not exactly the broker switch,
// else the exit status of the process.
[[nodiscard]] std::optional<int> macro_broker_main(std::span<const std::string> arguments_after_program);

}  // namespace rararodar
