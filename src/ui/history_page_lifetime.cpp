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
  const bool rows_kept = stage_ == HiddenWithRows;
  enter(Shown);
  if (rows_kept) emit shown_with_kept_rows();
  if (rows_.build) (void)rows_.build();
}

void HistoryPageLifetime::window_hidden() {
  pending_show_ = nullptr;
  rows_wait_.stop();
  if (stage_ == Shown) enter(HiddenWithRows);
}

bool HistoryPageLifetime::unseen_for_long() {
  // Another page's content goes, the history page with it (content_let_go).
  if (stage_ == LetGo || !history_in_view()) return false;
  if (stage_ == HiddenWithRows) {
    emit rows_leaving();
    if (rows_.release) rows_.release();
    enter(HiddenWithoutRows);
  }
  return true;
}

void HistoryPageLifetime::content_let_go() {
  kept_item_.clear();
  if (rows_held() && rows_.release) rows_.release();
  enter(LetGo);
}

bool HistoryPageLifetime::show_when_drawn(const std::function<void()>& show) {
  const bool waits = stage_ != LetGo && !rows_held() && history_in_view() && rows_.build && rows_.build();
  if (!waits) {
    show();
    return true;
  }
  pending_show_ = show;
  rows_wait_.start();
  return false;
}

void HistoryPageLifetime::rows_in() {
  int row = -1;
  if (HistoryPageProperties* page = history_page_of(window_); page != nullptr && !kept_item_.empty()) {
    const auto& rows = page->history_rows_rows().rows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (rows[i].item_id == kept_item_) {
        row = static_cast<int>(i);
        break;
      }
    }
  }
  kept_item_.clear();
  emit rows_returned(row, row >= 0 ? kept_offset_ : 0);
  run_pending_show();
}

void HistoryPageLifetime::keep_view_place(int row, double offset) {
  kept_item_.clear();
  kept_offset_ = offset;
  HistoryPageProperties* page = history_page_of(window_);
  if (page == nullptr || row < 0) return;
  const auto& rows = page->history_rows_rows().rows();
  if (static_cast<std::size_t>(row) < rows.size()) {
    kept_item_ = rows[static_cast<std::size_t>(row)].item_id;
  }
}

bool HistoryPageLifetime::history_in_view() const {
  return window_.property("current_page").toString() == QLatin1String(kHistoryPage);
}

void HistoryPageLifetime::run_pending_show() {
  rows_wait_.stop();
  if (const auto show = std::exchange(pending_show_, nullptr)) show();
}

}  // namespace rararodar
