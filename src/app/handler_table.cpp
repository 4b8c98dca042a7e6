#include "app/handler_table.h"

#include <array>

#include "app/settings_save_handler.h"
#include "app/window_handlers.h"

namespace rararodar {

namespace {

constexpr std::array kRows = {
    HandlerRow{"localize_text", install_localize_text_handler},
    HandlerRow{"window_drag_started", install_window_drag_handler},
    HandlerRow{"show_license_requested", install_show_license_handler},
    HandlerRow{"hide_window_requested", install_hide_window_handler},
    HandlerRow{"open_settings_requested", install_open_settings_handler},
    HandlerRow{"save_settings_requested", install_save_settings_handler},
    HandlerRow{"discard_settings_changes_requested", install_discard_settings_handler},
};

}  // namespace

std::span<const HandlerRow> main_window_handler_table() { return kRows; }

void install_main_window_handlers(MainWindow& window, const HandlerContext& context) {
  for (const auto& row : kRows) row.install(window, context);
}

}  // namespace rararodar
