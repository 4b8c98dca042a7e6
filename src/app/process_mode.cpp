#include "app/process_mode.h"

namespace rararodar {

ProcessMode process_mode_from_arguments(std::span<char* const> arguments) {
  if (arguments.size() < 2 || arguments[1] == nullptr) return ProcessMode::resident_ui;
  const std::string_view first = arguments[1];
  if (first == macro_broker_flag) return ProcessMode::macro_broker;
  if (first == macro_script_worker_flag) return ProcessMode::macro_script_worker;
  return ProcessMode::resident_ui;
}

}  // namespace rararodar
