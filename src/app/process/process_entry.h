#pragma once

// The process entry: which of the three modes this process runs, and the exit status of each outcome.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace rararodar {

enum class ProcessMode { resident_ui, macro_broker, macro_script_worker };

inline constexpr std::string_view kMacroBrokerSwitch = "--rararodar-internal-macro-broker";
inline constexpr std::string_view kMacroScriptWorkerSwitch = "--rararodar-internal-macro-script-worker";

// Exit statuses of the process.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitAppFailed = 2;          // start-up failure or an exit that did not drain
inline constexpr int kExitWorkerMalformed = 2;    // the script worker's arguments or its start
inline constexpr int kExitWorkerLaterFailure = 3;
inline constexpr int kExitBrokerFailure = 70;
inline constexpr int kExitFatalFault = 101;

// Chooses the mode from the whole argument list (program path first). Switches match byte for byte; an
// argument list that is not all UTF-8 never selects an internal mode. The broker takes its switch alone:
// with further arguments it falls through to the UI, whose own rule refuses the list.
ProcessMode choose_process_mode(std::span<const std::string> arguments);

// The script worker's list: exactly program, switch, pipe name, parent pid (1..4294967295 in decimal, one
// optional "+") and a launch id of 64 hexadecimal digits.
bool is_well_formed_script_worker_list(std::span<const std::string> arguments);

// The display text of the running executable's path: only an absolute path naming an executable regular
// file qualifies (the file is examined through links, as the system started it).
std::optional<std::string> executable_path_text(const std::filesystem::path& path);

// The path the system reports for this process, through /proc/self/exe.
std::optional<std::filesystem::path> current_executable_path();

}  // namespace rararodar
