/*
 * Checks the Base64, URL, HTML entity and JWT conversions, mostly as tables of inputs with the
 * exact text or error code each must give. Base64 comes in a strict form that trims and then
 * accepts one spelling only, and a forgiving form that tolerates missing padding; JWT parts follow
 * the forgiving rules. Bytes that are not UTF-8 are replaced by U+FFFD in strict Base64 decoding
 * but are an error in URL and JWT decoding. One test compares with the installed base64 program
 * and is skipped without it.
 */
#include "transform/text_encodings.h"

#include "transform/oracle_process.h"
#include "transform/text_result_printer.h"

#include <gtest/gtest.h>

#include <random>

namespace rararodar {
namespace {

using test::oracle_available;
using test::run_oracle;

// Gives the error side of a TextResult, so a table can mix texts and error codes and check both
// with one EXPECT_EQ.
TextResult fails(const char* code) { return std::unexpected(std::string(code)); }

// Lengths 0 to 6 meet each remainder modulo 3: "foob" is one full group plus one byte and ends in
// "==", "fooba" leaves two bytes and ends in "=".
TEST(Base64Text, EncodesRfc4648Vectors) {
  const std::pair<std::string, std::string> vectors[] = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
  };
  for (const auto& [plain, encoded] : vectors) {
    EXPECT_EQ(encode_base64_text(plain), encoded) << plain;
    // Empty text encodes to "", but the strict decoder refuses "" as invalid_base64, so this pair
    // cannot make the round trip.
    if (!plain.empty()) {
      EXPECT_EQ(decode_base64_text(encoded), plain) << encoded;
    }
  }
}

// White space is dropped at the ends only, and unused bits must be zero. "QQ==" holds 010000
// 010000, which is 'A' plus four zero bits; "QR==" ends in 0001 and is refused. "/w==" decodes to
// the byte 0xFF, which is not UTF-8 and so becomes U+FFFD.
TEST(Base64Text, DecodeAcceptsOnlyTrimmedCanonicalText) {
  const std::pair<std::string, TextResult> cases[] = {
      {"  YWJj\n", "abc"},
      {"YWI=", "ab"},
      {"QQ==", "A"},
      {"/w==", "\xEF\xBF\xBD"},
      {std::string("AA=="), std::string(1, '\0')},
      {"\xE3\x80\x80YWJj\xC2\xA0", "abc"},  // ideographic and no-break spaces are white space too
      {"", fails("invalid_base64")},
      {"   ", fails("invalid_base64")},
      {"YW Jj", fails("invalid_base64")},
      {"YWJj\nYWJj", fails("invalid_base64")},
      {"YWI", fails("invalid_base64")},
      {"YWI==", fails("invalid_base64")},
      {"YQ=", fails("invalid_base64")},
      {"QR==", fails("invalid_base64")},
      {"Zm9v-_8=", fails("invalid_base64")},
      {"Zm=v", fails("invalid_base64")},
      {"====", fails("invalid_base64")},
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(decode_base64_text(input), expected) << input;
}

// The yes-or-no test must follow the decoder: outer white space is allowed, while missing padding,
// nonzero leftover bits ("Zh=="), inner white space and empty text are not.
TEST(Base64Text, CanonicalTestMatchesDecoder) {
  EXPECT_TRUE(is_canonical_base64(" Zm9vYmFy\r\n"));
  EXPECT_TRUE(is_canonical_base64("Zg=="));
  EXPECT_FALSE(is_canonical_base64("Zg"));
  EXPECT_FALSE(is_canonical_base64("Zh=="));
  EXPECT_FALSE(is_canonical_base64(""));
  EXPECT_FALSE(is_canonical_base64("Zm9v\tYmFy"));
}

// The flag selects the URL-safe alphabet, so "-_8" fails without it. The result is raw bytes: FB
// FF comes back unreplaced, unlike in the strict decoder. Empty input is a success here.
TEST(Base64Text, ForgivingDecoderDropsPaddingAndLeftoverBits) {
  EXPECT_EQ(decode_base64_forgiving("QR", false), "A");
  EXPECT_EQ(decode_base64_forgiving("Zg=====", false), "f");
  EXPECT_EQ(decode_base64_forgiving("-_8", true), "\xFB\xFF");
  EXPECT_FALSE(decode_base64_forgiving("-_8", false));
  EXPECT_FALSE(decode_base64_forgiving("Zm9vY", false));  // remainder 1
  EXPECT_FALSE(decode_base64_forgiving("Zm=9v", false));  // "=" before the final run
  EXPECT_EQ(decode_base64_forgiving("", true), "");
}

// A sequence cut short costs one replacement for its valid start, and the byte that broke it is
// read afresh, so the 'A' after E2 82 survives. The literal is split before "A" because the hex
// escape would otherwise swallow it as a digit.
TEST(Base64Text, DecodedBinaryReplacesEachMaximalInvalidSubpartOnce) {
  const std::pair<std::string, std::string> cases[] = {
      {"a\x80z", "a\xEF\xBF\xBDz"},
      {"\xE2\x82", "\xEF\xBF\xBD"},                      // truncated three-byte sequence: one replacement
      {"\xE2\x82\x41", "\xEF\xBF\xBD" "A"},
      {"\xF0\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // overlong lead: every byte alone
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
      {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xC3\xA9\xF0\x9F\x98\x80", "\xC3\xA9\xF0\x9F\x98\x80"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(replace_invalid_utf8(bytes), text);
}

TEST(Base64Text, MatchesCoreutilsOnRandomBytes) {
  if (!oracle_available("base64")) GTEST_SKIP() << "coreutils base64 not installed";
  // A fixed seed makes a failing size repeatable.
  std::mt19937 random(7);
  for (const size_t size : {size_t{1}, size_t{2}, size_t{3}, size_t{57}, size_t{1000}, size_t{65537}}) {
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
    // The program wraps its output at 76 characters, which 57 bytes fill exactly, so -w0 is needed
    // for the larger sizes to match this unbroken text.
    const std::string encoded = encode_base64_text(bytes);
    // Compared as booleans: a failure would otherwise print megabytes.
    EXPECT_TRUE(run_oracle("base64 -w0", bytes) == encoded) << size;
    EXPECT_TRUE(run_oracle("base64 -d", encoded) == bytes) << size;
    // Random bytes are rarely UTF-8, so the decoder's text is compared with the repaired bytes,
    // not the originals.
    EXPECT_TRUE(decode_base64_text(encoded) == replace_invalid_utf8(bytes)) << size;
  }
}

// A space becomes "+", so a real plus has to become "%2B". Escapes are made per byte with
// upper-case digits, which turns the two-byte é into "%C3%A9".
TEST(UrlEncoding, EncodesEveryByteButUnreservedOnes) {
  EXPECT_EQ(url_encode_text("a b&c/\xC3\xA9"), "a+b%26c%2F%C3%A9");
  EXPECT_EQ(url_encode_text("AZaz09-._~+%"), "AZaz09-._~%2B%25");
  // The explicit length keeps the leading NUL, at which a plain C string would end.
  EXPECT_EQ(url_encode_text(std::string("\0\x7F", 2)), "%00%7F");
  EXPECT_EQ(url_encode_text(""), "");
}

// A broken escape and a well-formed escape that yields bad UTF-8 have separate error codes.
// Nothing is trimmed, lower-case digits are accepted, and "%%41" is refused instead of being read
// as "%A".
TEST(UrlEncoding, DecodesStrictlyAndRequiresUtf8) {
  const std::pair<std::string, TextResult> cases[] = {
      {"a+b%26c%2F%C3%A9", "a b&c/\xC3\xA9"},
      {"%2B+%2b", "+ +"},
      {"", ""},
      {" x ", " x "},
      {"100%", fails("invalid_url_encoding")},
      {"%4", fails("invalid_url_encoding")},
      {"%G1", fails("invalid_url_encoding")},
      {"%%41", fails("invalid_url_encoding")},
      {"%C3", fails("url_not_utf8")},
      {"%ED%A0%80", fails("url_not_utf8")},
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(url_decode_text(input), expected) << input;
  // Covers ASCII 1 to 127 plus one three-byte character, including "%" and "+", which survive only
  // because the encoder escapes them.
  const std::string all_bytes_but_nul = [] {
    std::string s;
    for (int c = 1; c < 0x80; ++c) s.push_back(static_cast<char>(c));
    return s + "\xE6\x97\xA5";
  }();
  EXPECT_EQ(url_decode_text(*url_encode_text(all_bytes_but_nul)), all_bytes_but_nul);
}

// An ampersand is escaped even where it already begins an entity, so "&amp;" grows to "&amp;amp;"
// and decoding can restore it.
TEST(HtmlEntities, EncodeEscapesFiveCharacters) {
  EXPECT_EQ(html_entity_encode("<a href='x'>"), "&lt;a href=&#39;x&#39;&gt;");
  EXPECT_EQ(html_entity_encode("\"&amp;\""), "&quot;&amp;amp;&quot;");
  EXPECT_EQ(html_entity_encode(""), "");
}

// "&amp;" has to be replaced last: done first, "&amp;lt;" would turn into "&lt;" and then "<",
// undoing two levels at once. Names are matched exactly, so "&LT;", "&#x27;" and "&#39" without
// its semicolon stay.
TEST(HtmlEntities, DecodeReplacesFiveEntitiesInOrder) {
  const std::pair<std::string, std::string> cases[] = {
      {"&lt;a href=&#39;x&#39;&gt;", "<a href='x'>"},
      {"&quot;&amp;&quot;", "\"&\""},
      {"&amp;lt;", "&lt;"},
      {"&amp;amp;", "&amp;"},
      {"&&lt;", "&<"},
      {"&nbsp; &#x27; &LT; &#39", "&nbsp; &#x27; &LT; &#39"},
      {"", ""},
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(html_entity_decode(input), expected) << input;
}

// The JSON is printed again with sorted keys: the token has "typ" before "alg" and "iss" before
// "exp". The signature is not part of the output.
TEST(Jwt, DecodesRfc7519Example) {
  const std::string token =
      "eyJ0eXAiOiJKV1QiLA0KICJhbGciOiJIUzI1NiJ9."
      "eyJpc3MiOiJqb2UiLA0KICJleHAiOjEzMDA4MTkzODAsDQogImh0dHA6Ly9leGFtcGxlLmNvbS9pc19yb290Ijp0cnVlfQ."
      "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk";
  EXPECT_EQ(decode_jwt(token),
            "--- Header ---\n{\n  \"alg\": \"HS256\",\n  \"typ\": \"JWT\"\n}\n\n"
            "--- Payload ---\n{\n  \"exp\": 1300819380,\n  \"http://example.com/is_root\": true,\n"
            "  \"iss\": \"joe\"\n}");
}

// The count of parts is checked first, then the Base64 and then UTF-8, each with its own code. The
// third part may be empty or end in a newline, but a space before the header is refused. In
// "?\?>?" the backslash prevents a trigraph.
TEST(Jwt, HandlesPartsPaddingAndNonJsonPayloads) {
  const std::string alg_none = "--- Header ---\n{\n  \"alg\": \"none\"\n}\n\n--- Payload ---\n";
  const std::pair<std::string, TextResult> cases[] = {
      {"eyJhbGciOiJub25lIn0.eyJzdWIiOiIxIn0.", alg_none + "{\n  \"sub\": \"1\"\n}"},
      {"eyJhbGciOiJub25lIn0=.eyJzdWIiOiIxIn0.sig\n", alg_none + "{\n  \"sub\": \"1\"\n}"},
      {"eyJhbGciOiJub25lIn0.aGVsbG8.", alg_none + "hello"},      // payload "hello" is no JSON
      {"eyJhbGciOiJub25lIn0.WzEsMi41XQ.", alg_none + "[\n  1,\n  2.5\n]"},
      {"eyJhbGciOiJub25lIn0.Pz8-Pw.", alg_none + "?\?>?"},         // URL-safe "-"
      {"eyJhbGciOiJub25lIn0..", alg_none},                          // empty payload
      {"", fails("invalid_jwt")},
      {"a.b", fails("invalid_jwt")},
      {"a.b.c.d", fails("invalid_jwt")},
      {" eyJhbGciOiJub25lIn0.eyJzdWIiOiIxIn0.", fails("invalid_base64")},
      {"eyJhbGciOiJub25lIn0.eyJzdWIiOiIxIn0xy.", fails("invalid_base64")},  // remainder 1
      {"eyJhbGciOiJub25lIn0.eyJz*.", fails("invalid_base64")},
      {"eyJhbGciOiJub25lIn0._w.", fails("jwt_not_utf8")},
  };
  for (const auto& [token, expected] : cases) EXPECT_EQ(decode_jwt(token), expected) << token;
}

}  // namespace
}  // namespace rararodar
