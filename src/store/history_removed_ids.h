#pragma once

// The Ids of the items the store removed (a delete, a clear, the trimming, a removal by another program that it
// honoured). A history.json that another program writes back from an older copy still holds them: taken in, it
// must not bring them back. They are kept beside history.json (history_removals_file.h), so that they outlive a
// restart.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace rararodar {

// A 64-bit key as the side files keep it: 16 hexadecimal digits (written lower-case); none for any
// other text.
std::string key_hex(uint64_t key);
std::optional<uint64_t> key_from_hex(std::string_view text);

// What one write changes in the removals, as keys (RemovedItemIds::key_of): the rows it removed, and the removed
// rows it puts back (an undo).
struct HistoryRemovalChange {
  std::vector<uint64_t> removed;
  std::vector<uint64_t> restored;
  bool empty() const { return removed.empty() && restored.empty(); }
};

class RemovedItemIds {
 public:
  // An older copy holds at most this many items; the oldest removals are forgotten first.
  static constexpr size_t kRemembered = 10'000;

  // Ids are compared ignoring ASCII case, as the documents compare them.
  void add(std::string_view id);
  bool contains(std::string_view id) const;
  size_t size() const { return order_.size(); }

  // The kept form of an Id: a digest of its lower-cased text, the same in every run.
  static uint64_t key_of(std::string_view id);
  void add_key(uint64_t key);
  // A removed row put back: it is no longer one.
  void erase_key(uint64_t key);
  void apply(const HistoryRemovalChange& change);
  bool contains_key(uint64_t key) const { return keys_.contains(key); }
  // Oldest first.
  const std::deque<uint64_t>& keys() const { return order_; }

  // Whether a key was added since the keys were last saved.
  bool unsaved() const { return unsaved_; }
  void mark_saved() { unsaved_ = false; }
  // The file no longer holds them (another program replaced or removed it): the next save writes them again.
  void mark_unsaved() { unsaved_ = true; }

  // How many times the keys were saved, as the file counts its writes: a record of the history's writes names
  // the count its write leaves, so that a start tells a removals file written after that record from one before.
  uint64_t generation() const { return generation_; }
  // The count once the keys due are saved.
  uint64_t generation_when_saved() const { return generation_ + (unsaved_ ? 1 : 0); }
  void keep_generation_at_least(uint64_t generation) { generation_ = std::max(generation_, generation); }
  // The count from which the file has kept every removal: its first write after a start found none whole (0 for a
  // file from before this was kept). None until that write.
  std::optional<uint64_t> begun() const { return begun_; }
  void set_begun(std::optional<uint64_t> begun) { begun_ = begun; }
  // Whether the file kept the removals of the write that left the count `generation`.
  bool kept_through(uint64_t generation) const {
    return begun_ && *begun_ <= generation && generation_ >= generation;
  }

 private:
  std::deque<uint64_t> order_;
  std::unordered_set<uint64_t> keys_;
  bool unsaved_ = false;
  uint64_t generation_ = 0;
  std::optional<uint64_t> begun_;
};

}  // namespace rararodar
