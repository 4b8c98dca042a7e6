#pragma once

#include <span>
#include <string>

namespace rararodar {

// The resident UI application: start-up, the event loop and the ordered shutdown. `arguments` is the
// whole list, program path first. Returns the process exit status (0 or 2).
int run_app(int& argc, char** argv, std::span<const std::string> arguments);

}  // namespace rararodar
