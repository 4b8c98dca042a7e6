#pragma once

#include <cstdint>
#include <string>

namespace rararodar {

// Why start-up stopped: a one-byte code (0 any failure, 2 an invalid or repeated hotkey, 3 a reserved
// hotkey) and one line for standard error. Every start-up failure ends the process with status 2.
struct StartupFailure {
  uint8_t code = 0;
  std::string message;
  // For a refusal the user must act on (another copy to end): the same in Japanese, also shown in a message window.
  std::string japanese;

  friend bool operator==(const StartupFailure&, const StartupFailure&) = default;
};

inline StartupFailure startup_failure(std::string message, uint8_t code = 0) { return {code, std::move(message), {}}; }

}  // namespace rararodar
