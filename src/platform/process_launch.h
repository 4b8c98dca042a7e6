#pragma once

#include <chrono>
#include <expected>
#include <string>
#include <vector>

namespace rararodar {

enum class LaunchError {
  SpawnFailed,        // the program is missing or could not be started
  ExitedWithFailure,  // it ended with a non-zero status (or a signal) within the wait
};

// Starts `argv[0]` (looked up in PATH when it has no slash) with exactly these arguments: no shell ever
// reads them. Standard input is /dev/null and the child gets a session of its own. Waits up to
// `wait_for_exit` for the program to finish; one still running then is left to run, and a detached
// thread collects its exit status.
[[nodiscard]] std::expected<void, LaunchError> launch_detached(const std::vector<std::string>& argv,
                                                 std::chrono::milliseconds wait_for_exit);

}  // namespace rararodar
