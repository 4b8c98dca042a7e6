/*
 * Builds an item's id from a random version 4 UUID and its creation time from the system clock.
 */
#include "clipboard/item_identity.h"

#include "common/random.h"

#include <cstdio>
#include <ctime>

namespace rararodar {

std::string format_local_timestamp(std::chrono::system_clock::time_point moment) {
  const auto since_epoch = moment.time_since_epoch();
  // Rounding down keeps the millisecond part within 0 to 999 even before 1970: -1 ms becomes
  // second -1 and 999 ms, where truncation would give 0 and -1.
  const auto seconds = std::chrono::floor<std::chrono::seconds>(since_epoch);
  const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch - seconds).count();
  const std::time_t time = static_cast<std::time_t>(seconds.count());
  std::tm local{};
  localtime_r(&time, &local);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(milliseconds));
  return buffer;
}

std::optional<ItemIdentity> new_item_identity() {
  auto uuid = new_uuid_v4();
  if (!uuid) return std::nullopt;
  return ItemIdentity{format_uuid_lower(*uuid), format_local_timestamp(std::chrono::system_clock::now())};
}

}  // namespace rararodar
