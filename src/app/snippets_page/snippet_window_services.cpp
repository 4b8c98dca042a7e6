#include "app/snippets_page/snippet_window_services.h"

#include <string>
#include <string_view>
#include <utility>

#include "app/home_page/recommendation_stop.h"

namespace rararodar {

SnippetWindowServices snippet_window_services(MainWindow window, std::shared_ptr<SmartActionState> recommendation) {
  return SnippetWindowServices{
      [window] { return window.get_search_text(); },
      [window](std::string_view text) mutable { window.set_status_text(text); },
      [window, recommendation = std::move(recommendation)]() mutable {
        stop_recommendation_for_loaded_content(recommendation, window);
      }};
}

}  // namespace rararodar
