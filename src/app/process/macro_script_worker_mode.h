#pragma once

#include <span>
#include <string>

namespace rararodar {

// The script worker process mode: evaluates one macro script for the process that started it and gives the
// process's exit status (2 for an argument list that is not the worker's).
int run_macro_script_worker_mode(std::span<const std::string> arguments);

}  // namespace rararodar
