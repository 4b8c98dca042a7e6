#pragma once

// Connects the program's macro runtime to the window: the transformation worker's macro runs, the macro
// editor's test runs, approvals and reloads, the settings page's macro table and approvals list.

#include <memory>
#include <vector>

#include "app/window/handler_context.h"
#include "app/macro_wiring/macro_wiring.h"
#include "app/wiring/page_wiring.h"
#include "settings/settings_file.h"
#include "ui/main_window.h"

namespace rararodar {

// Called on the UI thread before the handlers are installed; fills in `context.macro_editor`'s runtime
// seams and `context.macro_approvals`, and the macro table of the settings page.
std::shared_ptr<MacroWiring> start_program_macros(MacroWiringParts parts, HandlerContext& context, PageWiring& pages,
                                                  MainWindow window);

// The allowed network destinations of the settings as they stand; none while the store is busy elsewhere.
std::vector<AllowedDestination> allowed_destinations_in(NamedMutex<SettingsStore>& settings);

}  // namespace rararodar
