#pragma once

#include <string>
#include <string_view>

namespace rararodar {

// The sentence a status of a failed write ends with when the disk had no room left for it.
inline constexpr std::string_view kNoDiskSpaceStatus = "No space is left on the disk.";

// The status of a failed write: `failure`, and that sentence after it when the disk had no room.
[[nodiscard]] std::string write_failure_status(std::string_view failure, bool out_of_space);

// English status, count and state line to its Japanese text; any other text comes back unchanged.
// Pure: no state, callable from any thread.
std::string localize_status_text(std::string_view english);

// The raw table (English, tab, Japanese, line feed per line), for checks of its exact bytes.
std::string_view status_text_table();

}  // namespace rararodar
