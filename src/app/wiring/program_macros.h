#pragma once

// Connects the program's macro runtime to the window: the transformation worker's macro runs, the macro
// editor's test runs, approvals and reloads, the settings page's macro table and approvals list.

#include <functional>
#include <memory>
#include <vector>

#include "app/macro_editor/macro_editor_context.h"
#include "app/macro_wiring/macro_wiring.h"
#include "app/window/runtime_components.h"
#include "app/history_page/history_handlers.h"
#include "app/wiring/run_sources.h"
#include "settings/settings_file.h"
#include "ui/main_window.h"

namespace rararodar {

// What the settings page's macro section works on: the running macros, their emergency stop and approvals.
struct ProgramMacros {
  std::shared_ptr<MacroWiring> wiring;
  std::function<void()> stop_requests;
  std::shared_ptr<MacroApprovalAdmin> approvals;
};

// Called on the UI thread before the pages are made: sets the registry's macro switch and formats
// (`registry` may be none), and the macro table of the settings page.
ProgramMacros start_program_macros(MacroWiringParts parts, const std::shared_ptr<TransformationRegistry>& registry,
                                   MainWindow window);

// The running macros as a save of the advanced switch moves them, with the consent the file now holds.
std::shared_ptr<AdvancedModeRuntime> advanced_mode_runtime(const ProgramMacros& macros);

// The runtime's macros as the home list and the palette offer them.
MacroListSource macro_list_source(const ProgramMacros& macros);

// The macro editor's test runs, approvals and reloads on the running macros; a test run's result joins the
// history that `history` shows.
void connect_macro_editor_runs(MacroEditorContext& editor, const ProgramMacros& macros,
                               std::shared_ptr<TransformationRegistry> registry,
                               std::shared_ptr<HistoryHandlerContext> history, MainWindow window);

// The allowed network destinations of the settings as they stand; none while the store is busy elsewhere.
std::vector<AllowedDestination> allowed_destinations_in(NamedMutex<SettingsStore>& settings);

}  // namespace rararodar
