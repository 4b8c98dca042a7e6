#include "app/history_page/history_row_table.h"

#include "app/history_page/history_list.h"
#include "store/history_list_helpers.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace rararodar {
namespace {

// Every entry field a row is made from (the copied content itself shows nowhere, and the detail text only in
// the tooltip, which asks for it).
bool row_shows_entry(const HistoryRowData& row, const HistoryEntry& entry) {
  return row.item_id == entry.id() && row.timestamp == entry.timestamp() && row.preview_text == entry.description() &&
         row.title == entry.transformation_name() && row.kind_label == entry.kind_label() &&
         row.has_files == entry.has_file_paths &&
         row.has_html == entry.has_html && row.has_image == entry.has_image && row.has_text == entry.has_text &&
         row.has_source_data == entry.original_restorable && row.is_pinned == entry.is_pinned &&
         row.has_result_data == entry.result_restorable;
}

}  // namespace

void HistoryRowTable::update(const std::vector<HistoryEntry>& entries) {
  if (entries.size() == rows_.size() && position_of_entry_.size() == entries.size()) {
    bool current = true;
    for (std::size_t i = 0; i < entries.size() && current; ++i) {
      current = row_shows_entry(rows_[position_of_entry_[i]], entries[i]);
    }
    if (current) return;
  }
  matches_valid_ = false;
  // A row that still shows its entry is kept as it is: a copy or a pin builds one row, not the whole table.
  std::unordered_map<std::string_view, std::uint32_t> kept;
  kept.reserve(rows_.size());
  for (std::uint32_t position = 0; position < rows_.size(); ++position) kept.try_emplace(rows_[position].item_id, position);
  std::vector<HistoryRowData> old_rows = std::move(rows_);
  const auto ordered = ordered_history_matches(entries, "");
  rows_.clear();
  rows_.reserve(ordered.size());
  position_of_entry_.assign(entries.size(), 0);
  for (const HistoryEntry* entry : ordered) {
    position_of_entry_[static_cast<std::size_t>(entry - entries.data())] = static_cast<std::uint32_t>(rows_.size());
    const auto found = kept.find(entry->id());
    if (found != kept.end() && row_shows_entry(old_rows[found->second], *entry)) {
      const std::uint32_t position = found->second;
      kept.erase(found);  // its key goes with the row
      rows_.push_back(std::move(old_rows[position]));
    } else {
      rows_.push_back(history_row_of(*entry, 0));
    }
  }
}

namespace {

// Whether `left` is listed before `right`: pinned rows first, each group newest first.
bool listed_before(const HistoryRowData& left, const HistoryRowData& right) {
  if (left.is_pinned != right.is_pinned) return left.is_pinned;
  return left.timestamp > right.timestamp;
}

}  // namespace

void HistoryRowTable::apply(const HistoryChangeSet& change) {
  if (change.empty()) return;
  matches_valid_ = false;
  previous_valid_ = false;
  position_of_entry_.clear();  // the step's rows are not in it
  std::unordered_set<std::string_view> leaving(change.removed.begin(), change.removed.end());
  for (const auto& entry : change.changed) leaving.insert(entry.id());
  // A row shown ahead of its change (an undo's rows) is in the list when its step comes: it is built again.
  for (const auto& entry : change.inserted) leaving.insert(entry.id());
  const bool placed = change.places.size() == change.inserted.size();
  // Each new row with the row it comes before among the rows that list alike: none for a row that comes before
  // all of them (a copy, a changed row), empty for one that comes after all of them.
  struct FreshRow {
    HistoryRowData row;
    std::optional<std::string> before_tied;
  };
  std::vector<FreshRow> fresh;
  fresh.reserve(change.inserted.size() + change.changed.size());
  for (std::size_t i = 0; i < change.inserted.size(); ++i) {
    fresh.push_back({history_row_of(change.inserted[i], 0),
                     placed ? std::optional<std::string>(change.places[i].before_tied) : std::nullopt});
  }
  // A row that comes before another new row comes where that one comes, just before it.
  std::unordered_map<std::string_view, const std::optional<std::string>*> fresh_before;
  for (auto it = fresh.rbegin(); it != fresh.rend(); ++it) {
    if (it->before_tied && !it->before_tied->empty()) {
      if (const auto found = fresh_before.find(*it->before_tied); found != fresh_before.end()) {
        it->before_tied = *found->second;
      }
    }
    fresh_before.emplace(it->row.item_id, &it->before_tied);
  }
  for (const auto& entry : change.changed) fresh.push_back({history_row_of(entry, 0), std::nullopt});
  // Among rows that tie, the step's rows keep its order.
  std::stable_sort(fresh.begin(), fresh.end(),
                   [](const FreshRow& left, const FreshRow& right) { return listed_before(left.row, right.row); });
  std::erase_if(rows_, [&](const HistoryRowData& row) { return leaving.contains(row.item_id); });
  if (fresh.empty()) return;
  const auto comes_first = [](const FreshRow& left, const HistoryRowData& right) {
    if (listed_before(left.row, right)) return true;
    if (listed_before(right, left.row)) return false;
    return !left.before_tied || *left.before_tied == right.item_id;
  };
  std::vector<HistoryRowData> merged;
  merged.reserve(rows_.size() + fresh.size());
  auto next = fresh.begin();
  for (auto& row : rows_) {
    for (; next != fresh.end() && comes_first(*next, row); ++next) merged.push_back(std::move(next->row));
    merged.push_back(std::move(row));
  }
  for (; next != fresh.end(); ++next) merged.push_back(std::move(next->row));
  rows_ = std::move(merged);
}

const std::vector<std::uint32_t>& HistoryRowTable::matching(std::string_view search_text) {
  std::string needle = history_search_needle(search_text);
  // Every text holding the longer needle holds the shorter one it extends.
  const bool narrows = matches_valid_ && needle.find(needle_) != std::string::npos;
  previous_.swap(matches_);
  previous_valid_ = matches_valid_;
  matches_.clear();
  HistorySearchMatcher matcher(search_text);
  const auto keep_matching = [&](std::uint32_t position) {
    if (matcher.matches(rows_[position].title, rows_[position].preview_text)) matches_.push_back(position);
  };
  if (narrows) {
    for (const std::uint32_t position : previous_) keep_matching(position);
  } else {
    matches_.reserve(rows_.size());
    for (std::uint32_t position = 0; position < rows_.size(); ++position) keep_matching(position);
  }
  needle_ = std::move(needle);
  matches_valid_ = true;
  return matches_;
}

}  // namespace rararodar
