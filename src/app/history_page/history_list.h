#pragma once

// The history page's list: entries filtered by the search text and ordered into rows, the summary line,
// and the thumbnails of the rows in view.

#include "app/history_page/history_row_table.h"
#include "store/history_document.h"
#include "store/history_thumbnail.h"
#include "ui/history_page.h"
#include "ui/main_window.h"
#include "ui/row_records.h"

#include <QImage>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class QTimer;

namespace rararodar {

inline constexpr std::string_view HISTORY_THUMBNAIL_NONE = "none";
inline constexpr std::string_view HISTORY_THUMBNAIL_PENDING = "pending";
inline constexpr std::string_view HISTORY_THUMBNAIL_READY = "ready";
inline constexpr std::string_view HISTORY_THUMBNAIL_UNAVAILABLE = "unavailable";
inline constexpr int HISTORY_THUMBNAIL_POLL_MS = 100;
inline constexpr int MAX_THUMBNAIL_ROWS_PER_TICK = 64;

// One search over many entries: an entry matches by its transformation name or its preview, and each
// distinct name (a handful stand in thousands of entries) is lowered once.
class HistorySearchMatcher {
 public:
  explicit HistorySearchMatcher(std::string_view search_text);
  bool matches(std::string_view name, std::string_view preview);

 private:
  std::string needle_;
  std::unordered_map<std::string_view, bool> name_matches_;
};

// The entries that match the search, pinned first, each group newest first by timestamp text; equal
// entries keep their store order.
std::vector<const HistoryEntry*> ordered_history_matches(const std::vector<HistoryEntry>& entries,
                                                         std::string_view search_text);

HistoryRowData history_row_of(const HistoryEntry& entry, std::int32_t index);

std::string history_list_status(std::size_t row_count, bool history_available);

struct HistoryListContent {
  std::vector<HistoryRowData> rows;
  std::string status_text;
};
HistoryListContent build_history_list(const std::vector<HistoryEntry>& entries, std::string_view search_text,
                                      bool history_available);

// Rebuilds the rows and the summary line of the page and raises its list generation.
void refresh_history_list(HistoryPage page, const std::vector<HistoryEntry>& entries, std::string_view search_text,
                          bool history_available);
// The same with rows kept in `table` between calls: while the entries stay as they are, a call only filters
// the table and writes the rows that differ.
void refresh_history_list(HistoryPage page, HistoryRowTable& table, const std::vector<HistoryEntry>& entries,
                          std::string_view search_text, bool history_available);
// One step of the history: the table takes it and the page's list changes by the rows it touched (rows
// removed, inserted, moved or written), its selection staying with its item.
void apply_history_change(HistoryPage page, HistoryRowTable& table, const HistoryChangeSet& change,
                          std::string_view search_text, bool history_available);
// The table's rows that match the search, written over the page's list (a search key, a step taken).
void show_history_rows(HistoryPage page, HistoryRowTable& table, std::string_view search_text,
                       bool history_available);

// The same when the list already holds every row of the table in its order (set from rows built with it): the
// rows are not compared again, only the summary line and the generation change.
void show_listed_history_rows(HistoryPage page, HistoryRowTable& table, bool history_available);

// The rows whose thumbnails are wanted: `count` rows from `first`.
struct ThumbnailRowWindow {
  std::size_t first = 0;
  std::size_t count = 0;
};
ThumbnailRowWindow thumbnail_row_window(std::size_t total_rows, std::int32_t first_visible_row,
                                        std::int32_t visible_row_count);

QImage qimage_of(const RgbaImage& image);

// One pass over the rows: rows in view (on the history page) take finished thumbnails, the others let
// theirs go. Gives the rows it changed with their positions, in order; the rest are read, never copied, as
// the timer reads a list of thousands of rows ten times a second.
using ThumbnailLookup = std::function<ThumbnailState(std::string_view item_id)>;
struct ChangedThumbnailRow {
  std::size_t index = 0;
  HistoryRowData row;
};
std::vector<ChangedThumbnailRow> update_row_thumbnails(std::span<const HistoryRowData> rows,
                                                       ThumbnailRowWindow window, bool on_history_page,
                                                       const ThumbnailLookup& lookup);

// One tick of the thumbnail timer: the list generation resets the cache, finished work is collected and
// the changed rows are written back one by one (the list and its scroll position stay). Rows are shown
// only while the window shows the page.
void poll_history_thumbnails(HistoryPage page, bool on_history_page, HistoryThumbnails& thumbnails);

// Starts the worker for history.json in the data folder and a 100 ms timer polling it for the window's
// history page; dropping the timer stops the polling.
std::unique_ptr<QTimer> start_history_thumbnails(MainWindow window, const std::filesystem::path& data_folder);
// The same with a worker the caller made (tests give one with their own image source).
std::unique_ptr<QTimer> start_history_thumbnails_with(MainWindow window, std::unique_ptr<HistoryThumbnails> worker);

}  // namespace rararodar
