#include "app/history_page/history_handlers.h"

#include "app/history_page/history_list.h"
#include "clipboard/clipboard_text_access.h"
#include "common/ascii.h"
#include "common/atomic_file.h"
#include "runtime/ui_thread_dispatch.h"
#include "store/history_store.h"
#include "store/shared_history.h"
#include "transform/status_text_localization.h"

#include <QCursor>
#include <QPointer>
#include <QThread>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace rararodar {
namespace {

constexpr double HISTORY_ROW_HEIGHT = 30;
constexpr std::string_view DELETED = "History item deleted.";
constexpr std::string_view NOT_DELETED = "History item was not deleted.";
constexpr std::string_view PIN_SAVED = "History pin state saved.";
constexpr std::string_view PIN_NOT_SAVED = "History pin state was not saved.";
constexpr std::string_view RESULT_COPIED = "履歴の変換結果をコピーしました。";
constexpr std::string_view RESULT_NOT_COPIED = "履歴の変換結果をコピーできませんでした。もう一度お試しください。";
constexpr std::string_view ITEM_COPIED = "履歴をコピーしました。";
constexpr std::string_view ITEM_COPIED_PASTE_FAILED = "履歴をコピーしましたが、自動貼り付けに失敗しました。";
constexpr std::string_view SOURCE_COPIED = "履歴の元データをコピーしました。";
constexpr std::string_view SOURCE_NOT_COPIED = "履歴の元データをコピーできませんでした。もう一度お試しください。";
constexpr std::string_view UNDONE = "Last history delete or clear was undone.";
constexpr std::string_view NOT_UNDONE = "No history operation was undone.";
constexpr std::string_view UNDO_NOT_SAVED = "Undo of the last history delete or clear was not saved.";
constexpr std::string_view CLEARED = "History cleared.";
constexpr std::string_view NOT_CLEARED = "History was not cleared.";

// "<head>（<code>）。もう一度お試しください。"
std::string failure_with_code(std::string_view head, std::string_view code) {
  std::string text(head);
  text += "（";
  text += code;
  text += "）。もう一度お試しください。";
  return text;
}

// The frame every handler runs in: a gate token for the whole handler, the UI thread, a live page.
std::optional<LifecycleToken> enter_handler(HistoryHandlerContext& context, const HistoryPage& page) {
  if (!context.gate) return std::nullopt;
  auto token = lifecycle_gate_enter(context.gate);
  if (!token) return std::nullopt;
  if (!page.alive() || page.properties()->thread() != QThread::currentThread()) return std::nullopt;
  return token;
}

void show_status(const HistoryHandlerContext& context, std::string_view text) {
  if (context.show_status) context.show_status(text);
}

std::string search_text(const HistoryHandlerContext& context) {
  return context.search_text ? context.search_text() : std::string();
}

// What a list change works on, taken on the UI thread when it is asked for.
struct HistorySources {
  std::shared_ptr<ClipboardHistoryService> service;
  std::shared_ptr<ClipboardWorkflow> workflow;
  std::shared_ptr<HistoryEntryList> entries;
  HistoryChangePoster post;
  // Given the entries a removal's step takes from the list, before its write.
  std::function<void(HistoryChangeSet restoring)> took;
};

// How a list change ended: whether it changed anything, whether its write failed (it had something to change),
// and whether that was for want of disk space.
struct ListChangeOutcome {
  bool changed = false;
  bool write_failed = false;
  bool out_of_space = false;
};

// What the UI thread shows once a list change ended.
struct ListChangeTexts {
  std::string_view success;
  // Nothing was changed: the change found nothing to do, or its write failed.
  std::string_view failure;
  // Its write failed, where that says more than `failure`; empty: `failure`.
  std::string_view write_failure = {};

  std::string shown(const ListChangeOutcome& outcome) const {
    if (outcome.changed) return std::string(success);
    const bool write_text = outcome.write_failed && !write_failure.empty();
    return write_failure_status(write_text ? write_failure : failure, outcome.out_of_space);
  }
};

using StoreChangeResult = std::expected<HistoryChangeResult, HistoryFullStoreError>;

ListChangeOutcome outcome_of(const StoreChangeResult& result) {
  if (!result) return {false, true, is_out_of_space(result.error().code)};
  return {result->changed, false, false};
}

// A list change on the change thread, which also brings the entries to what the history then holds and posts
// the steps; not changed when the change failed or changed nothing.
using ListChange = std::move_only_function<ListChangeOutcome(const HistorySources&)>;

// Runs `change` on the history's change thread, after the changes asked before it; the list takes its steps as
// they come, and the UI thread then shows the text of `texts` for how it ended. The token is held
// until the change has run, so that the ordered exit waits for it; a page or a window gone meanwhile is left
// alone.
// `number`: the change's number in the context's undo forecast, whose entries taken it is told of; none for an
// undo.
void run_list_change(HistoryHandlerContext& context, HistoryPage page, LifecycleToken token, ListChange change,
                     ListChangeTexts texts, std::optional<std::uint64_t> number) {
  std::weak_ptr<HistoryChangeQueue> queue = context.changes;
  HistorySources sources{context.service, context.workflow, context.entries, history_change_poster(context, page), {}};
  if (number) {
    sources.took = [&context, queue, number = *number](HistoryChangeSet restoring) {
      (void)post_to_ui_thread([&context, queue, number, restoring = std::move(restoring)]() mutable {
        if (!queue.expired()) context.undo_forecast.removed(number, std::move(restoring));
      });
    };
  }
  context.changes->push([&context, queue, page, token = std::move(token), change = std::move(change),
                         sources = std::move(sources), texts, number]() mutable {
    const ListChangeOutcome outcome = change(sources);
    token.release();
    (void)post_to_ui_thread([&context, queue, page, outcome, texts, number] {
      // The context goes with its queue: a change done as the queue ended finds neither.
      if (queue.expired()) return;
      if (!outcome.changed && number) context.undo_forecast.failed(*number);
      if (!page.alive()) return;
      show_status(context, texts.shown(outcome));
    });
  });
}

// A change through the full store. The step it will take is shown first when it can be told before the write
// (which on a large history takes far longer than a key may wait for the list); the write runs with the entries
// held, so no copy's step comes between the two, and the step after it puts right what the write did otherwise
// (it failed, or took in another program's change).
template <class Predict, class Change>
ListChangeOutcome change_store(const HistorySources& sources, Predict&& predict, Change&& change) {
  auto& history = sources.service->history();
  auto listed = sources.entries->lock();
  if (auto step = predict(history, std::as_const(*listed))) {
    if (sources.took) sources.took(restoring_change_set(*listed, *step));
    publish_history_change(*listed, std::move(*step), sources.post);
  }
  const ListChangeOutcome outcome = outcome_of(change(history));
  (void)follow_history_store(history, *listed, sources.post);
  return outcome;
}

// A change through the plain document of the fallback road, which is small: its step is taken after it.
template <class Change>
ListChangeOutcome change_document(const HistorySources& sources, Change&& change) {
  if (!sources.workflow) return {};
  auto workflow = sources.workflow->lock();
  if (!workflow->legacy_history) return {};
  const bool changed = change(*workflow->legacy_history);
  auto listed = sources.entries->lock();
  (void)follow_history_document(*workflow->legacy_history, *listed, sources.post);
  return {changed, false, false};
}

using StoreChange = StoreChangeResult (*)(SharedHistory&, std::string_view);
using DocumentChange = bool (*)(HistoryStore&, std::string_view);
using StepPrediction = std::optional<HistoryChangeSet> (*)(std::span<const HistoryEntry> listed, std::string_view id);

bool delete_in_document(HistoryStore& store, std::string_view id) {
  auto result = delete_history_item(store, id);
  return result && *result == HistoryDeleteResult::Deleted;
}
bool pin_in_document(HistoryStore& store, std::string_view id) {
  auto result = toggle_history_pin(store, id);
  return result && *result == HistoryToggleResult::Toggled;
}

std::optional<HistoryChangeSet> predicted_removal(std::span<const HistoryEntry> listed, std::string_view id) {
  return removal_change_set(listed, id);
}
// A pin's step is the item written again: cheap to take once the write is done.
std::optional<HistoryChangeSet> no_prediction(std::span<const HistoryEntry>, std::string_view) { return std::nullopt; }

// Delete and pin, through the service's store or through the plain document: not changed when the change failed
// or no item has the id (the user asked for an item that is not there).
ListChangeOutcome change_item(const HistorySources& sources, std::string_view id, StoreChange store_change,
                              DocumentChange document_change, StepPrediction prediction) {
  if (sources.service) {
    return change_store(
        sources, [&](SharedHistory&, std::span<const HistoryEntry> listed) { return prediction(listed, id); },
        [&](SharedHistory& history) { return store_change(history, id); });
  }
  return change_document(sources, [&](HistoryStore& document) { return document_change(document, id); });
}

void run_item_change(HistoryHandlerContext& context, HistoryPage page, std::string_view id, StoreChange store_change,
                     DocumentChange document_change, StepPrediction prediction, std::string_view success,
                     std::string_view failure) {
  auto token = enter_handler(context, page);
  if (!token) return;
  run_list_change(
      context, page, std::move(*token),
      [id = std::string(id), store_change, document_change, prediction](const HistorySources& sources) {
        return change_item(sources, id, store_change, document_change, prediction);
      },
      {success, failure}, context.undo_forecast.asked());
}

[[nodiscard]] StoreChangeResult undo_store(SharedHistory& history) { return undo_history_locked(history); }

// An undo whose rows the list already shows: the entries take the store's step as it stands once the changes
// asked before have run, and the list only what tells the two apart. Then the store's undo, as any change.
ListChangeOutcome undo_shown_removal(const HistorySources& sources, std::span<const HistoryEntry> shown) {
  auto& history = sources.service->history();
  auto listed = sources.entries->lock();
  auto restored = undo_change_set_locked(history);
  // A store that cannot tell its undo now has the rows shown go: its answer after the undo brings back its own.
  const HistoryChangeSet taken = restored ? std::move(*restored) : HistoryChangeSet{};
  HistoryChangeSet correction = forecast_correction(*listed, shown, taken);
  apply_history_change_set(*listed, taken);
  if (!correction.empty() && sources.post) sources.post(std::move(correction));
  const ListChangeOutcome outcome = outcome_of(undo_store(history));
  (void)follow_history_store(history, *listed, sources.post);
  return outcome;
}

ListChangeOutcome undo_last_removal(const HistorySources& sources) {
  if (!sources.service) return {};
  return change_store(
      sources,
      [](SharedHistory& history, std::span<const HistoryEntry>) -> std::optional<HistoryChangeSet> {
        auto restored = undo_change_set_locked(history);
        if (!restored) return std::nullopt;
        return std::move(*restored);
      },
      &undo_store);
}

ListChangeOutcome clear_unpinned_items(const HistorySources& sources) {
  // Clearing a list that holds only pinned items is still a clear.
  if (sources.service) {
    return change_store(
        sources,
        [](SharedHistory&, std::span<const HistoryEntry> listed) {
          return std::optional<HistoryChangeSet>(unpinned_removal_change_set(listed));
        },
        [](SharedHistory& history) -> StoreChangeResult {
          auto cleared = clear_unpinned_history_locked(history);
          if (cleared) cleared->changed = true;
          return cleared;
        });
  }
  return change_document(sources,
                         [](HistoryStore& document) { return clear_unpinned_history(document).has_value(); });
}

// An undo whose write failed still has its rows to bring back: it says so, not that nothing was to undo.
constexpr ListChangeTexts UNDO_TEXTS{UNDONE, NOT_UNDONE, UNDO_NOT_SAVED};

// The published content becomes the transform page's content and the current snapshot.
void take_published_content(HistoryHandlerContext& context, const ClipboardData& content) {
  if (context.load_transform_page) context.load_transform_page(content);
  if (context.snapshot) {
    auto snapshot = context.snapshot->lock();
    *snapshot = content;
  }
}

// True when a paste was attempted and failed.
bool paste_failed(HistoryHandlerContext& context) {
  if (!context.auto_paste_enabled || !context.auto_paste_enabled->load()) return false;
  if (!context.paste_target || !context.paste_desktop || !context.clock) return false;
  const auto outcome = paste_to_target(*context.paste_target, *context.paste_desktop, *context.clock);
  return outcome != PasteOutcome::Pasted && outcome != PasteOutcome::NoTarget;
}

}  // namespace

std::expected<void, FindHistoryItemError> find_history_item(ClipboardWorkflowState& workflow,
                                                            ClipboardSystem& clipboard, std::string_view id) {
  if (!workflow.legacy_history) return std::unexpected(FindHistoryItemError::ReadFailed);
  auto entries = list_history_entries(*workflow.legacy_history);
  if (!entries) return std::unexpected(FindHistoryItemError::ReadFailed);
  const HistoryEntry* found = nullptr;
  for (const auto& entry : *entries) {
    if (equals_ignoring_ascii_case(entry.id(), id)) {
      found = &entry;
      break;
    }
  }
  if (!found || !found->original_text || found->original_text->empty()) {
    return std::unexpected(FindHistoryItemError::NotFound);
  }
  auto sequence = write_clipboard_text(clipboard, *found->original_text);
  if (!sequence) return std::unexpected(FindHistoryItemError::ClipboardFailed);
  workflow.own_write_pending = true;
  workflow.own_write_sequence = *sequence;
  return {};
}

void delete_history_item_requested(HistoryHandlerContext& context, HistoryPage page, std::string_view id) {
  run_item_change(context, page, id, &delete_history_items_locked, &delete_in_document, &predicted_removal, DELETED,
                  NOT_DELETED);
}

void toggle_history_pin_requested(HistoryHandlerContext& context, HistoryPage page, std::string_view id) {
  run_item_change(context, page, id, &pin_history_item_locked, &pin_in_document, &no_prediction, PIN_SAVED,
                  PIN_NOT_SAVED);
}

void copy_history_result_requested(HistoryHandlerContext& context, HistoryPage page, std::string_view id) {
  auto token = enter_handler(context, page);
  if (!token) return;
  if (!context.service) {
    show_status(context, RESULT_NOT_COPIED);
    return;
  }
  auto copied = copy_history_result_to_clipboard(*context.service, id);
  show_status(context, copied ? std::string(RESULT_COPIED)
                              : failure_with_code("履歴の変換結果をコピーできませんでした", copied.error()));
}

void copy_history_item_requested(HistoryHandlerContext& context, HistoryPage page, std::string_view id) {
  auto token = enter_handler(context, page);
  if (!token) return;
  if (!context.service) {
    show_status(context, failure_with_code("履歴をコピーできませんでした", HISTORY_UNAVAILABLE));
    return;
  }
  auto copied = copy_history_item_to_clipboard(*context.service, id);
  if (!copied) {
    show_status(context, failure_with_code("履歴をコピーできませんでした", copied.error()));
    return;
  }
  take_published_content(context, copied->data);
  show_status(context, paste_failed(context) ? ITEM_COPIED_PASTE_FAILED : ITEM_COPIED);
  if (context.hide_window) context.hide_window();
}

void send_history_to_transform_requested(HistoryHandlerContext& context, HistoryPage page, std::string_view id) {
  auto token = enter_handler(context, page);
  if (!token) return;
  if (context.service) {
    auto copied = copy_history_original_to_clipboard(*context.service, id);
    if (!copied) {
      show_status(context, failure_with_code("履歴の元データをコピーできませんでした", copied.error()));
      return;
    }
    take_published_content(context, *copied);
    show_status(context, SOURCE_COPIED);
    return;
  }
  bool copied = false;
  if (context.workflow && context.clipboard) {
    auto workflow = context.workflow->lock();
    copied = workflow->legacy_history && find_history_item(*workflow, *context.clipboard, id).has_value();
  }
  show_status(context, copied ? SOURCE_COPIED : SOURCE_NOT_COPIED);
}

void history_search_changed(HistoryHandlerContext& context, HistoryPage page, std::string_view text) {
  auto token = enter_handler(context, page);
  if (!token) return;
  // The rows are the UI thread's own: a key waits for no write that holds the history. Rows being built take
  // the search text when they come.
  if (context.rows_state.held) show_history_rows(page, context.rows, text, context.history_available);
}

void undo_history_delete_requested(HistoryHandlerContext& context, HistoryPage page) {
  auto token = enter_handler(context, page);
  if (!token) return;
  auto forecast = context.undo_forecast.undo_asked();
  // Rows still being built cannot show the forecast: the store's own step brings the rows back instead.
  if (!forecast || forecast->empty() || !context.service || !context.rows_state.held) {
    // Without the full store there is nothing to undo; the answer still comes after the changes asked before.
    run_list_change(context, page, std::move(*token), &undo_last_removal, UNDO_TEXTS, std::nullopt);
    return;
  }
  // The rows come back on the key; the store's undo waits behind the writes asked before it.
  history_change_poster(context, page)(*forecast);
  run_list_change(
      context, page, std::move(*token),
      [shown = std::move(forecast->inserted)](const HistorySources& sources) {
        return undo_shown_removal(sources, shown);
      },
      UNDO_TEXTS, std::nullopt);
}

void clear_unpinned_history_requested(HistoryHandlerContext& context, HistoryPage page) {
  auto token = enter_handler(context, page);
  if (!token) return;
  run_list_change(context, page, std::move(*token), &clear_unpinned_items, {CLEARED, NOT_CLEARED},
                  context.undo_forecast.asked());
}

void reload_history_list(HistoryHandlerContext& context, HistoryPage page) {
  const HistoryChangePoster post = history_change_poster(context, page);
  if (context.service) {
    (void)follow_history_store(context.service->history(), *context.entries, post);
  } else if (context.workflow) {
    auto workflow = context.workflow->lock();
    if (!workflow->legacy_history) return;
    auto listed = context.entries->lock();
    (void)follow_history_document(*workflow->legacy_history, *listed, post);
  }
}

HistoryChangePoster history_change_poster(HistoryHandlerContext& context, HistoryPage page) {
  if (context.post_change) return context.post_change;
  std::weak_ptr<HistoryChangeQueue> queue = context.changes;
  return [&context, queue, page](HistoryChangeSet change) {
    (void)post_to_ui_thread([&context, queue, page, change = std::move(change)] {
      // Rows let go take no step; rows being built from the entries hold this one already.
      if (queue.expired() || !context.rows_state.held) return;
      // The rows are the context's: they take every step, shown or not, or they would part from the entries.
      context.rows.apply(change);
      show_history_rows(page, context.rows, search_text(context), context.history_available);
    });
  };
}

void use_window_for_history(HistoryHandlerContext& context, MainWindow window) {
  context.show_status = [window](std::string_view text) mutable { window.set_status_text(text); };
  context.search_text = [window] { return window.get_search_text(); };
}

std::function<std::optional<double>()> window_cursor_y(QWindow* window) {
  QPointer<QWindow> weak(window);
  return [weak]() -> std::optional<double> {
    if (!weak || !weak->handle()) return std::nullopt;
    return weak->mapFromGlobal(QCursor::pos(weak->screen())).y();
  };
}

std::int32_t history_row_at(double cursor_y, double a, double b, std::size_t row_count) {
  if (row_count == 0) return 0;
  const double row = std::floor((cursor_y - a - b) / HISTORY_ROW_HEIGHT);
  if (!std::isfinite(row) || row <= 0) return 0;
  const double last = static_cast<double>(row_count - 1);
  return static_cast<std::int32_t>(std::min(row, last));
}

std::int32_t history_row_under_cursor(HistoryHandlerContext& context, HistoryPage page, float a, float b) {
  if (!page.alive() || page.properties()->thread() != QThread::currentThread() || !context.cursor_y) return 0;
  auto cursor_y = context.cursor_y();
  if (!cursor_y) return 0;
  return history_row_at(*cursor_y, a, b, page.properties()->history_rows_rows().rows().size());
}

namespace {

// The item's detail text as the full store or the plain document holds it; empty when it is gone.
std::string item_detail_text(const HistorySources& sources, std::string_view id) {
  if (sources.service) {
    auto text = load_history_detail_text_locked(sources.service->history(), id);
    return text && *text ? std::move(**text) : std::string();
  }
  if (!sources.workflow) return {};
  auto workflow = sources.workflow->lock();
  if (!workflow->legacy_history) return {};
  return history_item_detail_text(workflow->legacy_history->document, id).value_or(std::string());
}

}  // namespace

void history_tooltip_requested(HistoryHandlerContext& context, HistoryPage page, std::string_view id) {
  // Read on the change thread, as a list change is: the store's lock can be held by a long write.
  std::weak_ptr<HistoryChangeQueue> queue = context.changes;
  context.changes->push(
      [queue, page, id = std::string(id), sources = HistorySources{context.service, context.workflow}] {
        std::string text = item_detail_text(sources, id);
        (void)post_to_ui_thread([queue, page, id, text = std::move(text)]() mutable {
          if (queue.expired() || !page.alive()) return;
          page.set_history_tooltip_detail_text(text);
          page.set_history_tooltip_detail_item_id(id);
        });
      });
}

}  // namespace rararodar
