#include "store/history_trimming.h"

#include "common/json.h"
#include "store/history_document.h"
#include "store/history_item_edits.h"

#include <algorithm>
#include <optional>
#include <thread>

namespace rararodar {
namespace {

// Position of the unpinned item nearest the end; none when every item is pinned.
std::optional<size_t> oldest_unpinned(const std::vector<HistoryItem>& items) {
  for (size_t index = items.size(); index-- > 0;) {
    if (!is_pinned_item(items[index])) return index;
  }
  return std::nullopt;
}

bool is_new_item(const HistoryItem& item, const std::vector<std::string>& new_ids) {
  return std::ranges::any_of(new_ids, [&](const std::string& id) { return item_id_matches(item, id); });
}

}  // namespace

uint64_t effective_history_limit(uint64_t maximum) {
  return std::clamp<uint64_t>(maximum, 1, kHistoryMaxItems);
}

size_t written_item_bytes(const HistoryItem& item) {
  auto pretty = write_json_pretty(item.written(), false);
  size_t lines = static_cast<size_t>(std::count(pretty.begin(), pretty.end(), '\n')) + 1;
  return pretty.size() + 2 * lines + 2;
}

namespace {

// The trimming itself; `erase` removes the item at an index from `items`.
template <class Erase>
void trim_items_to_history_limit(const std::vector<HistoryItem>& items, uint64_t maximum, Erase erase) {
  const uint64_t limit = effective_history_limit(maximum);
  while (items.size() > limit) {
    auto index = oldest_unpinned(items);
    if (!index) break;
    erase(*index);
  }
}

// Each item's written size; a long list is measured on a few threads (the first change after opening a
// large history measures every item).
std::vector<size_t> written_sizes(const std::vector<HistoryItem>& items) {
  std::vector<size_t> sizes(items.size());
  const size_t threads = items.size() < 1000 ? 1 : std::min<size_t>(6, std::thread::hardware_concurrency());
  auto measure_share = [&](size_t share) {
    for (size_t index = share; index < items.size(); index += threads) sizes[index] = written_item_bytes(items[index]);
  };
  {
    std::vector<std::jthread> workers;
    for (size_t share = 1; share < threads; ++share) workers.emplace_back(measure_share, share);
    measure_share(0);
  }
  return sizes;
}

template <class Erase>
std::vector<std::string> trim_items_to_document_limit(const std::vector<HistoryItem>& items,
                                                      size_t previous_document_bytes,
                                                      const std::vector<std::string>& new_ids,
                                                      bool previous_written_here, Erase erase) {
  // Pretty output is at most a few times larger than any form the previous file had, so a document far
  // below the limit needs no measuring.
  // Ids are unique, and new items are near the front: the scan ends once each is found.
  size_t new_item_bytes = 0;
  size_t new_items_found = 0;
  for (size_t index = 0; index < items.size() && new_items_found < new_ids.size(); ++index) {
    if (!is_new_item(items[index], new_ids)) continue;
    new_item_bytes += written_item_bytes(items[index]);
    ++new_items_found;
  }
  // Our own writing grows only by the new items, give or take a refreshed item's time.
  const size_t estimate = previous_written_here ? previous_document_bytes + new_item_bytes + (size_t{64} << 10)
                                                : previous_document_bytes * 8 + new_item_bytes;
  if (estimate <= kHistoryDocumentMaxBytes) return {};

  const std::vector<size_t> sizes = written_sizes(items);
  // The older items are there from the start; each new one comes in its turn, oldest first.
  std::vector<bool> is_new(items.size());
  std::vector<bool> present(items.size());
  std::vector<bool> dropped(items.size(), false);
  size_t total = 2;
  size_t pinned_total = 2;
  for (size_t index = 0; index < items.size(); ++index) {
    is_new[index] = is_new_item(items[index], new_ids);
    present[index] = !is_new[index];
    if (present[index]) total += sizes[index];
    if (is_pinned_item(items[index])) pinned_total += sizes[index];
  }
  // The oldest unpinned items go, nearest the end first, until `room` more bytes fit; false when none is left.
  auto make_room = [&](size_t room) {
    for (size_t index = items.size(); total + room > kHistoryDocumentMaxBytes && index-- > 0;) {
      if (!present[index] || is_pinned_item(items[index])) continue;
      present[index] = false;
      dropped[index] = true;
      total -= sizes[index];
    }
    return total + room <= kHistoryDocumentMaxBytes;
  };
  // Older items too large for any document: they were written before the limit was kept.
  (void)make_room(0);
  std::vector<std::string> refused;
  for (size_t index = items.size(); index-- > 0;) {
    if (!is_new[index]) continue;
    if (pinned_total + sizes[index] > kHistoryDocumentMaxBytes || !make_room(sizes[index])) {
      dropped[index] = true;
      refused.emplace_back(items[index].id().value_or(std::string_view()));
      continue;
    }
    present[index] = true;
    total += sizes[index];
  }
  for (size_t index = items.size(); index-- > 0;) {
    if (dropped[index]) erase(index);
  }
  return refused;
}

auto erasing_from(std::vector<HistoryItem>& items) {
  return [&items](size_t index) { items.erase(items.begin() + static_cast<std::ptrdiff_t>(index)); };
}

auto erasing_through(HistoryItemEdits& edits) {
  return [&edits](size_t index) { edits.erase(index); };
}

}  // namespace

void trim_to_history_limit(std::vector<HistoryItem>& items, uint64_t maximum) {
  trim_items_to_history_limit(items, maximum, erasing_from(items));
}

void trim_to_history_limit(HistoryItemEdits& edits, uint64_t maximum) {
  trim_items_to_history_limit(edits.items(), maximum, erasing_through(edits));
}

std::vector<std::string> trim_to_document_limit(std::vector<HistoryItem>& items, size_t previous_document_bytes,
                                                const std::vector<std::string>& new_ids, bool previous_written_here) {
  return trim_items_to_document_limit(items, previous_document_bytes, new_ids, previous_written_here,
                                      erasing_from(items));
}

std::vector<std::string> trim_to_document_limit(HistoryItemEdits& edits, size_t previous_document_bytes,
                                                const std::vector<std::string>& new_ids, bool previous_written_here) {
  return trim_items_to_document_limit(edits.items(), previous_document_bytes, new_ids, previous_written_here,
                                      erasing_through(edits));
}

std::vector<std::string> trim_history_items(std::vector<HistoryItem>& items, uint64_t maximum,
                                            size_t previous_document_bytes, const std::vector<std::string>& new_ids,
                                            bool previous_written_here) {
  auto too_large = trim_to_document_limit(items, previous_document_bytes, new_ids, previous_written_here);
  trim_to_history_limit(items, maximum);
  return too_large;
}

}  // namespace rararodar
