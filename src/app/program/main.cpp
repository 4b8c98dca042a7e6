#include <span>
#include <string>
#include <vector>

#include "app/process/macro_broker_mode.h"
#include "app/process/macro_script_worker_mode.h"
#include "app/process/process_entry.h"
#include "app/process/update_artifact_marker.h"
#include "app/startup/run_app.h"
#include "platform/mapped_file_pages.h"

namespace {

// The helper modes never load QML and never open the display.
int run_internal_mode(rararodar::ProcessMode mode, std::span<const std::string> arguments) {
  if (mode == rararodar::ProcessMode::macro_broker) return rararodar::run_macro_broker_mode(arguments);
  return rararodar::run_macro_script_worker_mode(arguments);
}

}  // namespace

int main(int argc, char** argv) {
  rararodar::touch_update_artifact_marker();
  const std::vector<std::string> arguments(argv, argv + argc);
  const auto mode = rararodar::choose_process_mode(arguments);
  if (mode != rararodar::ProcessMode::resident_ui) return run_internal_mode(mode, arguments);
  rararodar::keep_heap_returnable();
  return rararodar::run_app(argc, argv, arguments);
}
