#include "app/history_page/history_list.h"

#include "app/history_page/history_time_text.h"
#include "store/history_list_helpers.h"

#include <QThread>
#include <QTimer>

#include <algorithm>
#include <optional>
#include <utility>

namespace rararodar {

HistorySearchMatcher::HistorySearchMatcher(std::string_view search_text)
    : needle_(history_search_needle(search_text)) {}

bool HistorySearchMatcher::matches(std::string_view name, std::string_view preview) {
  if (needle_.empty()) return true;
  auto [known, fresh] = name_matches_.try_emplace(name, false);
  if (fresh) known->second = lowered_text_contains(name, needle_);
  return known->second || lowered_text_contains(preview, needle_);
}

std::vector<const HistoryEntry*> ordered_history_matches(const std::vector<HistoryEntry>& entries,
                                                         std::string_view search_text) {
  std::vector<const HistoryEntry*> kept;
  kept.reserve(entries.size());
  HistorySearchMatcher matcher(search_text);
  for (const auto& entry : entries) {
    if (matcher.matches(entry.transformation_name(), entry.description())) kept.push_back(&entry);
  }
  std::stable_sort(kept.begin(), kept.end(), [](const HistoryEntry* left, const HistoryEntry* right) {
    if (left->is_pinned != right->is_pinned) return left->is_pinned;
    return left->timestamp() > right->timestamp();
  });
  return kept;
}

HistoryRowData history_row_of(const HistoryEntry& entry, std::int32_t index) {
  HistoryRowData row;
  row.kind_label = entry.kind_label();
  row.item_id = entry.id();
  row.preview_text = entry.description();
  row.thumbnail_state = std::string(entry.has_image ? HISTORY_THUMBNAIL_PENDING : HISTORY_THUMBNAIL_NONE);
  row.time_text = format_history_time(entry.timestamp());
  row.timestamp = entry.timestamp();
  row.title = entry.transformation_name();
  row.index = index;
  row.has_files = entry.has_file_paths;
  row.has_html = entry.has_html;
  row.has_image = entry.has_image;
  row.has_text = entry.has_text;
  row.has_source_data = entry.original_restorable;
  row.is_pinned = entry.is_pinned;
  row.has_result_data = entry.result_restorable;
  return row;
}

std::string history_list_status(std::size_t row_count, bool history_available) {
  if (!history_available) return "History unavailable.";
  if (row_count == 0) return "No matching history items.";
  return std::to_string(row_count) + " history item(s)";
}

HistoryListContent build_history_list(const std::vector<HistoryEntry>& entries, std::string_view search_text,
                                      bool history_available) {
  HistoryListContent content;
  auto matches = ordered_history_matches(entries, search_text);
  content.rows.reserve(matches.size());
  for (std::size_t i = 0; i < matches.size(); ++i) {
    content.rows.push_back(history_row_of(*matches[i], static_cast<std::int32_t>(i)));
  }
  content.status_text = history_list_status(content.rows.size(), history_available);
  return content;
}

namespace {

// The item shown as selected, when the selection points at a row.
std::optional<std::string> selected_item_id(const HistoryPage& page) {
  if (!page.alive()) return std::nullopt;
  const auto& rows = page.properties()->history_rows_rows().rows();
  const auto selected = page.get_history_selected_index();
  if (selected < 0 || static_cast<std::size_t>(selected) >= rows.size()) return std::nullopt;
  return rows[static_cast<std::size_t>(selected)].item_id;
}

// Whether the list shows the table's rows at `positions`, one for one.
bool lists_rows_at(const std::vector<HistoryRowData>& listed, const HistoryRowTable& table,
                   const std::vector<std::uint32_t>& positions) {
  if (listed.size() != positions.size()) return false;
  for (std::size_t i = 0; i < listed.size(); ++i) {
    if (listed[i].item_id != table.row(positions[i]).item_id) return false;
  }
  return true;
}

// Raises the list generation and writes the summary line for the table's rows that match the search.
const std::vector<std::uint32_t>& summarize_matches(HistoryPage& page, HistoryRowTable& table,
                                                    std::string_view search_text, bool history_available) {
  page.set_history_list_generation(page.get_history_list_generation() + 1);
  const auto& shown = table.matching(search_text);
  page.set_history_status_text(history_list_status(shown.size(), history_available));
  return shown;
}

}  // namespace

void refresh_history_list(HistoryPage page, const std::vector<HistoryEntry>& entries, std::string_view search_text,
                          bool history_available) {
  HistoryRowTable table;
  refresh_history_list(std::move(page), table, entries, search_text, history_available);
}

void refresh_history_list(HistoryPage page, HistoryRowTable& table, const std::vector<HistoryEntry>& entries,
                          std::string_view search_text, bool history_available) {
  if (!page.alive()) return;
  table.update(entries);
  show_history_rows(std::move(page), table, search_text, history_available);
}

void apply_history_change(HistoryPage page, HistoryRowTable& table, const HistoryChangeSet& change,
                          std::string_view search_text, bool history_available) {
  table.apply(change);
  show_history_rows(std::move(page), table, search_text, history_available);
}

void show_listed_history_rows(HistoryPage page, HistoryRowTable& table, bool history_available) {
  if (!page.alive()) return;
  (void)summarize_matches(page, table, "", history_available);
}

void show_history_rows(HistoryPage page, HistoryRowTable& table, std::string_view search_text,
                       bool history_available) {
  if (!page.alive()) return;
  const auto selected = selected_item_id(page);
  const auto& shown = summarize_matches(page, table, search_text, history_available);
  // The selection stays with its item; an item the new list no longer shows leaves nothing selected, so
  // a key meant for it cannot reach the row that took its place.
  std::int32_t new_selection = -1;
  if (selected) {
    for (std::size_t i = 0; i < shown.size(); ++i) {
      if (table.row(shown[i]).item_id == *selected) {
        new_selection = static_cast<std::int32_t>(i);
        break;
      }
    }
  }
  // Rows that come back after a search start over without thumbnails, as freshly built rows do.
  const auto holds = [&](const HistoryRowData& row, std::size_t i) {
    const HistoryRowData& source = table.placed(shown[i], static_cast<std::int32_t>(i));
    // Below a new copy every row moved: its place tells at once, without its texts compared.
    return row.index == source.index && row == source;
  };
  // The list is told which fields changed: a row in view that shows another item re-reads only those.
  const auto write = [&](HistoryRowData& row, std::size_t i) {
    const HistoryRowData& source = table.placed(shown[i], static_cast<std::int32_t>(i));
    const std::uint64_t changed = RowRecordTraits<HistoryRowData>::differing_fields(row, source);
    // A row that only moved takes its new place; its texts are not written again.
    row.index = source.index;
    if (!(row == source)) row = source;
    return changed;
  };
  const auto new_key = [&](std::size_t i) { return std::string_view(table.row(shown[i]).item_id); };
  const auto row_key = [](const HistoryRowData& row) { return std::string_view(row.item_id); };
  // Storage is kept for the rows a later search can bring back, no more (a cleared history lets it go).
  const std::size_t spare_limit = table.size() - shown.size();
  auto& model = page.properties()->history_rows_rows();
  if (const auto* before = table.previous_matches(); before && lists_rows_at(model.rows(), table, *before)) {
    // The same rows searched again: the rows that stay are known from the two searches' positions.
    const auto shared = row_diff::shared_items(*before, shown);
    // A key that keeps few of the rows, or brings many back, changes every row in view: written over in place,
    // the view keeps its rows' delegates instead of making new ones for each.
    const auto kept = static_cast<std::size_t>(std::ranges::count(shared.in_after, true));
    const bool few_kept = kept * 2 < std::max(before->size(), shown.size());
    model.update_rows_by_kept(shared.in_after, shared.in_before, holds, write, spare_limit, few_kept ? 0 : 8);
  } else {
    model.update_rows_by_key(shown.size(), new_key, row_key, holds, write, spare_limit);
  }
  if (selected) page.set_history_selected_index(new_selection);
}

ThumbnailRowWindow thumbnail_row_window(std::size_t total_rows, std::int32_t first_visible_row,
                                        std::int32_t visible_row_count) {
  const auto count = static_cast<std::size_t>(std::clamp(visible_row_count, 1, MAX_THUMBNAIL_ROWS_PER_TICK));
  if (total_rows <= count) return {0, total_rows};
  const auto first = std::min(static_cast<std::size_t>(std::max(first_visible_row, 0)), total_rows - count);
  return {first, count};
}

QImage qimage_of(const RgbaImage& image) {
  if (image.width == 0 || image.height == 0 ||
      image.pixels.size() < static_cast<std::size_t>(image.width) * image.height * 4) {
    return {};
  }
  QImage view(image.pixels.data(), static_cast<int>(image.width), static_cast<int>(image.height),
              static_cast<qsizetype>(image.width) * 4, QImage::Format_RGBA8888);
  return view.copy();
}

std::vector<ChangedThumbnailRow> update_row_thumbnails(std::span<const HistoryRowData> rows,
                                                       ThumbnailRowWindow window, bool on_history_page,
                                                       const ThumbnailLookup& lookup) {
  std::vector<ChangedThumbnailRow> changed;
  const auto change = [&](std::size_t i) -> HistoryRowData& { return changed.emplace_back(i, rows[i]).row; };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto& row = rows[i];
    const bool in_view = on_history_page && i >= window.first && i < window.first + window.count;
    if (!in_view) {
      if (row.thumbnail_state == HISTORY_THUMBNAIL_READY) {
        auto& let_go = change(i);
        let_go.thumbnail = QImage();
        let_go.thumbnail_large = QImage();
        let_go.thumbnail_state = std::string(HISTORY_THUMBNAIL_PENDING);
      }
      continue;
    }
    if (row.thumbnail_state == HISTORY_THUMBNAIL_NONE) continue;
    auto answer = lookup(row.item_id);
    if (answer.kind == ThumbnailState::Kind::Ready && answer.images && row.thumbnail_state != HISTORY_THUMBNAIL_READY) {
      auto& shown = change(i);
      shown.thumbnail = qimage_of(answer.images->small);
      shown.thumbnail_large = qimage_of(answer.images->large);
      shown.thumbnail_state = std::string(HISTORY_THUMBNAIL_READY);
    } else if (answer.kind == ThumbnailState::Kind::Unavailable &&
               row.thumbnail_state != HISTORY_THUMBNAIL_UNAVAILABLE) {
      change(i).thumbnail_state = std::string(HISTORY_THUMBNAIL_UNAVAILABLE);
    }
  }
  return changed;
}

void poll_history_thumbnails(HistoryPage page, bool on_history_page, HistoryThumbnails& thumbnails) {
  if (!page.alive()) return;
  set_thumbnail_generation(thumbnails, static_cast<std::uint64_t>(page.get_history_list_generation()));
  static_cast<void>(drain_thumbnail_results(thumbnails));
  const auto& rows = page.properties()->history_rows_rows().rows();
  const auto row_window =
      thumbnail_row_window(rows.size(), page.get_history_first_visible_row(), page.get_history_visible_row_count());
  auto changed = update_row_thumbnails(rows, row_window, on_history_page, [&](std::string_view item_id) {
    return thumbnail_cache_lookup(thumbnails, item_id);
  });
  for (auto& [index, row] : changed) page.set_history_rows_row(index, std::move(row));
}

std::unique_ptr<QTimer> start_history_thumbnails_with(MainWindow window, std::unique_ptr<HistoryThumbnails> worker) {
  if (!worker || !QThread::currentThread() || !QThread::currentThread()->eventDispatcher()) return nullptr;
  auto timer = std::make_unique<QTimer>();
  timer->setInterval(HISTORY_THUMBNAIL_POLL_MS);
  std::shared_ptr<HistoryThumbnails> shared_worker(std::move(worker));
  QThread* ui_thread = QThread::currentThread();
  QObject::connect(timer.get(), &QTimer::timeout, [window, shared_worker, ui_thread]() mutable {
    if (QThread::currentThread() != ui_thread) return;
    poll_history_thumbnails(window.history_page(), window.get_current_page() == "history", *shared_worker);
  });
  timer->start();
  return timer;
}

std::unique_ptr<QTimer> start_history_thumbnails(MainWindow window, const std::filesystem::path& data_folder) {
  return start_history_thumbnails_with(std::move(window), start_thumbnail_worker(data_folder / "history.json"));
}

}  // namespace rararodar
