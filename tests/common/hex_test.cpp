/*
 * Checks hex encoding and decoding against short fixed texts.
 */
#include "common/hex.h"

#include <gtest/gtest.h>

namespace rararodar {
namespace {

TEST(Hex, EncodesEveryByteAsTwoLowerCaseDigits) {
  // The length is given because the text begins with a zero byte, which would otherwise end it at
  // once.
  EXPECT_EQ(hex_encode_lower(std::string_view("\x00\x0f\xa0\xff", 4)), "000fa0ff");
  EXPECT_EQ(hex_encode_lower(std::string_view()), "");
}

TEST(Hex, DecodeRoundTripsAndRefusesMalformedText) {
  // Digits of either case decode; encoding again gives lower case. Below, an odd length and a
  // non-digit are refused.
  auto bytes = hex_decode("00Ff7a");
  ASSERT_TRUE(bytes.has_value());
  EXPECT_EQ(hex_encode_lower(*bytes), "00ff7a");
  EXPECT_FALSE(hex_decode("abc").has_value());
  EXPECT_FALSE(hex_decode("zz").has_value());
}

}  // namespace
}  // namespace rararodar
