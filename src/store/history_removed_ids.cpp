#include "store/history_removed_ids.h"

#include "common/ascii.h"
#include "common/digest.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>

namespace rararodar {

namespace {
constexpr size_t kKeyDigits = 16;
}  // namespace

std::string key_hex(uint64_t key) {
  char text[kKeyDigits + 1];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(key));
  return text;
}

std::optional<uint64_t> key_from_hex(std::string_view text) {
  if (text.size() != kKeyDigits) return std::nullopt;
  uint64_t key = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), key, 16);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return key;
}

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

void RemovedItemIds::erase_key(uint64_t key) {
  if (keys_.erase(key) == 0) return;
  std::erase(order_, key);
  unsaved_ = true;
}

void RemovedItemIds::apply(const HistoryRemovalChange& change) {
  for (uint64_t key : change.restored) erase_key(key);
  for (uint64_t key : change.removed) add_key(key);
}

bool RemovedItemIds::contains(std::string_view id) const { return keys_.contains(key_of(id)); }

}  // namespace rararodar
