#pragma once

// What a merge with a history.json another program changed compares a row against: the row as the store last
// read or wrote it, and the few versions of it the store read or wrote before. The store never changes a row's
// content, only its pin and, when the same content is copied again, its Timestamp; so it keeps digests of each
// row's Id, Timestamp, pin and content, a few bytes a version, beside a digest of its Id, Timestamp and pin alone. A
// file row equal to one of them is an older copy of the row, whose later state is the store's; any other is another
// program's edit, which keeps a Timestamp and pin the store held it with when it was made from an older version.

#include "store/history_item.h"

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace rararodar {

class HistoryRowVersions {
 public:
  // The versions kept of each row, the latest among them.
  static constexpr size_t kKeptVersions = 8;
  // Each row's versions, as kept beside history.json: the digest of its Id, and the digests of its versions and of
  // their Timestamps and pins, oldest first. The digests are the same in every run.
  using KnownVersions = std::unordered_map<uint64_t, std::vector<uint64_t>>;

  HistoryRowVersions() = default;
  explicit HistoryRowVersions(const std::vector<HistoryItem>& items);
  // The rows of `items` as the latest versions, and `known` as every version of each row (the latest included).
  HistoryRowVersions(const std::vector<HistoryItem>& items, KnownVersions known);

  // The rows of `items` as the latest versions, with the earlier versions known here of the rows they hold, and of
  // those `also` holds (the store's rows, when `items` are another program's file that may lack some) and of the
  // rows `kept_ids` names (id_key: rows an undo may bring back).
  HistoryRowVersions then(const std::vector<HistoryItem>& items, const std::vector<HistoryItem>& also = {},
                          const std::vector<uint64_t>& kept_ids = {}) const;

  // `ours`, the store's row now, against `theirs`, the file's row of the same Id. A version of the row the store read
  // or wrote is an older copy: the store's row wins. Any other is an edit made elsewhere: the file's row, with the pin
  // and the Timestamp the store gave it since it last read or wrote the row (all the store's, for a row it did not hold
  // then). A file row whose Timestamp and pin are those of a version the store held was edited from that version: the
  // store's pin stands. A Timestamp the file's row leaves as it was gives way to the later one: an older copy written
  // back does not move a row's time back.
  HistoryItem merged_row(const HistoryItem& ours, const HistoryItem& theirs) const;

  // `item` is a version of its row the store held since, one written to the journal: an older copy of the row
  // when a file brings it back, as the versions it read or wrote are. The row as last read or written stays.
  void add_held(const HistoryItem& item);

  // The row was there as `item` is now, at the latest read or write.
  bool holds(const HistoryItem& item) const;
  // `item` is one of the versions of its row the store read or wrote.
  bool knows(const HistoryItem& item) const;
  // The row was held with `item`'s Timestamp and pin, whatever its content.
  bool knows_state(const HistoryItem& item) const;

  // The digests of an Id, and of every version known of the row with that Id (empty: none), oldest first.
  static uint64_t id_key(std::string_view id);
  const std::vector<uint64_t>& versions_of(uint64_t id) const;

 private:
  struct Row {
    uint64_t id = 0;
    uint64_t timestamp = 0;
    uint64_t content = 0;
    uint8_t pin = 0;
  };
  static Row row_of(const HistoryItem& item);
  static uint64_t version_key(const Row& row);
  static uint64_t state_key(const Row& row);
  bool known(const Row& row, uint64_t key) const;
  void add_versions(const Row& row);
  const Row* find(uint64_t id) const;

  std::vector<Row> rows_;  // by `id`
  KnownVersions known_;
};

}  // namespace rararodar
