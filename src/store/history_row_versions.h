#pragma once

// What a merge with a history.json another program changed compares a row against: the row as the store last
// read or wrote it. The store never changes a row's content, only its pin and, when the same content is copied
// again, its Timestamp; so it keeps digests of each row's Id, Timestamp, pin and content, a few bytes a row.

#include "store/history_item.h"

#include <cstdint>
#include <vector>

namespace rararodar {

class HistoryRowVersions {
 public:
  HistoryRowVersions() = default;
  explicit HistoryRowVersions(const std::vector<HistoryItem>& items);

  // `ours`, the store's row now, against `theirs`, the file's row of the same Id: the file's row with the pin and
  // the Timestamp the store gave it since it last read or wrote the row (all the store's, for a row it did not
  // hold then). A Timestamp the file's row leaves as it was gives way to the later one: an older copy written back
  // does not move a row's time back.
  HistoryItem merged_row(const HistoryItem& ours, const HistoryItem& theirs) const;

  // The row was there as `item` is now.
  bool holds(const HistoryItem& item) const;

 private:
  struct Row {
    uint64_t id = 0;
    uint64_t timestamp = 0;
    uint64_t content = 0;
    uint8_t pin = 0;
  };
  static Row row_of(const HistoryItem& item);
  const Row* find(uint64_t id) const;

  std::vector<Row> rows_;  // by `id`
};

}  // namespace rararodar
