#pragma once

#include <string>
#include <string_view>

namespace rararodar {

// The date shown in the history and snippet lists: "MM/DD HH:MM". A date-time with a UTC offset is shown
// in the local time zone; the stored form without a zone ("YYYY-MM-DDTHH:MM:SS" with an optional
// fraction) is shown as it stands; any other text is returned unchanged.
std::string format_history_time(std::string_view timestamp);

}  // namespace rararodar
