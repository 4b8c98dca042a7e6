#pragma once

// What the home page's run road uses of the window besides the page: the status and AI lines it answers
// on, the consent and approval questions a run may open, the history page a finished run adds to, and
// the search text the list is filtered with when a pin turns.

#include <functional>
#include <string>
#include <string_view>

#include "ui/ai_consent_dialog.h"
#include "ui/history_page.h"
#include "ui/macro_approval_dialog.h"
#include "ui/main_window.h"

namespace rararodar {

struct HomePageServices {
  std::function<void(std::string_view)> show_status;
  std::function<void(std::string_view)> show_ai_status;
  // The text an AI request answered with; cleared when a request starts.
  std::function<void(std::string_view)> show_ai_result;
  // The window's search text (the history and snippets search field).
  std::function<std::string()> search_text;
  AiConsentDialog consent_dialog;
  MacroApprovalDialog approval_dialog;
  HistoryPage history_page;
};

// The services on one window; a window that is gone takes nothing.
HomePageServices home_page_services(MainWindow window);

}  // namespace rararodar
