#pragma once

#include "clipboard/clipboard_data.h"
#include "store/history_full_store_error.h"

#include <expected>
#include <string>
#include <string_view>

namespace rararodar {

// The bitmap file of an image asset: a 54-byte header (top-down, 32 bits per pixel, no compression)
// followed by the pixel rows packed to 4 x width bytes, so that an image with row padding reads back.
// Invalid for another format text, a size beyond the 32-bit fields, or pixels shorter than the rows.
[[nodiscard]] std::expected<std::string, HistoryFullStoreError> encode_image_asset(const Bgra8Image& image);

// A top-down 32-bit bitmap as written above, or a PNG file; anything else is Invalid.
[[nodiscard]] std::expected<Bgra8Image, HistoryFullStoreError> decode_image_asset(std::string_view bytes);

}  // namespace rararodar
