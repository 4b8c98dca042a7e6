#include "app/wiring/palette_page_requests.h"

#include "app/home_page/transformation_run_handlers.h"
#include "app/settings_page/settings_save_handler.h"
#include "app/snippets_page/snippet_handlers.h"
#include "app/wiring/page_wiring.h"
#include "app/wiring/settings_page_open.h"

namespace rararodar {

void run_palette_page_request(MainWindow& window, const HandlerContext& context, const PalettePageRequest& request) {
  using Kind = PalettePageRequest::Kind;
  switch (request.kind) {
    case Kind::open_settings: {
      SettingsPage page = window.settings_page();
      open_settings_page(page, settings_page_services(window), settings_sections_refresh(window, context));
      return;
    }
    case Kind::save_settings: {
      SettingsPage page = window.settings_page();
      handle_save_settings_requested(page, settings_page_services(window), request.settings, context);
      return;
    }
    case Kind::run_transformation:
      if (context.pages) {
        const HomePage page = window.home_page();
        run_transformation_requested(window, context.pages->run_context(), request.id, page.get_transform_input_text(),
                                     page.get_transform_input_from_clipboard());
      }
      return;
    case Kind::copy_snippet:
      if (context.snippets) {
        SnippetsPage page = window.snippets_page();
        copy_snippet_requested(*context.snippets, page, request.id, true);
      }
      return;
  }
}

}  // namespace rararodar
