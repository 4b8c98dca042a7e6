#pragma once

#include <string_view>

#include "ui/main_window.h"

namespace rararodar {

// Brings a saved theme ("System", "Light" or "Dark") to the main window (skipped once it is gone) and the saved
// font family to every text of every window of the program: what the start shows and what a save changes.
void apply_saved_theme(MainWindow& main, std::string_view theme, std::string_view font_family);

}  // namespace rararodar
