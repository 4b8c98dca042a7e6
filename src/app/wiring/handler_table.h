#pragma once

// One row per main window callback whose handler exists: the row installs the handler with the shared
// objects it needs. Page handlers join the table as their own files; a callback without a row keeps the
// window's default answer.

#include <span>
#include <string_view>

#include "app/ai_settings/ai_settings_parts.h"
#include "app/wiring/handler_context.h"

namespace rararodar {

class MainWindow;

struct HandlerRow {
  std::string_view callback;
  void (*install)(MainWindow& window, const HandlerContext& context);
};

std::span<const HandlerRow> main_window_handler_table();

// Installs every row in table order; a later install replaces the earlier handler of the same callback.
void install_main_window_handlers(MainWindow& window, const HandlerContext& context);

// What the AI settings handlers take of the context.
AiSettingsParts ai_settings_parts(const HandlerContext& context);

}  // namespace rararodar
