#pragma once

// The history list's rows are held only while the window shows: ten thousand rows cost megabytes twice over
// (the row table and the page's list model) for a list nobody sees. A hide lets them go at once, and the steps
// of the entries then pass them by; a show builds them again from the entries on the change thread, after the
// list changes asked before and in step with the steps the entries post, so a copy taken while the window was
// hidden is listed at the next show.

#include "app/history_page/history_handlers.h"
#include "ui/history_page.h"
#include "ui/main_window_properties.h"

#include <QMetaObject>

class QWindow;

namespace rararodar {

// The window hid: the rows go.
void history_window_hidden(HistoryHandlerContext& context, HistoryPage page);
// The window shows: rows let go are built again from the entries and shown.
void history_window_shown(HistoryHandlerContext& context, HistoryPage page);

// The page of a hidden window turns to the history page, which the window is about to show: its rows are started
// now, before the window maps, and taken by the show that follows; let go when no show came before they did. A
// show request calls it before it turns the page, as the turn is heard only after the page's own reactions to it.
void history_page_about_to_show(HistoryHandlerContext& context, HistoryPage page);
// Calls history_page_about_to_show when `main_window` turns to the history page while `window` is hidden. The
// context must outlive the connection given.
[[nodiscard]] QMetaObject::Connection start_history_rows_ahead_of_show(HistoryHandlerContext& context,
                                                                       HistoryPage page, QWindow& window,
                                                                       MainWindowProperties& main_window);

// Follows `window`'s showing and hiding; a window hidden now holds no rows from the start. The context must
// outlive the connection given.
[[nodiscard]] QMetaObject::Connection hold_history_rows_while_shown(HistoryHandlerContext& context, HistoryPage page,
                                                                    QWindow& window);

}  // namespace rararodar
