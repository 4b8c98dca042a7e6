/*
 * Decides when the history page's rows are built, released or waited for as its window shows and
 * hides. Window and content events call the transitions, and enter signals a stage only when it
 * changes. The view's place is kept as item ids rather than row numbers, so it can be looked up
 * again in a list that changed meanwhile. A show that must wait is parked in pending_show_ until
 * rows_in or the timer runs it.
 */
#include "ui/history_page_lifetime.h"

#include <chrono>
#include <cstddef>
#include <utility>

#include "ui/history_page_properties.h"

namespace rararodar {
namespace {

// A show waits this long at most for its rows; a history too large to list by then shows them as they come.
constexpr std::chrono::milliseconds kRowsWait{250};
constexpr char kHistoryPage[] = "history";

HistoryPageProperties* history_page_of(QQuickWindow& window) {
  // A missing property or an object of another type gives null here, which keep_view_place and
  // row_of check for.
  return qobject_cast<HistoryPageProperties*>(window.property("history_page").value<QObject*>());
}

}  // namespace

HistoryPageLifetime::HistoryPageLifetime(QQuickWindow& window) : QObject(&window), window_(window) {
  rows_wait_.setSingleShot(true);
  rows_wait_.setInterval(kRowsWait);
  connect(&rows_wait_, &QTimer::timeout, this, &HistoryPageLifetime::run_pending_show);
  window.setProperty("history_page_lifetime", QVariant::fromValue(static_cast<QObject*>(this)));
}

HistoryPageLifetime* HistoryPageLifetime::of(QQuickWindow& window) {
  return window.findChild<HistoryPageLifetime*>(QString(), Qt::FindDirectChildrenOnly);
}

void HistoryPageLifetime::set_row_source(RowSource source) {
  rows_ = std::move(source);
  if (!rows_held() && rows_.release) rows_.release();
}

void HistoryPageLifetime::enter(Stage stage) {
  if (stage_ == stage) return;
  stage_ = stage;
  emit stage_changed();
}

void HistoryPageLifetime::content_built() {
  enter(window_.isVisible() ? Shown : Built);
  if (stage_ == Shown && rows_.build) (void)rows_.build();
}

void HistoryPageLifetime::window_shown() {
  if (stage_ == LetGo) return;  // the content is built next, and says so
  // Read before enter overwrites the stage.
  const bool rows_kept = stage_ == HiddenWithRows;
  enter(Shown);
  if (rows_kept) {
    // The row the view kept its place by went meanwhile (a copy trimmed it, another program's history.json left
    // it out): the page starts at its top, as one built anew does.
    if (history_in_view() && take_kept_row() < 0) {
      emit rows_returned(-1, 0);
    } else {
      emit shown_with_kept_rows();
    }
  }
  // Runs on each show that gets here, also when the rows were kept.
  if (rows_.build) (void)rows_.build();
}

void HistoryPageLifetime::window_hidden() {
  // A hide cancels a show still waiting, so neither late rows nor the timer can run it afterwards.
  pending_show_ = nullptr;
  rows_wait_.stop();
  if (stage_ != Shown) return;
  kept_item_.clear();
  kept_selected_.clear();
  // The old place is cleared before this signal, so if nobody answers with keep_view_place, the
  // next lookup finds no row and the page starts at its top.
  if (history_in_view()) emit view_leaving();
  enter(HiddenWithRows);
}

bool HistoryPageLifetime::unseen_for_long() {
  // Another page's content goes, the history page with it (content_let_go).
  if (stage_ == LetGo || !history_in_view()) return false;
  if (stage_ == HiddenWithRows) {
    if (rows_.release) rows_.release();
    enter(HiddenWithoutRows);
  }
  return true;
}

void HistoryPageLifetime::content_let_go() {
  kept_item_.clear();
  // The stage is tested before enter(LetGo), after which rows_held would be false and the release
  // would be skipped.
  if (rows_held() && rows_.release) rows_.release();
  enter(LetGo);
}

bool HistoryPageLifetime::show_when_drawn(const std::function<void()>& show) {
  // The order of the tests matters: build is called only for a history page in view without its
  // rows. When it answers false, no rows will come and the show runs at once.
  const bool waits = stage_ != LetGo && !rows_held() && history_in_view() && rows_.build && rows_.build();
  if (!waits) {
    show();
    return true;
  }
  // A second waiting show replaces the first and starts the 250 ms again.
  pending_show_ = show;
  rows_wait_.start();
  return false;
}

void HistoryPageLifetime::rows_in() {
  const int row = take_kept_row();
  emit rows_returned(row, row >= 0 ? kept_offset_ : 0);
  // Runs after rows_returned, so that a directly connected view is placed before the window shows.
  run_pending_show();
}

void HistoryPageLifetime::keep_view_place(int row, double offset, int selected) {
  kept_item_.clear();
  kept_selected_.clear();
  kept_offset_ = offset;
  HistoryPageProperties* page = history_page_of(window_);
  if (page == nullptr) return;
  const auto& rows = page->history_rows_rows().rows();
  const auto id_at = [&](int at) {
    // An index of -1, or one past the end, gives an empty id, which row_of never matches.
    return at >= 0 && static_cast<std::size_t>(at) < rows.size() ? rows[static_cast<std::size_t>(at)].item_id
                                                                 : std::string();
  };
  kept_item_ = id_at(row);
  kept_selected_ = id_at(selected);
}

int HistoryPageLifetime::row_of(const std::string& item_id) const {
  HistoryPageProperties* page = history_page_of(window_);
  if (page == nullptr || item_id.empty()) return -1;
  const auto& rows = page->history_rows_rows().rows();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].item_id == item_id) return static_cast<int>(i);
  }
  return -1;
}

int HistoryPageLifetime::take_kept_row() {
  // If the kept item is still at row 3 but the selected item is gone, the result is -1, not 3.
  const bool lost = !kept_selected_.empty() && row_of(kept_selected_) < 0;
  const int row = lost ? -1 : row_of(kept_item_);
  kept_item_.clear();
  kept_selected_.clear();
  return row;
}

bool HistoryPageLifetime::history_in_view() const {
  return window_.property("current_page").toString() == QLatin1String(kHistoryPage);
}

void HistoryPageLifetime::run_pending_show() {
  rows_wait_.stop();
  // The exchange empties pending_show_ before the call, so whichever of rows_in and the timer
  // comes second finds nothing to run.
  if (const auto show = std::exchange(pending_show_, nullptr)) show();
}

}  // namespace rararodar
