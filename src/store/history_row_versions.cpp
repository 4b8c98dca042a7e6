#include "store/history_row_versions.h"

#include "common/ascii.h"

#include <algorithm>
#include <functional>
#include <string>

namespace rararodar {

namespace {

uint64_t digest_of(std::string_view text) { return std::hash<std::string_view>{}(text); }

// Absent or not a boolean, false, true.
uint8_t pin_of(const HistoryItem& item) {
  if (!item.has_pin_flag()) return 0;
  return item.is_pinned() ? 2 : 1;
}

}  // namespace

HistoryRowVersions::Row HistoryRowVersions::row_of(const HistoryItem& item) {
  // Ids are compared ignoring ASCII case, as the documents compare them.
  return Row{digest_of(ascii_lowercase(item.id().value_or(std::string_view()))),
             digest_of(item.timestamp().value_or(std::string_view())), item.content_digest(), pin_of(item)};
}

HistoryRowVersions::HistoryRowVersions(const std::vector<HistoryItem>& items) {
  rows_.reserve(items.size());
  for (const auto& item : items) {
    if (item.id()) rows_.push_back(row_of(item));
  }
  std::ranges::sort(rows_, {}, &Row::id);
}

const HistoryRowVersions::Row* HistoryRowVersions::find(uint64_t id) const {
  auto found = std::ranges::lower_bound(rows_, id, {}, &Row::id);
  return found != rows_.end() && found->id == id ? &*found : nullptr;
}

bool HistoryRowVersions::holds(const HistoryItem& item) const {
  if (!item.id()) return false;
  const Row row = row_of(item);
  const Row* held = find(row.id);
  return held != nullptr && held->timestamp == row.timestamp && held->content == row.content && held->pin == row.pin;
}

HistoryItem HistoryRowVersions::merged_row(const HistoryItem& ours, const HistoryItem& theirs) const {
  const Row own = row_of(ours);
  const Row* read = find(own.id);
  HistoryItem merged = theirs;
  const auto own_time = ours.timestamp();
  const auto their_time = theirs.timestamp();
  const bool time_changed_here = read == nullptr || read->timestamp != own.timestamp;
  // Timestamps are written in one fixed form, so the later one sorts after.
  if (own_time && (time_changed_here || !their_time || *their_time < *own_time)) {
    merged.set_timestamp(std::string(*own_time));
  }
  if (ours.has_pin_flag() && (read == nullptr || read->pin != own.pin)) merged.set_pinned(ours.is_pinned());
  return merged;
}

}  // namespace rararodar
