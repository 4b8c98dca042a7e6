#pragma once

// The pages' part of a palette command: each request goes straight to the page's own handler.

#include "app/window/handler_context.h"
#include "app/window/palette_handlers.h"
#include "ui/main_window.h"

namespace rararodar {

// Opens the settings page, saves the settings, runs a transformation or macro on the home page's input,
// or copies and pastes a snippet. A page the program runs without takes no request.
void run_palette_page_request(MainWindow& window, const HandlerContext& context, const PalettePageRequest& request);

}  // namespace rararodar
