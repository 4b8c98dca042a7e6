#pragma once

// Handlers that need only the main window: hide on request and the status text translation.

#include "app/handler_context.h"

namespace rararodar {

class MainWindow;

void install_hide_window_handler(MainWindow& window, const HandlerContext& context);
void install_localize_text_handler(MainWindow& window, const HandlerContext& context);

}  // namespace rararodar
