#pragma once

#include "common/ascii.h"  // equals_ignoring_ascii_case, which callers of these checks use

#include <cstddef>
#include <string_view>

namespace rararodar {

// 36 bytes: "-" at byte positions 8, 13, 18 and 23, hexadecimal digits of either case elsewhere.
bool is_guid_text(std::string_view text);

// An RFC 3339 date-time with offset (separator "T", "t" or a space), or a local date-time of the form
// YYYY-MM-DDTHH:MM:SS with an optional "." and fraction. Calendar ranges are checked.
bool is_valid_item_timestamp(std::string_view text);

// True when every character is valid UTF-8 and none is a control character (U+0000..U+001F,
// U+007F..U+009F); `max_characters` counts Unicode scalar values.
bool is_limited_plain_text(std::string_view text, size_t max_characters);

}  // namespace rararodar
