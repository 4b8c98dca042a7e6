#pragma once

// What goes wrong with the history files reaches the user as a notice on the history and home pages, which
// stays while it lasts, and once on the status line (the toast); what is over as soon as it happened (a
// history.json another program changed, taken in; a copy not kept) is a message on the status line only.
// Standard error gets a line for each. A user who never opens the window reads both on the tray: once in its
// balloon, and a notice in its tooltip while it lasts.

#include <functional>
#include <optional>
#include <string>

#include "store/history_full_store.h"
#include "store/history_full_store_error.h"

namespace rararodar {

class MainWindow;

// The notice for a history that could not be opened at start: names the link when that was the reason.
std::string history_open_failure_notice(const HistoryFullStoreError& error);

// The notice for what the store reported while running: none leaves the notice as it is, "" clears it.
std::optional<std::string> history_event_notice(const HistoryStoreEvent& event);

// The message for what the store reported that is over as soon as it happened; none for the others.
std::optional<std::string> history_event_message(const HistoryStoreEvent& event);

// The standard-error line for it, with its line break; empty for what opening found, which start-up writes.
std::string history_event_log_line(const HistoryStoreEvent& event);

// Shows a notice (`standing`: "" when it is over) or a message on the tray, on the UI thread; empty without a
// tray.
using HistoryNoticeTray = std::function<void(const std::string& text, bool standing)>;

// A sink for SharedHistory that writes the line at once and hands the notice to the UI thread.
std::function<void(HistoryStoreEvent)> ui_history_event_sink(MainWindow window, HistoryNoticeTray tray);

// Shows the notice in the window (the pages' notice line, and the status line when there is one) and on the
// tray.
void show_history_notice(MainWindow& window, const HistoryNoticeTray& tray, const std::string& notice);

// Shows the message on the status line and on the tray.
void show_history_message(MainWindow& window, const HistoryNoticeTray& tray, const std::string& message);

}  // namespace rararodar
