#pragma once

#include "transform/text_result.h"

#include <expected>
#include <string>
#include <string_view>

namespace rararodar {

// Base64 of the UTF-8 bytes, standard alphabet, padded, no line breaks.
std::string encode_base64_text(std::string_view text);
// Trimmed, canonical Base64 only; the bytes come back as text with invalid UTF-8 replaced by U+FFFD.
[[nodiscard]] TextResult decode_base64_text(std::string_view text);

// Forgiving decoder for tokens: any run of "=" at the end is dropped and the leftover bits of the last
// character are ignored. With `url_safe`, "-" and "_" also stand for 62 and 63.
[[nodiscard]] std::expected<std::string, std::string> decode_base64_forgiving(std::string_view text, bool url_safe);
// True when the trimmed text is non-empty, padded, standard Base64 that re-encodes to itself.
bool is_canonical_base64(std::string_view text);

[[nodiscard]] TextResult url_encode_text(std::string_view text);
[[nodiscard]] TextResult url_decode_text(std::string_view text);

[[nodiscard]] TextResult html_entity_encode(std::string_view text);
[[nodiscard]] TextResult html_entity_decode(std::string_view text);

// "--- Header ---" report of the first two parts of a three-part token; the signature is not checked.
[[nodiscard]] TextResult decode_jwt(std::string_view text);
// One token part: URL-safe Base64 with optional padding, then UTF-8, pretty-printed when it is JSON.
[[nodiscard]] TextResult decode_jwt_segment(std::string_view segment);

// Valid UTF-8 passes unchanged; each maximal invalid subsequence becomes one U+FFFD.
std::string replace_invalid_utf8(std::string bytes);

}  // namespace rararodar
