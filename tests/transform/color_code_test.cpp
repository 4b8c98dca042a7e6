/*
 * Exercises colour conversion from the outside in. First come whole codes through convert_color,
 * accepted ones compared with the full three-line report and refused ones with a single error
 * code. Then read_color_components is tested on the comma-separated part alone, where the error
 * kinds are finer, and last the sequence that hands out one component per call.
 */
#include "transform/color_code.h"

#include "transform/text_result_printer.h"

#include <gtest/gtest.h>

namespace rararodar {
namespace {

TextResult fails(const char* code) { return std::unexpected(std::string(code)); }

// `hex` comes without its # and in upper case, because the report is in upper case whatever the
// input used.
std::string report(const std::string& hex, const std::string& rgb, const std::string& hsl) {
  return "HEX: #" + hex + "\nRGB: rgb(" + rgb + ")\nHSL: hsl(" + hsl + ")";
}

// HSL values are rounded to whole numbers: for 30, 144, 255 the hue is 60 * (4 + (30 - 144) / 225)
// = 209.6, reported as 210, and the lightness is 285 / 510 = 55.9%, reported as 56%. Greys report
// hue 0 and saturation 0.
TEST(ColorCode, ReportsHexRgbAndHsl) {
  const std::pair<std::string, TextResult> cases[] = {
      {"#1e90ff", report("1E90FF", "30, 144, 255", "210, 100%, 56%")},
      {"rgb(30, 144, 255)", report("1E90FF", "30, 144, 255", "210, 100%, 56%")},
      {"#F00", report("FF0000", "255, 0, 0", "0, 100%, 50%")},
      {"#808080", report("808080", "128, 128, 128", "0, 0%, 50%")},
      {"abc", report("AABBCC", "170, 187, 204", "210, 25%, 73%")},
      {"00ff00", report("00FF00", "0, 255, 0", "120, 100%, 50%")},
      {" #ff00ff\n", report("FF00FF", "255, 0, 255", "300, 100%, 50%")},
      {"#ff0080", report("FF0080", "255, 0, 128", "330, 100%, 50%")},
      {"#000", report("000000", "0, 0, 0", "0, 0%, 0%")},
      {"#fff", report("FFFFFF", "255, 255, 255", "0, 0%, 100%")},
      {"rgb( 1 , 2 , 3 )", report("010203", "1, 2, 3", "210, 50%, 1%")},
      {"\xE3\x80\x80rgb(+1,007,\xC2\xA0" "255\xC2\xA0)", report("0107FF", "1, 7, 255", "239, 100%, 50%")},
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(convert_color(input), expected) << input;
}

TEST(ColorCode, RefusesMalformedCodes) {
  const std::string refused[] = {
      "",          "  \t",        "#abcd",     "#12345",     "#1234567", "#ggg",       "xyz",
      "12345g",    "#",           "rgb(256,0,0)", "rgb(1,2)", "rgb(1,2,3,4)", "RGB(1,2,3)", "rgb (1,2,3)",
      "rgba(1,2,3,4)", "rgb()",   "rgb(1,2,3", "rgb(-0,0,0)", "rgb(1.5,2,3)", "rgb(",    "hsl(1,2,3)",
      "\xE6\x97\xA5",  // three bytes, so read as hex
  };
  for (const auto& input : refused) EXPECT_EQ(convert_color(input), fails("invalid_color")) << input;
}

// The reader sets no count, so "1,2" and "1,2,3,4" pass here although convert_color refuses them
// inside rgb(). Leading zeros do not count towards the size: "0000255" is 255.
TEST(ColorComponents, ReadsAnyCountOfTrimmedDecimalComponents) {
  using Values = std::vector<uint8_t>;
  const std::pair<std::string, Values> cases[] = {
      {"9,8,7", {9, 8, 7}},
      {" 9 ,\t8\t, 7 ", {9, 8, 7}},
      {"255,0,0", {255, 0, 0}},
      {"+1,2,3", {1, 2, 3}},
      {"007,0,0", {7, 0, 0}},
      {"0000255", {255}},
      {"1,2", {1, 2}},
      {"1,2,3,4", {1, 2, 3, 4}},
      {"\xC2\xA0" "5\xE3\x80\x80,6", {5, 6}},
  };
  for (const auto& [inner, values] : cases) EXPECT_EQ(read_color_components(inner), values) << inner;
}

// Digits are judged from left to right, and so are components. "999x" is TooLarge because 999
// passes 255 before the x is reached, while "25x" is still in range there and fails as
// InvalidDigit.
TEST(ColorComponents, ReportsTheFirstFailingComponent) {
  using enum ComponentErrorKind;
  const std::pair<std::string, ComponentErrorKind> cases[] = {
      {"1,2,3,", Empty},      {"1,,3", Empty},          {",1,2,", Empty},        {"", Empty},
      {"   ", Empty},         {"256,0,0", TooLarge},    {"1000,0,0", TooLarge},  {"300", TooLarge},
      {"999x", TooLarge},     {"-0,0,0", InvalidDigit}, {"++1,0,0", InvalidDigit}, {"1.5,2,3", InvalidDigit},
      {"0x10,0,0", InvalidDigit}, {"+", InvalidDigit},  {"-", InvalidDigit},     {"25x", InvalidDigit},
      {"1x000", InvalidDigit},    {"1 2", InvalidDigit}, {"\xEF\xBC\x91", InvalidDigit},  // full-width one
      {"1,256,x", TooLarge},  {"x,256", InvalidDigit},
  };
  for (const auto& [inner, kind] : cases) {
    EXPECT_EQ(read_color_components(inner), std::unexpected(kind)) << inner;
  }
}

// The 3 after the bad component is never handed out: an empty optional means the sequence is over,
// which differs from a step that holds an error.
TEST(ColorComponents, SequenceStopsRightAfterTheFirstFailure) {
  ColorComponentSequence sequence("1,x,3");
  EXPECT_EQ(sequence.next(), std::optional<ColorComponentStep>(1));
  EXPECT_EQ(sequence.next(), std::optional<ColorComponentStep>(std::unexpected(ComponentErrorKind::InvalidDigit)));
  EXPECT_FALSE(sequence.next().has_value());
}

}  // namespace
}  // namespace rararodar
