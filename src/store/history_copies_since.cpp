/*
 * Picks the rows of a backup list that count as newer than the current history. One pass over the
 * current rows collects their lowercase ids and two time bars, and a pass over the backup then
 * judges each row the history lacks by its side of the first shared row.
 */
#include "store/history_copies_since.h"

#include "common/ascii.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

namespace rararodar {

namespace {

// Timestamps the store writes compare as text; another form is not compared.
std::optional<int> compare_times(std::string_view one, std::string_view other) {
  // Text order equals time order only between timestamps of one form; differing lengths show that
  // the forms differ.
  if (one.empty() || one.size() != other.size()) return std::nullopt;
  return one.compare(other) < 0 ? -1 : (one == other ? 0 : 1);
}

}  // namespace

std::vector<HistoryItem> backup_rows_newer_than(const std::vector<HistoryItem>& items, std::vector<HistoryItem> backup,
                                                const RemovedItemIds& removed,
                                                const std::unordered_set<std::string>& since_rows) {
  std::unordered_set<std::string> in_backup;
  for (const auto& row : backup) {
    if (row.id()) in_backup.insert(ascii_lowercase(*row.id()));
  }
  std::unordered_set<std::string> held;
  std::string_view newest;
  std::string_view newest_lacked;
  for (const auto& item : items) {
    if (!item.id()) continue;
    std::string id = ascii_lowercase(*item.id());
    const std::string_view time = item.timestamp().value_or(std::string_view());
    if (time > newest) newest = time;
    // A row named removed goes once the copies are in: it is no later copy of another program's.
    if (time > newest_lacked && !in_backup.contains(id) && !since_rows.contains(id) && !removed.contains(id)) {
      newest_lacked = time;
    }
    held.insert(std::move(id));
  }
  auto is_held = [&](const HistoryItem& row) { return row.id() && held.contains(ascii_lowercase(*row.id())); };
  const auto first_held = std::ranges::find_if(backup, is_held);
  if (first_held == backup.end()) return {};
  std::vector<HistoryItem> newer;
  for (auto row = backup.begin(); row != backup.end(); ++row) {
    if (!row->id() || is_held(*row) || removed.contains(*row->id())) continue;
    const std::string_view time = row->timestamp().value_or(std::string_view());
    bool later = false;
    if (row < first_held) {
      const auto order = compare_times(time, newest_lacked);
      // Ahead of the first shared row, the position already speaks for the row: an equal time or
      // one that cannot be compared still lets it in.
      later = newest_lacked.empty() || !order || *order >= 0;
    } else {
      // After a shared row only a strictly later time counts, so one that cannot be compared keeps
      // the row out.
      later = compare_times(time, newest).value_or(0) > 0;
    }
    if (later) newer.push_back(std::move(*row));
  }
  return newer;
}

}  // namespace rararodar
