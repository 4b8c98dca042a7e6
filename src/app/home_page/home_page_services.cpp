#include "app/home_page/home_page_services.h"

namespace rararodar {

HomePageServices home_page_services(MainWindow window) {
  return {.show_status = [window](std::string_view text) mutable { window.set_status_text(text); },
          .show_ai_status = [window](std::string_view text) mutable { window.set_ai_status_text(text); },
          .show_ai_result = [window](std::string_view text) mutable { window.set_ai_result_text(text); },
          .search_text = [window] { return window.get_search_text(); },
          .consent_dialog = window.ai_consent_dialog(),
          .approval_dialog = window.macro_approval_dialog(),
          .history_page = window.history_page()};
}

}  // namespace rararodar
