#pragma once

#include <string>
#include <string_view>

namespace rararodar {

// Keeps the full name for our own use and gives the system its first 15 bytes (the Linux limit).
void set_current_thread_name(std::string_view full_name);
// The full name set above, or "" when none was set on this thread.
const std::string& current_thread_name();

}  // namespace rararodar
