#pragma once

// The font field's candidates: the installed families that match what is typed.

#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "ui/main_window.h"
#include "ui/settings_page.h"

namespace rararodar {

// The font suggestions: the installed names with the current field and the default, filtered by `text`.
void filter_font_field(SettingsPage& page, const std::vector<std::string>& installed_families, std::string_view text);

void install_font_filter_handler(MainWindow& window, std::thread::id ui_thread,
                                 std::shared_ptr<const std::vector<std::string>> installed_families);

}  // namespace rararodar
