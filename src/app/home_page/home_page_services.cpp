#include "app/home_page/home_page_services.h"

namespace rararodar {

// The window is a handle: a copy writes the same window.
void HomePageServices::show_status(std::string_view text) const { MainWindow(window_).set_status_text(text); }

void HomePageServices::show_ai_status(std::string_view text) const { MainWindow(window_).set_ai_status_text(text); }

void HomePageServices::show_ai_result(std::string_view text) const { MainWindow(window_).set_ai_result_text(text); }

}  // namespace rararodar
