#pragma once

// What the home page's run road uses of the window besides the page: the status and AI lines it answers
// on, the consent and approval questions a run may open, the history page a finished run adds to, and
// the search text the list is filtered with when a pin turns.

#include <string>
#include <string_view>

#include "ui/ai_consent_dialog.h"
#include "ui/history_page.h"
#include "ui/macro_approval_dialog.h"
#include "ui/main_window.h"

namespace rararodar {

// The services on one window; a window that is gone takes nothing.
class HomePageServices {
 public:
  explicit HomePageServices(MainWindow window) : window_(window) {}

  void show_status(std::string_view text) const;
  void show_ai_status(std::string_view text) const;
  // The text an AI request answered with; cleared when a request starts.
  void show_ai_result(std::string_view text) const;
  // The window's search text (the history and snippets search field).
  std::string search_text() const { return window_.get_search_text(); }
  AiConsentDialog consent_dialog() const { return window_.ai_consent_dialog(); }
  MacroApprovalDialog approval_dialog() const { return window_.macro_approval_dialog(); }
  HistoryPage history_page() const { return window_.history_page(); }

 private:
  MainWindow window_;
};

}  // namespace rararodar
