/*
 * Checks the text and byte helpers against known vectors: Base64, SHA-256 and HMAC, UTF-8 and
 * UTF-16 conversion, and white space trimming. The decoders are also given malformed input, which
 * they must refuse instead of repairing.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/base64.h"
#include "common/digest.h"
#include "common/hex.h"
#include "common/text_trim.h"
#include "common/utf.h"

namespace rararodar {
namespace {

// The explicit length keeps zero bytes, at which a plain C string would end.
std::string as_string(const std::vector<std::byte>& bytes) {
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

TEST(Base64, Rfc4648VectorsRoundTrip) {
  // Lengths 0 to 6 cover each remainder of a division by three twice or more, and so endings with
  // no, one and two padding signs.
  const char* vectors[][2] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},       {"foo", "Zm9v"},
                              {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}};
  for (auto& [plain, encoded] : vectors) {
    EXPECT_EQ(base64_encode(std::string_view(plain)), encoded);
    auto decoded = base64_decode(encoded);
    ASSERT_TRUE(decoded.has_value()) << encoded;
    EXPECT_EQ(as_string(*decoded), plain);
  }
  std::string all_bytes;
  for (int i = 0; i < 256; ++i) all_bytes.push_back(static_cast<char>(i));
  EXPECT_EQ(as_string(*base64_decode(base64_encode(all_bytes))), all_bytes);
}

TEST(Base64, RefusesNonCanonicalText) {
  // The length is checked before the symbols: "Zm9v" plus a line end has five characters and is
  // InvalidLength. Unused low bits must be zero: in "Zh==" the h is 33, or 100001, and its last
  // four bits are left over, so only "Zg==" with 100000 is accepted for that byte.
  struct Case {
    const char* text;
    Base64Error error;
  } cases[] = {
      {"Zg", Base64Error::InvalidLength},     {"Zg=", Base64Error::InvalidLength},
      {"Zm9v\n", Base64Error::InvalidLength}, {"Zm-v", Base64Error::InvalidSymbol},
      {"Z===", Base64Error::InvalidPadding},  {"Zg=a", Base64Error::InvalidPadding},
      {"Zh==", Base64Error::TrailingBits},    {"Zm9=", Base64Error::TrailingBits},
  };
  for (const auto& c : cases) {
    auto result = base64_decode(c.text);
    ASSERT_FALSE(result.has_value()) << c.text;
    EXPECT_EQ(result.error(), c.error) << c.text;
  }
}

TEST(Digest, Sha256AndHmacMatchPublishedVectors) {
  EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // RFC 4231 test case 2.
  std::string key = "Jefe", data = "what do ya want for nothing?";
  auto mac = hmac_sha256(std::as_bytes(std::span(key.data(), key.size())),
                         std::as_bytes(std::span(data.data(), data.size())));
  EXPECT_EQ(hex_encode_lower(mac), "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");

  // Feeding the text in parts must give the same digest as hashing it in one call.
  Sha256Hasher hasher;
  hasher.update("a");
  hasher.update("bc");
  EXPECT_EQ(hasher.finish(), sha256("abc"));

  EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  // Two blocks once padded, fed in pieces.
  const std::string two_blocks = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
  // The text has 56 bytes; with one padding byte and the 8-byte length it needs 65, one more than
  // a 64-byte block holds.
  Sha256Hasher pieces;
  for (size_t at = 0; at < two_blocks.size(); at += 7) pieces.update(std::string_view(two_blocks).substr(at, 7));
  EXPECT_EQ(hex_encode_lower(pieces.finish()), "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
}

TEST(Utf, ConvertsBothWaysAndCountsUnits) {
  // The characters take 1, 2, 3 and 4 bytes in UTF-8. In UTF-16 they take 1 + 1 + 1 + 2 = 5 units,
  // because the last needs a surrogate pair, while the code point count is 4.
  std::string text = "a\xC3\xA9\xE3\x81\x82\xF0\x9F\x98\x80";  // a é あ 😀
  auto wide = utf8_to_utf16(text);
  ASSERT_TRUE(wide.has_value());
  EXPECT_EQ(*wide, u"a\u00e9\u3042\U0001F600");
  EXPECT_EQ(utf16_length_of_utf8(text), wide->size());
  EXPECT_EQ(count_code_points(text), 4u);
  EXPECT_EQ(*utf16_to_utf8(*wide), text);
}

TEST(Utf, RefusesMalformedInput) {
  // In order: an overlong form, an encoded surrogate, a value above U+10FFFF, a sequence cut short
  // and a continuation byte with no start.
  for (std::string_view bad : {std::string_view("\xC0\x80"), std::string_view("\xED\xA0\x80"),
                               std::string_view("\xF4\x90\x80\x80"), std::string_view("\xE3\x81"),
                               std::string_view("\x80")}) {
    EXPECT_FALSE(is_valid_utf8(bad));
    EXPECT_FALSE(utf8_to_utf16(bad).has_value());
  }
  std::u16string lone = u"a";
  // The surrogate is appended as a number since a string literal may not name one. The strict
  // conversion refuses it; the lossy one puts U+FFFD, the bytes EF BF BD, in its place.
  lone.push_back(char16_t(0xD800));
  EXPECT_FALSE(utf16_to_utf8(lone).has_value());
  EXPECT_EQ(utf16_to_utf8_lossy(lone), "a\xEF\xBF\xBD");
}

TEST(TextTrim, RemovesUnicodeWhiteSpaceOnlyAtTheEnds) {
  EXPECT_EQ(trim_unicode_whitespace("\xE3\x80\x80 \t a b \xC2\x85\xE2\x80\xAF\n"), "a b");
  EXPECT_EQ(trim_unicode_whitespace("\xE2\x80\x8B" "x"), "\xE2\x80\x8B" "x");  // U+200B is not White_Space
  EXPECT_EQ(trim_unicode_whitespace(" \xC2\xA0 "), "");
  // The ASCII trim does not count the vertical tab as white space, unlike isspace, and leaves the
  // no-break space, so this text comes back whole.
  EXPECT_EQ(trim_ascii_whitespace("\v x \xC2\xA0"), "\v x \xC2\xA0");
  EXPECT_EQ(trim_ascii_whitespace("\f\r\n x\t"), "x");
}

}  // namespace
}  // namespace rararodar
