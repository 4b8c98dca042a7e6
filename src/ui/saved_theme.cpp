/*
 * The main window gets theme and font only while alive; the content font is applied either way.
 */
#include "ui/saved_theme.h"

#include "ui/content_font.h"

namespace rararodar {

void apply_saved_theme(MainWindow& main, std::string_view theme, std::string_view font_family) {
  if (main.alive()) {
    main.set_theme_mode(theme);
    main.set_content_font_family(font_family);
  }
  apply_content_font(font_family);
}

}  // namespace rararodar
