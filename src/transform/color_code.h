#pragma once

#include "transform/text_result.h"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rararodar {

// Why one comma-separated component of "rgb(...)" was refused.
enum class ComponentErrorKind : uint8_t {
  Empty,         // nothing but white space
  InvalidDigit,  // a character that is not an ASCII digit where one is required, any "-" sign
  TooLarge,      // above 255
};

using ColorComponentStep = std::expected<uint8_t, ComponentErrorKind>;

// Lazy reader of the components of the text between "rgb(" and ")": each step splits off and reads one
// component; the sequence ends at the end of the text or right after the first failure.
class ColorComponentSequence {
 public:
  explicit ColorComponentSequence(std::string_view inner_text) : rest_(inner_text) {}
  std::optional<ColorComponentStep> next();

 private:
  std::string_view rest_;
  bool finished_ = false;
};

// Collects the sequence: every value in text order, or the failure of the first bad component.
[[nodiscard]] std::expected<std::vector<uint8_t>, ComponentErrorKind> read_color_components(std::string_view inner_text);

// "#rgb", "#rrggbb", three- or six-byte hex codes without "#", or "rgb(r, g, b)"; fails with
// "invalid_color".
[[nodiscard]] TextResult convert_color(std::string_view text);
// Three lines: HEX, RGB and HSL forms of the colour.
std::string format_color_report(uint8_t red, uint8_t green, uint8_t blue);

}  // namespace rararodar
