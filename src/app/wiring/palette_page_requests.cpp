#include "app/wiring/palette_page_requests.h"

#include "app/home_page/transformation_run_handlers.h"
#include "app/settings_page/settings_save_handler.h"
#include "app/snippets_page/snippet_handlers.h"

namespace rararodar {

void run_palette_page_request(MainWindow& window, const PalettePageHandlers& pages, const PalettePageRequest& request) {
  using Kind = PalettePageRequest::Kind;
  switch (request.kind) {
    case Kind::open_settings:
      open_settings_page(window, pages.open_settings);
      return;
    case Kind::save_settings:
      if (pages.settings_save) save_general_settings(window, request.settings, *pages.settings_save);
      return;
    case Kind::run_transformation:
      if (pages.run) {
        const HomePage page = window.home_page();
        run_transformation_requested(page, home_page_services(window), pages.run, request.id,
                                     page.get_transform_input_text(), page.get_transform_input_from_clipboard());
      }
      return;
    case Kind::copy_snippet:
      if (pages.snippets) {
        SnippetsPage page = window.snippets_page();
        copy_snippet_requested(*pages.snippets, page, request.id, true);
      }
      return;
  }
}

}  // namespace rararodar
