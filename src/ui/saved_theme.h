#pragma once

#include <QQuickWindow>

#include <string_view>

#include "ui/main_window.h"

namespace rararodar {

// Brings a saved theme ("System", "Light" or "Dark") and font family to the main window and the font
// family to the quick action window; a window that is gone is skipped.
void apply_saved_theme(MainWindow& main, QQuickWindow* quick_action, std::string_view theme,
                       std::string_view font_family);

}  // namespace rararodar
