#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace rararodar {

struct PreviewColor {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;

  friend bool operator==(const PreviewColor&, const PreviewColor&) = default;
};

// The colour a trimmed text names: "#rgb", "#rrggbb", "rgb(r, g, b)" or "hsl(h, s%, l%)"; forms with
// alpha and anything else give nothing.
std::optional<PreviewColor> detect_preview_color(std::string_view trimmed_text);

}  // namespace rararodar
