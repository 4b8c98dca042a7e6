#pragma once

// The window side of the snippets page's handlers, on one window: its search text, its status line and
// its smart-action line.

#include <memory>

#include "ai/smart_action_state.h"
#include "app/snippets_page/snippet_handlers.h"
#include "ui/main_window.h"

namespace rararodar {

// `recommendation` is the one a copied snippet cancels; none cancels nothing and still sets the line idle.
SnippetWindowServices snippet_window_services(MainWindow window, std::shared_ptr<SmartActionState> recommendation);

}  // namespace rararodar
