#include "app/window_handlers.h"

#include "transform/status_text_localization.h"
#include "ui/main_window.h"

namespace rararodar {

void install_hide_window_handler(MainWindow& window, const HandlerContext& context) {
  window.on_hide_window_requested([main_window = context.main_window] {
    if (main_window) main_window->hide();
  });
}

void install_localize_text_handler(MainWindow& window, const HandlerContext&) {
  window.on_localize_text([](const std::string& text) { return localize_status_text(text); });
}

}  // namespace rararodar
