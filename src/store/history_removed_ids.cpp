#include "store/history_removed_ids.h"

#include "common/ascii.h"

#include <functional>
#include <string>

namespace rararodar {

uint64_t RemovedItemIds::key_of(std::string_view id) { return std::hash<std::string>{}(ascii_lowercase(id)); }

void RemovedItemIds::add(std::string_view id) {
  const uint64_t key = key_of(id);
  if (!keys_.insert(key).second) return;
  order_.push_back(key);
  if (order_.size() <= kRemembered) return;
  keys_.erase(order_.front());
  order_.pop_front();
}

bool RemovedItemIds::contains(std::string_view id) const { return keys_.contains(key_of(id)); }

}  // namespace rararodar
