#pragma once

// The Ids of the items the store removed (a delete, a clear, the trimming) while it ran. A history.json that
// another program writes back from an older copy still holds them: taken in, it must not bring them back.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string_view>
#include <unordered_set>

namespace rararodar {

class RemovedItemIds {
 public:
  // An older copy holds at most this many items; the oldest removals are forgotten first.
  static constexpr size_t kRemembered = 10'000;

  // Ids are compared ignoring ASCII case, as the documents compare them.
  void add(std::string_view id);
  bool contains(std::string_view id) const;
  size_t size() const { return order_.size(); }

 private:
  // A digest of the lower-cased Id: a history of removals costs a few bytes each.
  static uint64_t key_of(std::string_view id);

  std::deque<uint64_t> order_;
  std::unordered_set<uint64_t> keys_;
};

}  // namespace rararodar
