#pragma once

// What a run of a palette entry or a list choice reaches besides the pages: the transformations'
// registry, the custom AI commands, the macros and their approval question. Start-up makes each of them
// before the pages, so the run context is complete when the pages make it.

#include <functional>
#include <memory>
#include <vector>

#include "app/home_page/transformation_run_handlers.h"
#include "common/named_mutex.h"
#include "services/transformation_worker.h"
#include "transform/transformation_registry.h"
#include "ui/transformation_list.h"

namespace rararodar {

// The runtime's macros as the home list and the palette offer them, read at each rebuild.
using MacroListSource = std::function<std::vector<RuntimeMacroListEntry>()>;

// Every part is a parameter of the one constructor: a source left out does not compile.
struct RunSources {
  RunSources(std::shared_ptr<TransformationRegistry> registry, std::shared_ptr<CustomAiRunDefinitions> custom_ai_runs,
             std::shared_ptr<NamedMutex<std::vector<CustomAiListEntry>>> custom_ai_entries,
             std::shared_ptr<MacroRuntime> macro_runtime, MacroListSource macros,
             std::shared_ptr<MacroApprovalQuestion> approval_question)
      : registry(std::move(registry)),
        custom_ai_runs(std::move(custom_ai_runs)),
        custom_ai_entries(std::move(custom_ai_entries)),
        macro_runtime(std::move(macro_runtime)),
        macros(std::move(macros)),
        approval_question(std::move(approval_question)) {}

  std::shared_ptr<TransformationRegistry> registry;  // none when it could not be made: no list, no runs
  std::shared_ptr<CustomAiRunDefinitions> custom_ai_runs;
  std::shared_ptr<NamedMutex<std::vector<CustomAiListEntry>>> custom_ai_entries;
  std::shared_ptr<MacroRuntime> macro_runtime;
  MacroListSource macros;
  std::shared_ptr<MacroApprovalQuestion> approval_question;
};

// The registry of the built-in transformations on the local time zone; none when it cannot be made.
std::shared_ptr<TransformationRegistry> make_program_registry(bool ai_transport_available);

}  // namespace rararodar
