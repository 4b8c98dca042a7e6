#include "ui/saved_theme.h"

namespace rararodar {

void apply_saved_theme(MainWindow& main, QQuickWindow* quick_action, std::string_view theme,
                       std::string_view font_family) {
  if (main.alive()) {
    main.set_theme_mode(theme);
    main.set_content_font_family(font_family);
  }
  if (quick_action != nullptr) {
    quick_action->setProperty("content_font_family",
                              QString::fromUtf8(font_family.data(), static_cast<qsizetype>(font_family.size())));
  }
}

}  // namespace rararodar
