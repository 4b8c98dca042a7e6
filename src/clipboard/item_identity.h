#pragma once

// The id and creation time given to every new history item and snippet.

#include <chrono>
#include <optional>
#include <string>

namespace rararodar {

struct ItemIdentity {
  std::string id;         // lower-case 8-4-4-4-12 hex of a version 4 UUID (36 characters)
  std::string timestamp;  // local time "YYYY-MM-DDTHH:MM:SS.mmm" (23 characters)
};

// Nothing when no random id can be made.
std::optional<ItemIdentity> new_item_identity();

// The timestamp form of a moment, in local time.
std::string format_local_timestamp(std::chrono::system_clock::time_point moment);

}  // namespace rararodar
