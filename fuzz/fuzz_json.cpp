// libFuzzer target: the JSON formatter must give its pretty form or "invalid_json", and its pretty form
// must format to itself.
#include "transform/json_text_format.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto formatted = rararodar::format_json_text(text);
  if (!formatted) {
    if (formatted.error() != "invalid_json") std::abort();
  } else {
    const auto again = rararodar::format_json_text(*formatted);
    if (!again || *again != *formatted) std::abort();
  }
  (void)rararodar::format_any_json_value(text);
  return 0;
}
