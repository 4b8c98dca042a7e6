#include "app/wiring/palette_page_requests.h"

#include "app/home_page/transformation_run_handlers.h"
#include "app/settings_page/settings_save_handler.h"
#include "app/snippets_page/snippet_handlers.h"

namespace rararodar {

void PalettePageRequests::open_settings(MainWindow& window) { open_settings_page(window, handlers_.open_settings); }

void PalettePageRequests::save_settings(MainWindow& window, const SaveSettingsRequest& settings) {
  if (handlers_.settings_save) save_general_settings(window, settings, *handlers_.settings_save);
}

void PalettePageRequests::run_transformation(MainWindow& window, const std::string& transformation_id) {
  if (!handlers_.run) return;
  const HomePage page = window.home_page();
  run_transformation_requested(page, HomePageServices(window), handlers_.run, transformation_id,
                               page.get_transform_input_text(), page.get_transform_input_from_clipboard());
}

void PalettePageRequests::copy_snippet(MainWindow& window, const std::string& snippet_id) {
  if (!handlers_.snippets) return;
  SnippetsPage page = window.snippets_page();
  copy_snippet_requested(*handlers_.snippets, page, snippet_id, true);
}

}  // namespace rararodar
