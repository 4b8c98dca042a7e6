#pragma once

// What the history page's callbacks do: delete, pin, clear and undo through the store, copy an item or its
// result back to the clipboard (with the optional paste into the window that had the focus), send an item
// to the transform page, and filter the list. Each handler runs on the UI thread and reports its outcome in
// the window's status line. The list changes (delete, pin, clear, undo) rewrite history.json, which on a large
// history takes too long for the UI thread: they run on the context's change thread in the order asked, and
// their new list and outcome are shown once back on the UI thread; an undo that the page can foretell shows its
// rows on the key, before the writes it waits for. The others finish before they return.
// The handlers take the page's own model; what they use of the window around it comes through the context.

#include "app/home_page/clipboard_snapshot.h"
#include "app/history_page/history_change_queue.h"
#include "app/history_page/history_row_table.h"
#include "app/history_page/history_undo_forecast.h"
#include "clipboard/clipboard_data.h"
#include "common/named_mutex.h"
#include "platform/clipboard_system.h"
#include "platform/paste_target.h"
#include "runtime/lifecycle_gate.h"
#include "services/clipboard_history_service.h"
#include "services/clipboard_workflow_state.h"
#include "services/history_change_feed.h"
#include "store/history_document.h"
#include "ui/history_page.h"
#include "ui/main_window.h"

#include <atomic>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QWindow;

namespace rararodar {

using ClipboardWorkflow = NamedMutex<ClipboardWorkflowState>;    // the "clipboard workflow" lock

// The transform page's side of a copy: the running smart-action recommendation stops, the content becomes
// the page's content and its transformation list is rebuilt for it (all of it belongs to the transform
// page; absent, nothing is done there).
using TransformPageLoader = std::function<void(const ClipboardData& content)>;

// Whether the context's rows and the page's list hold the entries (history_rows_while_shown.h); used on the UI
// thread only.
struct HistoryRowsState {
  bool held = true;      // the rows take every step of the entries
  bool wanted = true;    // the window shows: rows let go are built again
  bool building = false;  // rows are being built from the entries on the change thread
  std::optional<std::string> selected_item;  // selected when the rows went
  std::function<void()> rows_in;  // told once built rows are in the page's list
};

struct HistoryHandlerContext {
  std::shared_ptr<LifecycleGate> gate;
  std::shared_ptr<HistoryEntryList> entries;
  std::shared_ptr<ClipboardHistoryService> service;  // with the full store; absent on the fallback road
  std::shared_ptr<ClipboardWorkflow> workflow;        // holds the plain document on the fallback road
  std::shared_ptr<ClipboardSystem> clipboard;         // the fallback road's text writer
  std::shared_ptr<ClipboardSnapshot> snapshot;
  std::shared_ptr<std::atomic<bool>> auto_paste_enabled;
  std::shared_ptr<PasteTargetSlot> paste_target;
  std::shared_ptr<PasteDesktop> paste_desktop;
  std::shared_ptr<const Clock> clock;
  TransformPageLoader load_transform_page;
  // The window's status line, where each handler reports its outcome.
  std::function<void(std::string_view text)> show_status;
  // The search text, which the page's field shares with the snippets page's.
  std::function<std::string()> search_text;
  std::function<void()> hide_window;
  // The mouse cursor's vertical position in the window's client area, in logical pixels; nothing when
  // it cannot be read.
  std::function<std::optional<double>()> cursor_y;
  bool history_available = true;
  // The list's rows between search keystrokes (used on the UI thread only).
  HistoryRowTable rows;
  HistoryRowsState rows_state;
  // What the next undo will bring back, shown on its key (used on the UI thread only).
  HistoryUndoForecast undo_forecast;
  // Where the steps of the entries go; none: to this context's rows on the page the handler was given.
  HistoryChangePoster post_change;
  // Where the list changes run. The context is its only holder and is not copied: a change's result finds the
  // context through it. Last, so that it ends, finishing what was asked, before the rest of the context goes.
  std::shared_ptr<HistoryChangeQueue> changes = std::make_shared<HistoryChangeQueue>();
};

// The status line and the search text of this window.
void use_window_for_history(HistoryHandlerContext& context, MainWindow window);

// The cursor position source for a shown window: Qt's logical coordinates already divide by the scale.
std::function<std::optional<double>()> window_cursor_y(QWindow* window);

// The history row under a vertical position: (y - a - b) / 30 rounded down, kept within the rows; 0 for
// an empty list or a position that is not a number.
std::int32_t history_row_at(double cursor_y, double a, double b, std::size_t row_count);

enum class FindHistoryItemError : std::uint8_t { ReadFailed, NotFound, ClipboardFailed };

// The fallback road's copy back: the text of the item with this id (ASCII letters in any case) goes to the
// clipboard, and the write is remembered as the program's own so that the capture skips it.
[[nodiscard]] std::expected<void, FindHistoryItemError> find_history_item(ClipboardWorkflowState& workflow,
                                                                          ClipboardSystem& clipboard,
                                                                          std::string_view id);

void delete_history_item_requested(HistoryHandlerContext& context, HistoryPage page, std::string_view id);
void toggle_history_pin_requested(HistoryHandlerContext& context, HistoryPage page, std::string_view id);
void copy_history_result_requested(HistoryHandlerContext& context, HistoryPage page, std::string_view id);
void copy_history_item_requested(HistoryHandlerContext& context, HistoryPage page, std::string_view id);
void send_history_to_transform_requested(HistoryHandlerContext& context, HistoryPage page, std::string_view id);
void history_search_changed(HistoryHandlerContext& context, HistoryPage page, std::string_view text);
void undo_history_delete_requested(HistoryHandlerContext& context, HistoryPage page);
void clear_unpinned_history_requested(HistoryHandlerContext& context, HistoryPage page);
std::int32_t history_row_under_cursor(HistoryHandlerContext& context, HistoryPage page, float a, float b);
// The tooltip's text for the item with this id, read from the history (no list holds every item's) and given to
// the page with the id; empty when the item is gone.
void history_tooltip_requested(HistoryHandlerContext& context, HistoryPage page, std::string_view id);

// What takes the steps of the entries: the context's poster, or one that posts each step to the UI thread, where
// the rows take it and the page shows them (unless the context has gone by then).
HistoryChangePoster history_change_poster(HistoryHandlerContext& context, HistoryPage page);

// After the program added to the history itself (a transformation's or a macro's result, which the capture
// skips): the list takes the step from its entries to the store's items. A store that cannot be read leaves it as
// it was.
void reload_history_list(HistoryHandlerContext& context, HistoryPage page);

}  // namespace rararodar
