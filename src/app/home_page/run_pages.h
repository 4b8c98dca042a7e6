#pragma once

// What a transformation run changes on the pages besides its own line: the list, the transform page's
// content, the history list and the saved pins. The page wiring holds their sources and implements it
// (app/wiring/page_wiring.h: PageWiring).

#include <span>
#include <string>
#include <string_view>

#include "clipboard/clipboard_data.h"
#include "ui/history_page.h"
#include "ui/home_page.h"

namespace rararodar {

class RunPages {
 public:
  virtual ~RunPages() = default;
  // Rebuilds the transformation list for an input with the pinned set (the caller holds its lock).
  virtual void refresh_list(HomePage page, std::string_view search_text, const ClipboardData* input,
                            std::span<const std::string> pinned) = 0;
  // Shows new content on the transform page.
  virtual void show_content(HomePage page, const ClipboardData& content) = 0;
  // Reads the history list again after a run added to it.
  virtual void reload_history(HistoryPage page) = 0;
  // Saves the pinned set with the settings; false when there is no settings file or the save failed.
  [[nodiscard]] virtual bool save_pins(std::span<const std::string> ids) = 0;
};

}  // namespace rararodar
