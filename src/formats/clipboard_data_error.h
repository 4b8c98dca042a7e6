#pragma once

#include <cstdint>

namespace rararodar {

// Why a clipboard part or a whole clipboard value was refused. The names are the program's own texts.
enum class ClipboardDataError : std::uint8_t {
  Empty = 0,
  EmbeddedNul = 1,
  InvalidCfHtml = 2,
  InvalidImageMetadata = 3,
  InvalidFilePath = 4,
  InvalidUnknownFormat = 5,
  LimitExceeded = 6,
  SizeOverflow = 7,
};

// "Empty", "EmbeddedNul", ...
const char* clipboard_data_error_name(ClipboardDataError error);

}  // namespace rararodar
