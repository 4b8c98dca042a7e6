#pragma once

// The broker process: the program's own executable started for exactly one approved launch. The main
// process starts it, proves who it is over an authenticated channel, hands it the launch and reaps it; the
// broker runs the target in the sandbox and answers with one response.

#include "macro/channel/broker_packet.h"
#include "macro/channel/macro_error_code.h"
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
// The per-launch values reach the broker over a pipe it inherits as this descriptor, never through its
// environment, so nothing it starts later can inherit them.
inline constexpr int kBrokerSecretsDescriptor = 3;
inline constexpr size_t kBrokerSecretsMaxBytes = 1024;
inline constexpr int kBrokerExitAnswered = 0;
inline constexpr int kBrokerExitFailed = 70;

struct BrokerLaunchSpec {
  std::filesystem::path program;  // the running executable
  std::shared_ptr<CancelFlagByte> cancel = std::make_shared<CancelFlagByte>(0);
};

struct BrokerLaunchSecrets {
  std::string pipe_name;
  std::string challenge_hex;
  uint64_t server_pid = 0;
  uint64_t authorization_deadline_ms = 0;  // tick clock
  bool operator==(const BrokerLaunchSecrets&) const = default;
};

// One line each, in member order; a value holding a line break cannot be encoded.
[[nodiscard]] std::optional<std::string> encode_broker_launch_secrets(const BrokerLaunchSecrets& secrets);
[[nodiscard]] std::optional<BrokerLaunchSecrets> decode_broker_launch_secrets(std::string_view text);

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
