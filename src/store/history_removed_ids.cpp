#include "store/history_removed_ids.h"

#include "common/ascii.h"
#include "common/digest.h"

#include <cstring>

namespace rararodar {

uint64_t RemovedItemIds::key_of(std::string_view id) {
  const Sha256Digest digest = sha256(ascii_lowercase(id));
  uint64_t key = 0;
  std::memcpy(&key, digest.data(), sizeof key);
  return key;
}

void RemovedItemIds::add(std::string_view id) { add_key(key_of(id)); }

void RemovedItemIds::add_key(uint64_t key) {
  if (!keys_.insert(key).second) return;
  order_.push_back(key);
  unsaved_ = true;
  if (order_.size() <= kRemembered) return;
  keys_.erase(order_.front());
  order_.pop_front();
}

bool RemovedItemIds::contains(std::string_view id) const { return keys_.contains(key_of(id)); }

}  // namespace rararodar
