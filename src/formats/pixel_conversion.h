#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace rararodar {

// Appends each 8-bit grey value as blue, green, red (the value three times) and an opaque alpha.
void gray_to_bgra8(std::vector<std::byte>& out, std::span<const std::byte> gray);

// Swaps red and blue of 4-byte pixels in place (RGBA8 to BGRA8 and back).
void swap_red_blue(std::span<std::byte> pixels);

}  // namespace rararodar
