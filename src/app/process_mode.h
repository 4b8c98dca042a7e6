#pragma once

#include <span>
#include <string_view>

namespace rararodar {

// The one executable runs as the resident UI or as one of the two internal helper processes.
enum class ProcessMode { resident_ui, macro_broker, macro_script_worker };

inline constexpr std::string_view macro_broker_flag = "--rararodar-internal-macro-broker";
inline constexpr std::string_view macro_script_worker_flag = "--rararodar-internal-macro-script-worker";

// Decided from the first argument only, before anything touches the display.
ProcessMode process_mode_from_arguments(std::span<char* const> arguments);

}  // namespace rararodar
