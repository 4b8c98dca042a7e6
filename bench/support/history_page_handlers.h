#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/history_page/history_handlers.h"
#include "app/history_page/history_list.h"
#include "store/shared_history.h"

namespace rararodar::bench {

// The history page's handlers over the shared history, as the program wires them, with the window's status line.
struct HistoryPageHandlers {
  explicit HistoryPageHandlers(std::shared_ptr<SharedHistory> history) {
    context.gate = LifecycleGate::create();
    (void)lifecycle_gate_start(*context.gate);
    context.entries = std::make_shared<HistoryEntryList>("history");
    context.service = std::make_shared<ClipboardHistoryService>(std::move(history), nullptr);
    context.show_status = [this](std::string_view text) { status = text; };
    context.search_text = [] { return std::string(); };
  }
  const std::vector<HistoryRowData>& rows() { return properties.history_rows_rows().rows(); }
  HistoryPageProperties properties;
  HistoryPage page{&properties};
  std::string status;
  HistoryHandlerContext context;  // last: its change thread ends before the rest goes
};

}  // namespace rararodar::bench
