#pragma once

// The history list's rows are held only while the window shows and a while after it hid: ten thousand rows cost
// megabytes twice over (the row table and the page's list model) for a list nobody sees. Once let go, the steps
// of the entries pass them by; they are built again from the entries on the change thread, after the list
// changes asked before and in step with the steps the entries post, so a copy taken while the window was hidden
// is listed at the next show.

#include "app/history_page/history_handlers.h"
#include "ui/history_page.h"
#include "ui/history_page_lifetime.h"

namespace rararodar {

// The rows go.
void history_window_hidden(HistoryHandlerContext& context, HistoryPage page);
// Rows let go are built again from the entries and shown.
void history_window_shown(HistoryHandlerContext& context, HistoryPage page);

// The rows follow the history page's life (ui/history_page_lifetime.h): built as it wants them, let go as it
// lets them go. The context must outlive the lifetime.
void bring_history_rows_through(HistoryHandlerContext& context, HistoryPage page, HistoryPageLifetime& lifetime);

}  // namespace rararodar
