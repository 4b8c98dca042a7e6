#include "store/history_row_versions.h"

#include "common/ascii.h"

#include <algorithm>
#include <functional>
#include <string>

namespace rararodar {

namespace {

// The standard library's string hash is fixed for a build, so the digests kept beside history.json read the
// same in the next run. A build with another one takes every kept version as an edit made elsewhere.
uint64_t digest_of(std::string_view text) { return std::hash<std::string_view>{}(text); }

// Absent or not a boolean, false, true.
uint8_t pin_of(const HistoryItem& item) {
  if (!item.has_pin_flag()) return 0;
  return item.is_pinned() ? 2 : 1;
}

uint64_t mixed(uint64_t digest, uint64_t value) {
  digest ^= value + 0x9e3779b97f4a7c15ULL + (digest << 6) + (digest >> 2);
  return digest * 0x100000001b3ULL;
}

}  // namespace

HistoryRowVersions::Row HistoryRowVersions::row_of(const HistoryItem& item) {
  // Ids are compared ignoring ASCII case, as the documents compare them.
  return Row{id_key(item.id().value_or(std::string_view())), digest_of(item.timestamp().value_or(std::string_view())), item.content_digest(),
             pin_of(item)};
}

uint64_t HistoryRowVersions::id_key(std::string_view id) { return digest_of(ascii_lowercase(id)); }

uint64_t HistoryRowVersions::version_key(const Row& row) {
  return mixed(mixed(mixed(mixed(0, row.id), row.timestamp), row.content), row.pin);
}

// Apart from every version key: its own first value.
uint64_t HistoryRowVersions::state_key(const Row& row) {
  return mixed(mixed(mixed(mixed(0x5ea7e, row.id), row.timestamp), row.pin), 0);
}

bool HistoryRowVersions::known(const Row& row, uint64_t key) const {
  const auto& versions = versions_of(row.id);
  return std::ranges::find(versions, key) != versions.end();
}

HistoryRowVersions::HistoryRowVersions(const std::vector<HistoryItem>& items) : HistoryRowVersions(items, {}) {}

HistoryRowVersions::HistoryRowVersions(const std::vector<HistoryItem>& items, KnownVersions known)
    : known_(std::move(known)) {
  rows_.reserve(items.size());
  for (const auto& item : items) {
    if (!item.id()) continue;
    const Row row = row_of(item);
    rows_.push_back(row);
    add_versions(row);
  }
  std::ranges::sort(rows_, {}, &Row::id);
}

void HistoryRowVersions::add_versions(const Row& row) {
  auto& versions = known_[row.id];
  for (const uint64_t key : {version_key(row), state_key(row)}) {
    if (std::ranges::find(versions, key) == versions.end()) versions.push_back(key);
  }
  // About as many states as versions.
  constexpr size_t kKept = 2 * kKeptVersions;
  if (versions.size() > kKept) versions.erase(versions.begin(), versions.end() - kKept);
}

void HistoryRowVersions::add_held(const HistoryItem& item) {
  if (item.id()) add_versions(row_of(item));
}

HistoryRowVersions HistoryRowVersions::then(const std::vector<HistoryItem>& items, const std::vector<HistoryItem>& also,
                                            const std::vector<uint64_t>& kept_ids) const {
  KnownVersions known;
  known.reserve(items.size() + also.size() + kept_ids.size());
  for (uint64_t id : kept_ids) {
    auto earlier = known_.find(id);
    if (earlier != known_.end()) known.emplace(earlier->first, earlier->second);
  }
  for (const auto* list : {&items, &also}) {
    for (const auto& item : *list) {
      if (!item.id()) continue;
      auto earlier = known_.find(id_key(*item.id()));
      if (earlier != known_.end()) known.emplace(earlier->first, earlier->second);
    }
  }
  return HistoryRowVersions(items, std::move(known));
}

const HistoryRowVersions::Row* HistoryRowVersions::find(uint64_t id) const {
  auto found = std::ranges::lower_bound(rows_, id, {}, &Row::id);
  return found != rows_.end() && found->id == id ? &*found : nullptr;
}

const std::vector<uint64_t>& HistoryRowVersions::versions_of(uint64_t id) const {
  static const std::vector<uint64_t> none;
  auto found = known_.find(id);
  return found == known_.end() ? none : found->second;
}

bool HistoryRowVersions::holds(const HistoryItem& item) const {
  if (!item.id()) return false;
  const Row row = row_of(item);
  const Row* held = find(row.id);
  return held != nullptr && held->timestamp == row.timestamp && held->content == row.content && held->pin == row.pin;
}

bool HistoryRowVersions::knows(const HistoryItem& item) const {
  if (!item.id()) return false;
  const Row row = row_of(item);
  return known(row, version_key(row));
}

bool HistoryRowVersions::knows_state(const HistoryItem& item) const {
  if (!item.id()) return false;
  const Row row = row_of(item);
  return known(row, state_key(row));
}

HistoryItem HistoryRowVersions::merged_row(const HistoryItem& ours, const HistoryItem& theirs) const {
  if (knows(theirs)) return ours;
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
  if (ours.has_pin_flag() && (read == nullptr || read->pin != own.pin || knows_state(theirs))) {
    merged.set_pinned(ours.is_pinned());
  }
  return merged;
}

}  // namespace rararodar
