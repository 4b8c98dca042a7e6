#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace rararodar {

// Keeps the full name for our own use and gives the system its first 15 bytes (the Linux limit).
void set_current_thread_name(std::string_view full_name);
// The full name set above, or "" when none was set on this thread.
const std::string& current_thread_name();
// Runs `body` on a new detached thread under that name; false when no thread could be started.
bool start_named_detached_thread(std::string_view full_name, std::move_only_function<void()> body);

}  // namespace rararodar
