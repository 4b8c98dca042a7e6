#pragma once

// What the settings page's handlers reach outside the page: the status line (the AI and macro sections
// write it too), the window's summary line, the look in force, and the AI section's switches that a
// discard puts back.

#include <functional>
#include <string_view>

#include "ui/main_window.h"

namespace rararodar {

struct SettingsPageServices {
  std::function<void(std::string_view)> show_status;
  std::function<void(std::string_view)> show_summary;
  std::function<void(std::string_view theme, std::string_view font_family)> apply_look;
  std::function<void()> discard_ai_switches;
};

// The services on the main window; a window that is gone takes nothing.
SettingsPageServices settings_page_services(MainWindow window);

}  // namespace rararodar
