#include "app/settings_page/font_candidate_filter.h"

#include "settings/font_list.h"

namespace rararodar {

void filter_font_field(SettingsPage& page, const std::vector<std::string>& installed_families, std::string_view text) {
  page.set_font_candidates(
      filter_font_families(is_font_installed(installed_families, page.get_font_family_input()), text));
}

void install_font_filter_handler(MainWindow& window, std::thread::id ui_thread,
                                 std::shared_ptr<const std::vector<std::string>> installed_families) {
  window.settings_page().on_font_filter_changed([page = window.settings_page(), ui_thread,
                                                 installed_families](const std::string& text) mutable {
    if (std::this_thread::get_id() != ui_thread || !page.alive()) return;
    filter_font_field(page, *installed_families, text);
  });
}

}  // namespace rararodar
