#include "app/process/macro_script_worker_mode.h"

#include "app/process/process_entry.h"
#include "macro/script_worker/script_worker_process.h"

namespace rararodar {

static_assert(kScriptWorkerSwitch == kMacroScriptWorkerSwitch, "the entry and the worker must agree on the switch");
static_assert(kWorkerExitRefused == kExitWorkerMalformed && kWorkerExitUnanswered == kExitWorkerLaterFailure);

int run_macro_script_worker_mode(std::span<const std::string> arguments) {
  if (!is_well_formed_script_worker_list(arguments)) return kExitWorkerMalformed;
  return macro_script_worker_main(arguments.subspan(1)).value_or(kExitWorkerMalformed);
}

}  // namespace rararodar
