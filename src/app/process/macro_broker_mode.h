#pragma once

#include <span>
#include <string>

namespace rararodar {

// The broker process mode: serves one approved launch and gives the process's exit status.
int run_macro_broker_mode(std::span<const std::string> arguments);

}  // namespace rararodar
