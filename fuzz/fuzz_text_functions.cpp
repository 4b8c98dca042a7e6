// libFuzzer target: the other text functions must give text or one of their own error codes.
#include "transform/case_conversion.h"
#include "transform/color_code.h"
#include "transform/markdown_to_html.h"
#include "transform/text_encodings.h"
#include "transform/unix_timestamp.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

// Success passes at once; a failure passes when its code is in the list. Any other code aborts, so
// a new error code in a function has to be added to its list here.
void expect_code(const rararodar::TextResult& result, std::initializer_list<std::string_view> codes) {
  if (result) return;
  for (const auto code : codes) {
    if (result.error() == code) return;
  }
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace rararodar;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto encoded = encode_base64_text(text);
  if (decode_base64_forgiving(encoded, false) != std::string(text)) std::abort();
  expect_code(decode_base64_text(text), {"invalid_base64"});
  const auto url = url_encode_text(text);
  // A failed encode aborts, but a failed decode falls back to the input and passes. What aborts
  // after a successful encode is a decode that succeeds with a different text.
  if (!url || url_decode_text(*url).value_or(std::string(text)) != text) std::abort();
  expect_code(url_decode_text(text), {"invalid_url_encoding", "url_not_utf8"});
  const auto escaped = html_entity_encode(text);
  if (!escaped || html_entity_decode(*escaped) != std::string(text)) std::abort();
  expect_code(decode_jwt(text), {"invalid_jwt", "invalid_base64", "jwt_not_utf8"});
  expect_code(convert_color(text), {"invalid_color"});
  expect_code(convert_unix_timestamp(text, 32400), {"timestamp_out_of_range", "invalid_datetime"});
  (void)to_upper_snake_case(text);
  (void)to_pascal_case(text);
  (void)markdown_to_html(text);
  // The last three results are dropped because those calls are run just to expose crashes and
  // sanitizer reports.
  return 0;
}
