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
  if (one.empty() || one.size() != other.size()) return std::nullopt;
  return one.compare(other) < 0 ? -1 : (one == other ? 0 : 1);
}

}  // namespace

std::vector<HistoryItem> backup_rows_newer_than(const std::vector<HistoryItem>& items, std::vector<HistoryItem> backup,
                                                const RemovedItemIds& removed) {
  std::unordered_set<std::string> held;
  std::string_view newest;
  for (const auto& item : items) {
    if (item.id()) held.insert(ascii_lowercase(*item.id()));
    if (const auto time = item.timestamp(); time && *time > newest) newest = *time;
  }
  auto is_held = [&](const HistoryItem& row) { return row.id() && held.contains(ascii_lowercase(*row.id())); };
  const auto first_held = std::ranges::find_if(backup, is_held);
  if (first_held == backup.end()) return {};
  std::vector<HistoryItem> newer;
  for (auto row = backup.begin(); row != backup.end(); ++row) {
    if (!row->id() || is_held(*row) || removed.contains(*row->id())) continue;
    const auto order = compare_times(row->timestamp().value_or(std::string_view()), newest);
    const bool later = order ? *order > 0 || (*order == 0 && row < first_held) : row < first_held;
    if (later) newer.push_back(std::move(*row));
  }
  return newer;
}

}  // namespace rararodar
